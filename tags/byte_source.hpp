#pragma once
// The bytes of one file as the tag readers see them. Tags live at a file's
// end, so the file layer reads the last few KiB once (`tail`, into storage of
// its own that it reuses) and every range inside it is served from memory; a
// range outside it (the start of a large APE tag) is fetched through `read_at`
// into a small window. A source built from memory views the whole file as
// its tail and never reads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads up to `length` bytes at `offset`; returns the count read or -1.
using ReadAtFunction = long long (*)(void* context, uint64_t offset, uint8_t* out, size_t length);

struct ByteSource {
    uint64_t size = 0;  // the file's size as seen when it was opened
    uint64_t tail_offset = 0;
    std::span<const uint8_t> tail;  // borrowed; must outlive the source
    ReadAtFunction read_at = nullptr;
    void* context = nullptr;
    uint64_t window_offset = 0;
    std::vector<uint8_t> window;
};

ByteSource make_memory_source(std::span<const uint8_t> bytes);
ByteSource make_memory_source(std::vector<uint8_t>&& bytes) = delete;  // would dangle

// The part of source_bytes that goes beyond the tail.
int fetch_outside_tail(ByteSource& source, uint64_t offset, size_t length, std::span<const uint8_t>& out);

// Points `out` at the bytes from `offset` on, at least `least` and at most
// `most` of them: those the tail or the window already holds when they are
// enough, else a fresh window of up to `most` read at `offset`. A scan that
// steps forward through a large region by this reads each byte about once,
// however short its steps. `least` must not exceed `most`. Returns -1 when
// `least` bytes cannot be had.
int source_bytes_ahead(ByteSource& source, uint64_t offset, size_t least, size_t most,
                       std::span<const uint8_t>& out);

// Points `out` at bytes [offset, offset + length) of the file; the span stays
// valid until the next call on the same source. Returns -1 when the range is
// not in the file or cannot be read in full. Inline, because the readers ask
// for a few dozen ranges per file and nearly all of them lie in the tail.
inline int source_bytes(ByteSource& source, uint64_t offset, size_t length, std::span<const uint8_t>& out)
{
    const uint64_t start = source.tail_offset;
    const size_t size = source.tail.size();
    if (offset >= start && offset - start <= size && length <= size - (offset - start)) {
        out = source.tail.subspan(static_cast<size_t>(offset - start), length);
        return 0;
    }
    return fetch_outside_tail(source, offset, length, out);
}
