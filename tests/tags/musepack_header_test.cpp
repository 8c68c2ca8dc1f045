// The ReplayGain of a Musepack stream's header: SV7's fields, SV8's RG
// packet among the packets before the audio, and headers that hold none.
#include "tags/musepack_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/musepack_stream.hpp"
#include "tags/tag_bytes.hpp"

namespace {

using namespace std::string_view_literals;
using fixture::Bytes;
using fixture::bytes_of;
using fixture::join;

void put_16(Bytes& out, int value, bool big_endian)
{
    const auto high = static_cast<uint8_t>(value >> 8 & 0xFF), low = static_cast<uint8_t>(value & 0xFF);
    out.push_back(big_endian ? high : low);
    out.push_back(big_endian ? low : high);
}

// An SV7 header of version byte `version`: frames and flags, the title's
// peak and gain, the album's, and the rest of its 32 bytes.
Bytes sv7(int title_peak, int title_gain, int album_peak, int album_gain, uint8_t version = 0x07)
{
    Bytes out = bytes_of("MP+");
    out.push_back(version);
    out.resize(12, 0x11);
    for (const int value : {title_peak, title_gain, album_peak, album_gain})
        put_16(out, value, false);
    out.resize(32, 0);
    return out;
}

// An SV8 packet: its key, its size in seven bits a byte (counting the key
// and itself, `size_bytes` long), its data.
Bytes packet(const char* key, const Bytes& data, size_t size_bytes = 1)
{
    Bytes out = bytes_of(key);
    const size_t size = 2 + size_bytes + data.size();
    for (size_t i = size_bytes; i-- > 0;)
        out.push_back(static_cast<uint8_t>((size >> (7 * i) & 0x7F) | (i > 0 ? 0x80 : 0)));
    return join({out, data});
}

Bytes rg(int title_gain, int title_peak, int album_gain, int album_peak, uint8_t version = 1)
{
    Bytes data{version};
    for (const int value : {title_gain, title_peak, album_gain, album_peak})
        put_16(data, value, true);
    return packet("RG", data);
}

const Bytes kStreamHeader = packet("SH", Bytes(14, 0x5B));
const Bytes kAudio = packet("AP", Bytes(40, 0xAA));

struct Expected {
    const char* track_gain;
    const char* track_peak;
    const char* album_gain;
    const char* album_peak;
};

void expect_gain(const ReplayGain& gain, const Expected& expected)
{
    EXPECT_STREQ(gain.track_gain.text, expected.track_gain);
    EXPECT_STREQ(gain.track_peak.text, expected.track_peak);
    EXPECT_STREQ(gain.album_gain.text, expected.album_gain);
    EXPECT_STREQ(gain.album_peak.text, expected.album_peak);
}

TEST(MusepackHeader, ReadsTheFieldsThatAreSet)
{
    // The header mpcenc and mpcgain made of a 440 Hz tone at half of full
    // scale, levelled with a louder track (mutagen: title gain -8.789375,
    // peaks at half the scale here, as it divides by 65535).
    const Bytes mpcgain = join({bytes_of("MPCK"), packet("SH", bytes_of("\x73\x5b\xdd\x4e\x08\x82\xd8\x44\x00\x1b\x1b"sv)),
                                packet("RG", bytes_of("\x01\x49\x9c\x54\x4b\x4e\x11\x59\x68")),
                                packet("EI", bytes_of("\xa0\x01\x1e\x01")), kAudio});
    const struct {
        const char* name;
        Bytes header;
        Expected expected;
    } cases[] = {
        {"mpcgain", mpcgain, {"-8.79", "0.500263", "-13.25", "0.901286"}},
        {"SV7", sv7(29490, -789, 12000, 150), {"-7.89", "0.899963", "+1.50", "0.366211"}},
        {"SV7.1", sv7(32768, 1, 1, -1, 0x17), {"+0.01", "1.000000", "-0.01", "0.000031"}},
        // A field of 0 was never set.
        {"SV7 unset", sv7(0, 0, 12000, 0), {"", "", "", "0.366211"}},
        {"SV8 unset", join({bytes_of("MPCK"), kStreamHeader, rg(0, 0, 16594, 0)}), {"", "", "+0.00", ""}},
        // Packets before RG are stepped over, by sizes of one byte or more.
        {"SV8 after packets",
         join({bytes_of("MPCK"), packet("SH", Bytes(200, 1), 2), packet("XX", {}), rg(18844, 21579, 0, 0), kAudio}),
         {"-8.79", "0.500263", "", ""}},
        // A gain out of range is left out, the rest kept.
        {"SV8 out of range", join({bytes_of("MPCK"), rg(-32768, 21579, 32767, 0)}), {"", "0.500263", "-63.18", ""}},
        {"SV7 out of range", sv7(65535, 6401, 0, -6400), {"", "1.999969", "-64.00", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayGain gain;
        EXPECT_EQ(parse_stream_replay_gain(c.header, gain), 0);
        expect_gain(gain, c.expected);
    }
}

TEST(MusepackHeader, HoldsNoneWhereNoHeaderHoldsThem)
{
    Bytes late_rg = join({bytes_of("MPCK"), packet("SH", Bytes(kStreamHeaderBytes, 1), 2), rg(1, 1, 1, 1)});
    const Bytes rg_file = join({bytes_of("MPCK"), rg(1, 1, 1, 1)});
    const struct {
        const char* name;
        Bytes header;
    } cases[] = {
        {"empty", {}},
        {"mark alone", bytes_of("MPCK")},
        {"SV7 cut short", bytes_of("MP+\x07\x11\x11\x11\x11\x11\x11\x11\x11\x01\x01\x01\x01\x01\x01\x01")},
        {"SV6", sv7(1, 1, 1, 1, 0x06)},
        {"SV8 audio first", join({bytes_of("MPCK"), kStreamHeader, kAudio, rg(1, 1, 1, 1)})},
        {"SV8 end first", join({bytes_of("MPCK"), packet("SE", {}), rg(1, 1, 1, 1)})},
        {"RG version 2", join({bytes_of("MPCK"), rg(1, 1, 1, 1, 2)})},
        {"RG cut short", join({bytes_of("MPCK"), packet("RG", Bytes{1, 2, 3, 4, 5, 6, 7, 8})})},
        {"RG past the end", Bytes(rg_file.begin(), rg_file.end() - 1)},
        {"RG past the bound", late_rg},
        {"size of too many bytes", join({bytes_of("MPCK"), bytes_of("SH\xff\xff\xff\xff\xff\xff\xff\xff\x7f"), rg_file})},
        {"size past the end", join({bytes_of("MPCK"), bytes_of("SH\x64\x01\x02\x03")})},
        {"size below its own bytes", join({bytes_of("MPCK"), bytes_of("SH\x02"), rg(1, 1, 1, 1)})},
        {"key not capitals", join({bytes_of("MPCK"), packet("sh", Bytes(4, 0)), rg(1, 1, 1, 1)})},
        {"no stream", bytes_of("ID3\x04\0\0\0\0\0\0MPCK"sv)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayGain gain;
        gain.track_gain.text[0] = 'x';
        EXPECT_EQ(parse_stream_replay_gain(c.header, gain), -1);
        expect_gain(gain, {"", "", "", ""});
    }
}

// The stream is found after ID3v2 tags, and its header read in one bounded
// read at its start, whatever the file's size.
TEST(MusepackHeader, ReadsOnceAtTheStreamsStart)
{
    Bytes id3v2 = bytes_of("ID3\x04\0\0\0\0\0\x14"sv);
    id3v2.resize(30, 'x');
    fixture::StoredFile file{join({id3v2, bytes_of("MPCK"), kStreamHeader, rg(18844, 21579, 0, 0), Bytes(100000, 0xAA)})};
    ByteSource source = file.source(4096);
    ReplayGain gain;
    EXPECT_EQ(read_stream_replay_gain(source, gain), 0);
    expect_gain(gain, {"-8.79", "0.500263", "", ""});
    EXPECT_LE(file.bytes_read, 4096u);

    fixture::StoredFile tags_alone{Bytes(10000, 0)};
    source = tags_alone.source(4096);
    EXPECT_EQ(read_stream_replay_gain(source, gain), -1);
    file.failing = true;
    source = file.source(4096);
    EXPECT_EQ(read_stream_replay_gain(source, gain), -1);
}

}  // namespace
