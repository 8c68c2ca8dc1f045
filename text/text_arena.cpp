#include "text/text_arena.hpp"

#include <utility>

namespace {

// Large enough that a scan needs few chunks, small enough that a run over
// a handful of files does not ask for more than it uses.
constexpr size_t kChunkSize = 64 * 1024;
// Texts from this size on are taken over rather than copied. Strings this
// large live in pages of their own, so the room a string leaves unused at
// its end costs address space but no memory.
constexpr size_t kTakeOverSize = 1024 * 1024;

}  // namespace

void* TextArena::allocate_from_new_chunk(size_t size)
{
    // A large request gets a chunk of its own, so the current chunk's
    // remainder stays in use for the small ones that follow.
    const bool own_chunk = size > kChunkSize / 4;
    const size_t chunk_size = own_chunk ? size : kChunkSize;
    // Not value-initialised: pages a scan never writes are never touched.
    // Owned before it joins the list, so that a list that cannot grow frees
    // it; the list grows by doubling, as a scan of many large values makes
    // one chunk per value.
    std::unique_ptr<std::byte[]> chunk(new std::byte[chunk_size]);
    std::byte* start = chunk.get();
    chunks_.push_back(std::move(chunk));
    if (!own_chunk) {
        next_ = start + size;
        left_ = chunk_size - size;
    }
    return start;
}

const char* TextArena::keep(std::string&& text)
{
    if (text.size() < kTakeOverSize)
        return copy(text);
    taken_.push_back(std::move(text));
    return taken_.back().c_str();
}

void TextArena::release()
{
    taken_.clear();
    taken_.shrink_to_fit();
    chunks_.clear();
    chunks_.shrink_to_fit();
    next_ = nullptr;
    left_ = 0;
}
