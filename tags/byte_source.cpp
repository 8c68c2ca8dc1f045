/*
 * Serves byte ranges of a file to the tag readers, first from the borrowed tail, else from one
 * reusable window that fetch_outside_tail refills through read_at. Each refill replaces the
 * window, so a span taken from it earlier no longer holds.
 */
#include "tags/byte_source.hpp"

#include <algorithm>
#include <utility>

namespace {

// Reads at least this much when going outside the tail, so walking the items
// of a large tag costs few reads.
constexpr size_t kWindowSize = 4096;

bool holds(uint64_t start, std::span<const uint8_t> bytes, uint64_t offset, size_t length)
{
    // Uses subtractions rather than offset + length, so no sum can overflow: with start 1000 and
    // 4096 bytes, offset 5000 with length 96 fits exactly.
    return offset >= start && offset - start <= bytes.size() && length <= bytes.size() - (offset - start);
}

}  // namespace

ByteSource make_memory_source(std::span<const uint8_t> bytes)
{
    ByteSource source;
    source.size = bytes.size();
    source.tail = bytes;
    return source;
}

int fetch_outside_tail(ByteSource& source, uint64_t offset, size_t length, std::span<const uint8_t>& out)
{
    if (offset > source.size || length > source.size - offset)
        return -1;
    if (!holds(source.window_offset, source.window, offset, length)) {
        if (source.read_at == nullptr)
            return -1;
        // At least 4096 bytes are read, clipped to the file's end, so ranges nearby are then
        // served without another read.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(length, kWindowSize), source.size - offset));
        source.window.resize(want);
        const long long got = source.read_at(source.context, offset, source.window.data(), want);
        // A short or failed read shrinks the window to what came, and the check below refuses any
        // range it does not cover.
        source.window.resize(got < 0 ? 0 : static_cast<size_t>(got));
        source.window_offset = offset;
        if (!holds(source.window_offset, source.window, offset, length))
            return -1;
    }
    out = std::span<const uint8_t>(source.window).subspan(offset - source.window_offset, length);
    return 0;
}

int source_bytes_ahead(ByteSource& source, uint64_t offset, size_t least, size_t most, std::span<const uint8_t>& out)
{
    for (const auto& [start, bytes] : {std::pair(source.tail_offset, source.tail),
                                       std::pair(source.window_offset, std::span<const uint8_t>(source.window))}) {
        if (holds(start, bytes, offset, least)) {
            const auto at = static_cast<size_t>(offset - start);
            out = bytes.subspan(at, std::min(bytes.size() - at, most));
            return 0;
        }
    }
    const uint64_t in_file = offset <= source.size ? source.size - offset : 0;
    if (in_file < least)
        return -1;
    // Neither the tail nor the window held `least` bytes, so a fresh window of up to `most` is
    // read at `offset`.
    return fetch_outside_tail(source, offset, static_cast<size_t>(std::min<uint64_t>(most, in_file)), out);
}
