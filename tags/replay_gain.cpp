#include "tags/replay_gain.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "text/ascii.hpp"

namespace {

constexpr std::string_view kKeys[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                      "REPLAYGAIN_ALBUM_PEAK"};

// Fixed-point text of `value`, rounded as printf's "%.*f" rounds, in any
// locale. A gain always has its sign, and a zero none but "+".
int set_fixed(double value, double most, int decimals, bool sign, GainText& out)
{
    out = GainText{};
    if (!std::isfinite(value) || value > most || value < (sign ? -most : 0.0))
        return -1;
    char digits[sizeof out.text];
    const auto written = std::to_chars(digits, digits + sizeof digits - 1, std::fabs(value), std::chars_format::fixed,
                                       decimals);
    if (written.ec != std::errc())
        return -1;
    *written.ptr = '\0';
    const bool zero = std::strspn(digits, "0.") == std::strlen(digits);
    char* at = out.text;
    if (sign)
        *at++ = value < 0 && !zero ? '-' : '+';
    std::memcpy(at, digits, std::strlen(digits) + 1);
    return 0;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The number that makes up `text` (after a unit, which the caller took
// off), or -1.
int read_number(std::string_view text, double& value)
{
    text = trim_blanks(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return read.ec == std::errc() && read.ptr == end ? 0 : -1;
}

}  // namespace

int set_gain(double decibels, GainText& out)
{
    return set_fixed(decibels, kMostGainDb, 2, true, out);
}

int set_peak(double fraction, GainText& out)
{
    return set_fixed(fraction, kMostPeak, 6, false, out);
}

int read_gain_text(std::string_view text, GainText& out)
{
    text = trim_blanks(text);
    if (text.size() >= 2 && equal_ignoring_ascii_case(text.substr(text.size() - 2), "dB"))
        text.remove_suffix(2);
    double value = 0;
    if (read_number(text, value) != 0) {
        out = GainText{};
        return -1;
    }
    return set_gain(value, out);
}

int read_peak_text(std::string_view text, GainText& out)
{
    double value = 0;
    if (read_number(text, value) != 0) {
        out = GainText{};
        return -1;
    }
    return set_peak(value, out);
}

bool holds_replay_gain(const TagSet& tags)
{
    for (const std::string_view key : kKeys)
        if (find_tag_value(tags, key) != nullptr)
            return true;
    return false;
}

void read_tag_replay_gain(const TagSet& tags, ReplayGain& gain)
{
    GainText* const values[] = {&gain.track_gain, &gain.track_peak, &gain.album_gain, &gain.album_peak};
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const char* text = find_tag_value(tags, kKeys[i]);
        const bool is_gain = i % 2 == 0;
        if (text == nullptr)
            *values[i] = GainText{};
        else
            (is_gain ? read_gain_text : read_peak_text)(text, *values[i]);
    }
}
