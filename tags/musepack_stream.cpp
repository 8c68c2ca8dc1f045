#include "tags/musepack_stream.hpp"

#include <cstring>

#include "tags/musepack_header.hpp"

namespace {

constexpr size_t kId3v2Header = 10;
// Taggers that prepend a tag without reading the one there stack them; a
// bound keeps a file made of tag headers from costing a read per header.
constexpr int kMaxId3v2Tags = 64;

// The size of the ID3v2 tag at `at` (its header, its body of a
// "synchsafe" size, seven bits to each of four bytes, and the footer a
// flag announces), or 0 where none starts.
uint64_t id3v2_size(ByteSource& source, uint64_t at)
{
    std::span<const uint8_t> header;
    if (source_bytes(source, at, kId3v2Header, header) != 0 || std::memcmp(header.data(), "ID3", 3) != 0)
        return 0;
    uint64_t size = 0;
    for (size_t i = 6; i < kId3v2Header; ++i) {
        if ((header[i] & 0x80) != 0)
            return 0;
        size = size << 7 | header[i];
    }
    const bool footer = (header[5] & 0x10) != 0;
    return kId3v2Header + size + (footer ? kId3v2Header : 0);
}

// Where the stream starts: after the ID3v2 tags at the file's start.
uint64_t stream_start(ByteSource& source)
{
    uint64_t start = 0;
    for (int tag = 0; tag < kMaxId3v2Tags; ++tag) {
        const uint64_t size = id3v2_size(source, start);
        if (size == 0)
            break;
        start += size;
    }
    return start;
}

}  // namespace

bool starts_musepack_stream(ByteSource& source)
{
    const uint64_t start = stream_start(source);
    std::span<const uint8_t> mark;
    if (source_bytes(source, start, 4, mark) == 0 && std::memcmp(mark.data(), "MPCK", 4) == 0)
        return true;
    return source_bytes(source, start, 3, mark) == 0 && std::memcmp(mark.data(), "MP+", 3) == 0;
}

int read_stream_replay_gain(ByteSource& source, ReplayGain& gain)
{
    std::span<const uint8_t> header;
    if (source_bytes_ahead(source, stream_start(source), 4, kStreamHeaderBytes, header) != 0) {
        gain = ReplayGain{};
        return -1;
    }
    return parse_stream_replay_gain(header, gain);
}
