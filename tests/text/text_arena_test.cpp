// The arena a scan keeps its texts in: every piece stays intact and aligned
// however small and large requests mix.
#include "text/text_arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// One request: a byte count and the alignment its start must have, a power of two as allocate
// requires.
struct Piece {
    size_t size;
    size_t alignment;
};

TEST(TextArena, PiecesNeverOverlapAndKeepTheirAlignment)
{
    // Small pieces around ones large enough for a chunk of their own, and
    // runs that cross from one chunk into the next.
    const Piece pieces[] = {
        {1, 1},     {7, 1},      {8, 8},     {3, 1},     {16, 16},  {70000, 8}, {5, 1},      {24, 8},
        {16383, 1}, {16385, 16}, {40000, 1}, {1 << 20, 16}, {0, 1},    {2, 2},     {65536, 8}, {9, 1},
    };
    TextArena arena;
    std::vector<std::pair<unsigned char*, size_t>> made;
    // Eight rounds of sixteen pieces. 16383 is under a quarter of the 65536-byte chunk, so it is
    // served from a shared chunk, while 16385 and larger each get a chunk of their own.
    for (int round = 0; round < 8; ++round) {
        for (const Piece& piece : pieces) {
            auto* start = static_cast<unsigned char*>(arena.allocate(piece.size, piece.alignment));
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(start) % piece.alignment, 0u) << piece.size;
            // Each piece holds its index modulo 251, so neighbours differ and a piece written over
            // another leaves bytes the check below catches.
            std::memset(start, static_cast<int>(made.size() % 251), piece.size);
            made.emplace_back(start, piece.size);
        }
    }
    // Checked only once all 128 pieces exist, so an overlap caused by any later allocation shows.
    for (size_t i = 0; i < made.size(); ++i) {
        const auto [start, size] = made[i];
        for (size_t k = 0; k < size; ++k)
            ASSERT_EQ(start[k], i % 251) << "piece " << i << " was overwritten at byte " << k;
    }
}

TEST(TextArena, CopiesAreNulTerminatedAndSurviveLaterCopies)
{
    TextArena arena;
    const std::string long_text(100000, 'x');
    const char* empty = arena.copy("");
    // Twelve bytes with a NUL inside: copy goes by the view's size, and the check reads thirteen
    // bytes to include the added terminator.
    const char* word = arena.copy(std::string_view("Title\0hidden", 12));
    const char* big = arena.copy(long_text);
    const char* after = arena.copy("after");
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(std::string(word, 13), std::string("Title\0hidden\0", 13));
    EXPECT_EQ(big, long_text);
    EXPECT_STREQ(after, "after");
}

TEST(TextArena, KeptTextsSurviveLaterOnesAndLargeOnesAreNotCopied)
{
    constexpr size_t kLarge = size_t{4} << 20;  // far beyond any chunk
    TextArena arena;
    std::vector<std::pair<const char*, std::string>> kept;
    for (int round = 0; round < 3; ++round) {
        // 0, 5 and 70000 fall below the 1 MiB take-over size and are copied, while the two 4 MiB
        // texts are moved in.
        for (const size_t size : {size_t{0}, size_t{5}, size_t{70000}, kLarge, kLarge + 3}) {
            std::string text(size, static_cast<char>('a' + kept.size() % 26));
            std::string expected = text;
            const char* storage = text.data();
            const char* out = arena.keep(std::move(text));
            if (size >= kLarge) {
                EXPECT_EQ(out, storage) << "a text of " << size << " bytes was copied";
            }
            kept.emplace_back(out, std::move(expected));
        }
    }
    for (const auto& [out, expected] : kept) {
        ASSERT_TRUE(std::string_view(out, expected.size()) == expected) << expected.size();
        EXPECT_EQ(out[expected.size()], '\0');
    }
}

TEST(TextArena, ContainersGrowInItAndItServesAgainAfterRelease)
{
    TextArena arena;
    {
        // Each growth takes a new block from the arena and leaves the old one there, as deallocate
        // does nothing.
        std::vector<uint32_t, ArenaAllocator<uint32_t>> numbers{ArenaAllocator<uint32_t>(arena)};
        for (uint32_t i = 0; i < 50000; ++i)
            numbers.push_back(i * 7);
        for (uint32_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], i * 7);
    }
    // Release leaves no chunk and no room, so the next copy must start a fresh chunk.
    arena.release();
    EXPECT_STREQ(arena.copy("again"), "again");
}

}  // namespace
