// Fuzzes the ReplayGain of a Musepack stream's header, and the same bytes
// read as a tagged gain and peak. Whatever the bytes, only the header's
// bound is looked at, a header that gives nothing leaves every value empty,
// and every value is empty or in the sheet's form and ranges.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_support.hpp"
#include "tags/musepack_header.hpp"

namespace {

// "-7.89" or "+1.50" within the gain's range; "0.991394" within the peak's.
bool in_form(const GainText& value, bool gain)
{
    const char* text = value.text;
    const size_t length = std::strlen(text);
    if (length == 0)
        return true;
    const char* digits = gain ? text + 1 : text;
    if (gain && text[0] != '+' && text[0] != '-')
        return false;
    const char* point = std::strchr(digits, '.');
    const size_t decimals = gain ? 2 : 6;
    if (point == nullptr || point == digits || std::strlen(point + 1) != decimals ||
        std::strspn(digits, "0123456789.") != std::strlen(digits))
        return false;
    const double number = std::strtod(digits, nullptr);
    return number <= (gain ? kMostGainDb : kMostPeak);
}

bool all_in_form(const ReplayGain& gain)
{
    return in_form(gain.track_gain, true) && in_form(gain.track_peak, false) && in_form(gain.album_gain, true) &&
           in_form(gain.album_peak, false);
}

bool same(const ReplayGain& a, const ReplayGain& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReplayGain gain;
    const int result = parse_stream_replay_gain({data, size}, gain);
    fuzz_check(result == 0 || result == -1);
    fuzz_check(all_in_form(gain));
    fuzz_check(result == 0 || same(gain, ReplayGain{}));

    ReplayGain bounded;
    const int within = parse_stream_replay_gain({data, std::min(size, kStreamHeaderBytes)}, bounded);
    fuzz_check(within == result && same(gain, bounded));

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    GainText value;
    fuzz_check(read_gain_text(text, value) == (value.text[0] != '\0' ? 0 : -1) && in_form(value, true));
    fuzz_check(read_peak_text(text, value) == (value.text[0] != '\0' ? 0 : -1) && in_form(value, false));
    return 0;
}
