#include "tags/replay_gain.hpp"

#include <cmath>  // std::isfinite, a built-in
#include <cstdio>

#include "text/ascii.hpp"

namespace {

constexpr std::string_view kKeys[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                      "REPLAYGAIN_ALBUM_PEAK"};

// Fixed-point text of `value`, rounded as printf's "%.*f" rounds (ties to
// even), in any locale. A gain always has its sign, and a zero none but
// "+". Integer text only: the floating-point conversions of the C++
// library would bring some 250 KB of tables into the program, and libm's
// rounding a library of its own, and with them the address space that a
// run under a tight limit lacks.
int set_fixed(double value, double most, int decimals, bool sign, GainText& out)
{
    out = GainText{};
    if (!std::isfinite(value) || value > most || value < (sign ? -most : 0.0))
        return -1;
    const unsigned long long unit = decimals == 2 ? 100 : 1000000;
    // Rounded by hand, ties to even, so that nothing here needs libm.
    const double exact = (value < 0 ? -value : value) * static_cast<double>(unit);
    auto scaled = static_cast<unsigned long long>(exact);
    const double rest = exact - static_cast<double>(scaled);
    scaled += rest > 0.5 || (rest == 0.5 && scaled % 2 == 1) ? 1 : 0;
    const char* prefix = !sign ? "" : value < 0 && scaled != 0 ? "-" : "+";
    std::snprintf(out.text, sizeof out.text, "%s%llu.%0*llu", prefix, scaled / unit, decimals, scaled % unit);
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
// off): an optional sign, digits, and a point with more digits; or -1.
// Read by hand, for the reason set_fixed gives, and so in any locale.
int read_number(std::string_view text, double& value)
{
    text = trim_blanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    value = 0;
    double scale = 0;  // of the next digit after the point; 0 before it
    size_t digits = 0;
    for (const char c : text) {
        if (c == '.' && scale == 0) {
            scale = 0.1;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * scale;
                scale /= 10;
            }
        } else {
            return -1;
        }
    }
    value = negative ? -value : value;
    return digits > 0 ? 0 : -1;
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
