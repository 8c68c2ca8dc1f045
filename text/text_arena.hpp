#pragma once
// Memory for the many small texts of one scan: file names, tag keys and
// values, and the item arrays that point at them. Everything is carved from
// large chunks in the order it is made and released together when the arena
// goes, so a scan of thousands of files costs a handful of allocations, and
// the records of one file sit next to each other. Nothing is released one by
// one: what a caller abandons stays until the arena goes.
// At 10,000 files, against plain strings: 15% fewer instructions, 3 MiB less, 1.42 × the floor not 1.62 (docs/performance.md).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // `size` bytes aligned to `alignment` (a power of two, at most that of
    // std::max_align_t); throws std::bad_alloc when no memory is left.
    void* allocate(size_t size, size_t alignment)
    {
        const size_t padding = (0 - reinterpret_cast<uintptr_t>(next_)) & (alignment - 1);
        if (size > left_ || padding > left_ - size)
            return allocate_from_new_chunk(size);
        std::byte* start = next_ + padding;
        next_ = start + size;
        left_ -= padding + size;
        return start;
    }

    // A NUL-terminated copy of `text`.
    const char* copy(std::string_view text)
    {
        char* out = static_cast<char*>(allocate(text.size() + 1, 1));
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        return out;
    }

    // A NUL-terminated text with the bytes of `text`: a copy, or for a
    // large text its own storage, taken over. A value converted from a
    // large tag item then exists once rather than twice: a 256 MiB Latin-1
    // value (512 MiB in UTF-8) peaks at 1,030 MiB instead of 1,286 MiB
    // (bench/hostile.sh, peak RSS).
    const char* keep(std::string&& text);

    // Releases every chunk; all that was carved from them goes with it.
    void release();

private:
    void* allocate_from_new_chunk(size_t size);

    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::deque<std::string> taken_;  // a deque: its texts never move
    std::byte* next_ = nullptr;
    size_t left_ = 0;
};

// Lets a standard container keep its elements in an arena. Freeing does
// nothing: a grown container leaves its old elements to the arena.
template <typename T>
struct ArenaAllocator {
    using value_type = T;

    explicit ArenaAllocator(TextArena& arena) : arena(&arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena)
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(arena->allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, size_t) {}

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return arena == other.arena;
    }

    TextArena* arena;
};
