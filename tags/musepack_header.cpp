#include "tags/musepack_header.hpp"

#include <algorithm>
#include <cstring>

namespace {

// SV7 and SV8 alike measure gains from this loudness, in dB.
constexpr double kGainReference = 64.82;
constexpr size_t kMostSizeBytes = 8;
// Full scale, in the 16-bit steps peaks are measured in.
constexpr double kFullScale = 32768.0;

int16_t signed16(uint16_t bits)
{
    return static_cast<int16_t>(bits);
}

uint16_t little16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

uint16_t big16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] << 8 | at[1]);
}

// SV7: the title's peak and gain at 12, the album's at 16, as 16-bit
// little-endian numbers: a peak in 16-bit steps, a gain in hundredths of
// a dB.
int parse_sv7(std::span<const uint8_t> bytes, ReplayGain& gain)
{
    if (bytes.size() < 20 || (bytes[3] & 0x0F) != 7)
        return -1;
    const struct {
        size_t at;
        GainText& peak;
        GainText& gain;
    } pairs[] = {{12, gain.track_peak, gain.track_gain}, {16, gain.album_peak, gain.album_gain}};
    for (const auto& pair : pairs) {
        if (const uint16_t peak = little16(&bytes[pair.at]); peak != 0)
            set_peak(peak / kFullScale, pair.peak);
        if (const int16_t level = signed16(little16(&bytes[pair.at + 2])); level != 0)
            set_gain(level / 100.0, pair.gain);
    }
    return 0;
}

// 10 to the power `exponent` (|exponent| below 13, as a 16-bit peak
// gives): whole powers by multiplication, the rest by the exponential's
// series, to double precision. Not std::pow: it alone would tie the
// program to libm, whose mapping costs address space that a run under a
// tight limit lacks.
double power_of_ten(double exponent)
{
    const bool negative = exponent < 0;
    exponent = negative ? -exponent : exponent;
    double whole = 1;
    for (; exponent >= 1; exponent -= 1)
        whole *= 10;
    const double x = exponent * 2.302585092994045684;  // ln 10
    double term = 1, sum = 1;
    for (int n = 1; n < 30; ++n) {
        term *= x / n;
        sum += term;
    }
    return negative ? 1 / (whole * sum) : whole * sum;
}

// SV8's RG packet: a version (1), then the title's gain and peak and the
// album's, as 16-bit big-endian numbers in 1/256 dB: a gain below the
// reference loudness, a peak in dB over one 16-bit step.
int parse_rg_packet(std::span<const uint8_t> data, ReplayGain& gain)
{
    if (data.size() < 9 || data[0] != 1)
        return -1;
    GainText* const gains[] = {&gain.track_gain, &gain.album_gain};
    GainText* const peaks[] = {&gain.track_peak, &gain.album_peak};
    for (size_t i = 0; i < 2; ++i) {
        if (const int16_t level = signed16(big16(&data[1 + 4 * i])); level != 0)
            set_gain(kGainReference - level / 256.0, *gains[i]);
        if (const int16_t peak = signed16(big16(&data[3 + 4 * i])); peak != 0)
            set_peak(power_of_ten(peak / (256.0 * 20.0)) / kFullScale, *peaks[i]);
    }
    return 0;
}

// A packet's size: seven bits a byte, the high bit saying more follow. It
// counts the packet's key and these bytes too.
int read_packet_size(std::span<const uint8_t> bytes, size_t& at, uint64_t& size)
{
    size = 0;
    for (size_t count = 0; count < kMostSizeBytes && at < bytes.size(); ++count) {
        const uint8_t byte = bytes[at++];
        size = size << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return 0;
    }
    return -1;
}

// SV8: the packets after "MPCK", each a key of two capital letters, its
// size and its data, up to the first audio packet.
int parse_sv8(std::span<const uint8_t> bytes, ReplayGain& gain)
{
    size_t at = 4;
    while (at + 3 <= bytes.size()) {
        const uint8_t* key = &bytes[at];
        const size_t start = at;
        if (key[0] < 'A' || key[0] > 'Z' || key[1] < 'A' || key[1] > 'Z' || std::memcmp(key, "AP", 2) == 0 ||
            std::memcmp(key, "SE", 2) == 0)
            return -1;
        at += 2;
        uint64_t size = 0;
        if (read_packet_size(bytes, at, size) != 0 || size < at - start || size > bytes.size() - start)
            return -1;
        if (std::memcmp(key, "RG", 2) == 0)
            return parse_rg_packet(bytes.subspan(at, start + size - at), gain);
        at = start + static_cast<size_t>(size);
    }
    return -1;
}

}  // namespace

int parse_stream_replay_gain(std::span<const uint8_t> header, ReplayGain& gain)
{
    gain = ReplayGain{};
    const std::span<const uint8_t> bytes = header.first(std::min(header.size(), kStreamHeaderBytes));
    int result = -1;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "MPCK", 4) == 0)
        result = parse_sv8(bytes, gain);
    else if (bytes.size() >= 3 && std::memcmp(bytes.data(), "MP+", 3) == 0)
        result = parse_sv7(bytes, gain);
    if (result != 0)
        gain = ReplayGain{};
    return result;
}
