// Serving ranges of a file from its cached end or through on-demand reads,
// and the tag readers on files larger than what is cached.
#include "tags/byte_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tags/ape_tag.hpp"
#include "tags/tag_checks.hpp"

namespace {

using fixture::Bytes;
using fixture::StoredFile;

// The value i*7 + i/256 is cut to a byte, so bytes 256*k apart differ by k: at 0 it is 0 and at
// 256 it is (1792+1) mod 256 = 1. A range served from an offset that is wrong by a multiple of 256
// therefore shows up.
Bytes numbered_bytes(size_t count)
{
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return out;
}

struct Range {
    uint64_t offset;
    size_t length;
};

TEST(ByteSourceMemory, ServesRangesInsideTheFileOnly)
{
    const Bytes bytes = numbered_bytes(300);
    ByteSource source = make_memory_source(bytes);
    // Empty ranges are accepted at the start and at the very end: {300, 0} ends exactly at the
    // file's size.
    const Range inside[] = {{0, 300}, {0, 0}, {299, 1}, {300, 0}, {100, 32}};
    for (const Range& r : inside) {
        SCOPED_TRACE(r.offset);
        std::span<const uint8_t> out;
        ASSERT_EQ(source_bytes(source, r.offset, r.length, out), 0);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(bytes.begin() + r.offset, bytes.begin() + r.offset + r.length));
    }
    // An empty range past the end is refused. The last two cases make offset plus length wrap
    // around their types, and they must still be refused.
    const Range outside[] = {
        {299, 2}, {301, 0}, {0, 301}, {1, std::numeric_limits<size_t>::max()}, {std::numeric_limits<uint64_t>::max(), 1},
    };
    for (const Range& r : outside) {
        SCOPED_TRACE(r.offset);
        std::span<const uint8_t> out;
        EXPECT_EQ(source_bytes(source, r.offset, r.length, out), -1);
    }
}

TEST(ByteSourceWindow, ReadsWhatTheTailDoesNotHold)
{
    StoredFile file{numbered_bytes(20000)};
    // Only the last 1000 bytes are cached, so the tail starts at 19000; any byte before it has to
    // be read through the file.
    ByteSource source = file.source(1000);
    struct Case {
        const char* name;
        Range range;
        bool reads;
    } cases[] = {
        {"inside the tail", {19500, 500}, false},
        {"start of the file", {0, 16}, true},
        {"across the tail's start", {18990, 20}, true},
        {"larger than a window", {100, 9000}, true},
        {"last byte before the tail", {18999, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is reset so that each case's reads are judged on their own.
        file.bytes_read = 0;
        std::span<const uint8_t> out;
        ASSERT_EQ(source_bytes(source, c.range.offset, c.range.length, out), 0);
        const auto first = file.bytes.begin() + static_cast<std::ptrdiff_t>(c.range.offset);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(first, first + static_cast<std::ptrdiff_t>(c.range.length)));
        // A range that starts even 10 bytes before the tail, like 18990..19010, needs a read
        // although most of it is cached.
        EXPECT_EQ(file.bytes_read > 0, c.reads);
    }
}

TEST(ByteSourceWindow, FailsWhenTheReadFailsOrFallsShort)
{
    StoredFile file{numbered_bytes(20000)};
    ByteSource source = file.source(1000);
    std::span<const uint8_t> out;
    file.failing = true;
    EXPECT_EQ(source_bytes(source, 0, 16, out), -1);
    file.failing = false;
    // The file shrank after it was opened: its start reads, its old middle not.
    file.bytes.resize(5000);
    EXPECT_EQ(source_bytes(source, 0, 16, out), 0);
    // 4990 plus 20 reaches 5010, past the 5000 bytes left, so the read falls short and the call
    // fails.
    EXPECT_EQ(source_bytes(source, 4990, 20, out), -1);
    // 19500 lies in the tail cached at opening, so it is served without any read.
    EXPECT_EQ(source_bytes(source, 19500, 16, out), 0);
}

TEST(ByteSourceAhead, ServesWhatIsHeldAndFetchesOnlyPastIt)
{
    StoredFile file{numbered_bytes(20000)};
    ByteSource source = file.source(1000);
    // One source, step after step: each is given `given` bytes from its
    // offset, of which `fetched` are read anew.
    const auto step = [&](const char* name, uint64_t offset, size_t least, size_t most, size_t given,
                          size_t fetched) {
        SCOPED_TRACE(name);
        file.bytes_read = 0;
        std::span<const uint8_t> out;
        ASSERT_EQ(source_bytes_ahead(source, offset, least, most, out), 0);
        const auto first = file.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes(first, first + static_cast<std::ptrdiff_t>(given)));
        EXPECT_EQ(file.bytes_read, fetched);
    };
    // The steps share one source, so each step depends on what the earlier ones fetched: the 6000
    // bytes fetched at 0 hold [0, 6000).
    step("inside the tail", 19500, 9, 100, 100, 0);
    step("the tail's last bytes, fewer than asked for", 19900, 9, 1000, 100, 0);
    step("before the tail", 0, 9, 6000, 6000, 6000);
    // At 5000, the 1000 bytes still held are at least `least` (9), so they are given without a
    // fetch.
    step("inside what was fetched", 5000, 9, 6000, 1000, 0);
    // At 5995 only 5 bytes are held, fewer than 9, so 6000 bytes from 5995 are fetched, covering
    // [5995, 11995).
    step("too little held: fetched anew", 5995, 9, 6000, 6000, 6000);
    step("the window's start", 5995, 6000, 6000, 6000, 0);
    // From 15000 the file has 5000 bytes left, so `given` is cut to 5000, short of `most`.
    step("near the end: what the file has left", 15000, 9, 6000, 5000, 5000);

    std::span<const uint8_t> out;
    // 19995 leaves 5 bytes before the end, fewer than `least`, so the call fails rather than give
    // less.
    EXPECT_EQ(source_bytes_ahead(source, 19995, 9, 100, out), -1) << "fewer than `least` before the end";
    EXPECT_EQ(source_bytes_ahead(source, 20001, 0, 100, out), -1) << "beyond the end";
    file.failing = true;
    EXPECT_EQ(source_bytes_ahead(source, 500, 9, 100, out), -1) << "a failing read";
}

// A tag far larger than the cached end: text items around a large binary item.
constexpr size_t kCoverSize = 100000;

Bytes large_tag_file()
{
    return fixture::join({
        Bytes(500, 0x55),
        fixture::ape_tag({.items = {{"Title", "Song"},
                                    {"Cover Art (Front)", std::string(kCoverSize, '\x89'), 2},
                                    {"Artist", "Ann"},
                                    {"Comment", std::string(6000, 'c')},
                                    {"Album", "Road Songs"}}}),
    });
}

TEST(ByteSourceWindow, LargeTagGivesTheSameItemsWithoutFetchingBinaryValues)
{
    const Bytes bytes = large_tag_file();
    ByteSource whole = make_memory_source(bytes);
    TextArena expected_texts;
    TagSet expected(expected_texts);
    // The memory source holds the whole file, and it gives the reference items that every windowed
    // read must match.
    ASSERT_EQ(read_ape_tag(whole, whole.size, fixture::no_8bit_set, expected), 0);
    // Four items: the cover item with flag 2 is not among them, only the text items are.
    ASSERT_EQ(expected.items.size(), 4u);

    // The tail sizes run from the 32-byte footer alone up to beyond the size of the 6000-byte
    // comment.
    const size_t tails[] = {32, 33, 64, 200, 4096, 6100};
    for (const size_t tail : tails) {
        SCOPED_TRACE(tail);
        StoredFile file{bytes};
        ByteSource source = file.source(tail);
        TextArena texts;
        TagSet tags(texts);
        EXPECT_EQ(read_ape_tag(source, source.size, fixture::no_8bit_set, tags), 0);
        EXPECT_EQ(fixture::items_of(tags), fixture::items_of(expected));
        fixture::expect_shortcuts_follow_items(tags);
        EXPECT_GT(file.bytes_read, 0u);
        // Fewer bytes read than the cover's size shows its value is stepped over, not fetched.
        EXPECT_LT(file.bytes_read, kCoverSize);
    }
}

TEST(ByteSourceWindow, FailingReadFailsTheTag)
{
    const Bytes bytes = large_tag_file();
    struct Case {
        const char* name;
        size_t keep;  // bytes of the file still readable; the rest fails
    } cases[] = {
        {"nothing readable", 0},
        {"file cut after the first item", 600},
        {"file cut inside the last item", bytes.size() - 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredFile file{bytes};
        // With only the 32-byte footer cached, every item has to be fetched through the read
        // callback.
        ByteSource source = file.source(32);
        // A keep of 0 makes every read fail; otherwise the file is cut short, so reads past `keep`
        // come up short.
        if (c.keep == 0)
            file.failing = true;
        else
            file.bytes.resize(c.keep);
        TextArena texts;
        TagSet tags(texts);
        EXPECT_EQ(read_ape_tag(source, source.size, fixture::no_8bit_set, tags), -1);
    }
}

}  // namespace
