#include "platform/text_arena.hpp"

namespace {

// Large enough that a scan needs few chunks, small enough that a run over
// a handful of files does not ask for more than it uses.
constexpr size_t kChunkSize = 64 * 1024;

}  // namespace

void* TextArena::allocate_from_new_chunk(size_t size)
{
    // A large request gets a chunk of its own, so the current chunk's
    // remainder stays in use for the small ones that follow.
    const bool own_chunk = size > kChunkSize / 4;
    const size_t chunk_size = own_chunk ? size : kChunkSize;
    chunks_.reserve(chunks_.size() + 1);
    // Not value-initialised: pages a scan never writes are never touched.
    chunks_.emplace_back(new std::byte[chunk_size]);
    std::byte* start = chunks_.back().get();
    if (!own_chunk) {
        next_ = start + size;
        left_ = chunk_size - size;
    }
    return start;
}

void TextArena::release()
{
    chunks_.clear();
    chunks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
}
