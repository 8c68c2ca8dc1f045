// ReplayGain values as taggers write them, read into the form a sheet
// gives them, and the four REPLAYGAIN_ items of a file's tags.
#include "tags/replay_gain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tags/tag_bytes.hpp"

namespace {

// One input and the text a reader should leave in its output; an empty `written` means the reader
// rejects the input.
struct TextCase {
    const char* text;
    const char* written;  // "" where the value is left out
};

// Seeds the output with 'x' so that a reader that fails without clearing the text is caught, then
// expects 0 exactly when text was written and -1 otherwise.
void expect_read(int (*reader)(std::string_view, GainText&), const TextCase& c)
{
    SCOPED_TRACE(std::string("'") + c.text + "'");
    GainText out;
    out.text[0] = 'x';  // a value left from before must go
    const int result = reader(c.text, out);
    EXPECT_STREQ(out.text, c.written);
    EXPECT_EQ(result, *c.written != '\0' ? 0 : -1);
}

TEST(ReplayGainText, ReadsGainsInTheFormsTaggersWrite)
{
    // Gains are written with a sign and two decimals. "-7.886" rounds to "-7.89", and "-0.001"
    // gives "+0.00". A unit of "dB" in any case, with or without a space before it, is optional.
    // The range is -64 to +64 inclusive.
    const TextCase cases[] = {
        {"-7.89 dB", "-7.89"},  {"-7.89", "-7.89"},   {"+1.5 dB", "+1.50"},   {"-4 dB", "-4.00"},
        {"1.5", "+1.50"},       {"-7.891 dB", "-7.89"}, {"-7.886 dB", "-7.89"}, {"2.5dB", "+2.50"},
        {" -2.5 DB ", "-2.50"}, {"-2.5\tdb", "-2.50"}, {".5 dB", "+0.50"},     {"0", "+0.00"},
        {"-0.001 dB", "+0.00"}, {"-64 dB", "-64.00"},  {"+64.00 dB", "+64.00"},
        // Out of range, or no number of the taggers' form.
        {"-64.01 dB", ""}, {"100 dB", ""}, {"abc", ""},  {"", ""},        {"dB", ""},     {"- 7 dB", ""},
        {"+-7", ""},       {"++7", ""},    {"7 dB x", ""}, {"1e1 dB", ""}, {"nan", ""},   {"inf dB", ""},
        {"7,5 dB", ""},    {"0x10", ""},   {"-7.89 dBFS", ""}, {"7 7", ""},
    };
    for (const TextCase& c : cases)
        expect_read(read_gain_text, c);
}

TEST(ReplayGainText, ReadsPeaksAsFractionsOfFullScale)
{
    // Peaks are written unsigned with six decimals, so "0.9999996" rounds to "1.000000". The range
    // is 0 to 10 inclusive: "10" passes and "10.5" does not.
    const TextCase cases[] = {
        {"0.991394", "0.991394"}, {"1", "1.000000"},        {"+0.5", "0.500000"},  {"0", "0.000000"},
        {"1.0000004", "1.000000"}, {"0.9999996", "1.000000"}, {" 0.25 ", "0.250000"}, {"10", "10.000000"},
        {"-0.1", ""}, {"10.5", ""}, {"0.5 dB", ""}, {"", ""}, {"peak", ""}, {"0.5.1", ""},
    };
    for (const TextCase& c : cases)
        expect_read(read_peak_text, c);
}

TEST(ReplayGainText, NumbersOutOfRangeAreLeftOut)
{
    // The setters take doubles directly. NaN, infinities and values outside the range leave the
    // text empty and return -1. -0.0 is accepted as a peak, but -1e-9 is not.
    const struct {
        int (*set)(double, GainText&);
        double value;
        const char* written;
    } cases[] = {
        {set_gain, -8.789375, "-8.79"}, {set_gain, 0.004, "+0.00"}, {set_gain, -64.0, "-64.00"},
        {set_gain, 64.5, ""},           {set_gain, NAN, ""},       {set_gain, -INFINITY, ""},
        {set_peak, 0.901286, "0.901286"}, {set_peak, -0.0, "0.000000"}, {set_peak, 10.5, ""},
        {set_peak, -1e-9, ""},            {set_peak, NAN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        GainText out;
        EXPECT_EQ(c.set(c.value, out), *c.written != '\0' ? 0 : -1);
        EXPECT_STREQ(out.text, c.written);
    }
}

TEST(ReplayGainItems, KeysInAnyCaseTheLatestCounting)
{
    TextArena texts;
    TagSet tags(texts);
    EXPECT_FALSE(holds_replay_gain(tags));
    // Length 0 makes add_tag_item measure the value. Both track-gain keys match without regard to
    // case, and the later "-7.89 dB" must win over "-1 dB". The album gain "loud" cannot be read,
    // so its text stays empty.
    const std::pair<const char*, const char*> items[] = {
        {"Title", "Intro"},
        {"replaygain_track_gain", "-1 dB"},
        {"REPLAYGAIN_TRACK_GAIN", "-7.89 dB"},
        {"ReplayGain_Track_Peak", "0.991394"},
        {"REPLAYGAIN_ALBUM_GAIN", "loud"},
    };
    for (const auto& [key, value] : items)
        ASSERT_EQ(add_tag_item(tags, key, reinterpret_cast<const uint8_t*>(value), 0, fixture::no_8bit_set), 0);
    EXPECT_TRUE(holds_replay_gain(tags));
    ReplayGain gain;
    // Seeded so that a missing album peak must still clear the text.
    gain.album_peak.text[0] = 'x';
    read_tag_replay_gain(tags, gain);
    EXPECT_STREQ(gain.track_gain.text, "-7.89");
    EXPECT_STREQ(gain.track_peak.text, "0.991394");
    EXPECT_STREQ(gain.album_gain.text, "");
    EXPECT_STREQ(gain.album_peak.text, "");
}

TEST(ReplayGainItems, OtherKeysHoldNone)
{
    TextArena texts;
    TagSet tags(texts);
    // Only the four exact keys count; shorter, longer and other tools' keys do not.
    for (const char* key : {"REPLAYGAIN", "REPLAYGAIN_TRACK", "REPLAYGAIN_TRACK_GAIN_X", "MP3GAIN_MINMAX"})
        ASSERT_EQ(add_tag_item(tags, key, reinterpret_cast<const uint8_t*>("-1 dB"), 0, fixture::no_8bit_set), 0);
    EXPECT_FALSE(holds_replay_gain(tags));
}

}  // namespace
