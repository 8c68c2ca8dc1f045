// Tags made to be slow or hungry, read from a file of which only the footer
// is cached: how much of the file the reader fetches, counted through the
// source's read callback, and what it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tags/ape_tag.hpp"
#include "tags/file_tags.hpp"
#include "text/ascii.hpp"
#include "tags/tag_checks.hpp"

namespace {

using fixture::ApeItem;
using fixture::Bytes;
using fixture::ItemList;
using fixture::StoredFile;

constexpr size_t kMiB = size_t{1} << 20;

struct ReadResult {
    int result;
    ItemList items;
    size_t bytes_read;
};

ReadResult read_stored(const Bytes& bytes)
{
    StoredFile file{bytes};
    ByteSource source = file.source(32);
    TextArena texts;
    TagSet tags(texts);
    const int result = read_ape_tag(source, source.size, fixture::no_8bit_set, tags);
    fixture::expect_shortcuts_follow_items(tags);
    return {result, fixture::items_of(tags), file.bytes_read};
}

// Track=1, then `units` repeats of a run of `empties` empty items (nine zero
// bytes each) and, if asked for, one tiny item; and the items expected.
Bytes repeated_runs(size_t empties, bool then_tiny, size_t units, ItemList& expected)
{
    std::string unit(empties * 9, '\0');
    if (then_tiny) {
        const Bytes tiny = fixture::ape_item({"x", "1"});
        unit.append(tiny.begin(), tiny.end());
    }
    std::string repeats;
    repeats.reserve(unit.size() * units);
    expected = {{"Track", "1"}};
    for (size_t i = 0; i < units; ++i) {
        repeats += unit;
        if (then_tiny)
            expected.emplace_back("x", "1");
    }
    const size_t items = 1 + (empties + (then_tiny ? 1 : 0)) * units;
    return fixture::ape_tag(
        {.items = {{"Track", "1"}}, .count = static_cast<uint32_t>(items), .after_items = repeats});
}

TEST(HostileTag, EachByteOfARunOfEmptyItemsIsFetchedAboutOnce)
{
    struct Case {
        const char* name;
        size_t empties;
        bool then_tiny;
        size_t units;
    } cases[] = {
        // Two empty items between tiny ones, over and over: every run is
        // short, and used to fetch 1 MiB from where it starts once the
        // rest of the tag was larger than that.
        {"short runs between tiny items", 2, true, 40000},
        // Runs longer than one fetch, crossing from one into the next.
        {"one long run", 120000, false, 1},
        {"long runs and tiny items", 120001, true, 2},
        {"tiny items alone", 0, true, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemList expected;
        const Bytes bytes = repeated_runs(c.empties, c.then_tiny, c.units, expected);
        const ReadResult read = read_stored(bytes);
        EXPECT_EQ(read.result, 0);
        EXPECT_EQ(read.items, expected);
        EXPECT_LT(read.bytes_read, bytes.size() * 3 / 2);
    }
}

std::string letters(size_t count, char letter)
{
    return std::string(count, letter);
}

TEST(HostileTag, AValueIsFetchedNoFurtherThanItsFirstNul)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        ApeItem title;
        std::string kept;
        size_t most_read;  // bytes the reader may fetch, the footer aside
    } cases[] = {
        {"value of zeros", {"Title", letters(3 * kMiB, '\0')}, "", kMiB + 8192},
        {"text, NUL, more text", {"Title", letters(2 * kMiB, 'a') + '\0' + letters(2 * kMiB, 'b')},
         letters(2 * kMiB, 'a'), 3 * kMiB + 8192},
        {"text without NUL over many steps", {"Title", letters(2 * kMiB + 5, 'c')}, letters(2 * kMiB + 5, 'c'),
         3 * kMiB},
        // A value within one step, NUL and all, is served as it lies.
        {"short text and NUL", {"Title", "Song\0hidden"s}, "Song", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = fixture::ape_tag({.items = {{"Track", "1"}, c.title}});
        const ReadResult read = read_stored(bytes);
        EXPECT_EQ(read.result, 0);
        const ItemList expected{{"Track", "1"}, {"Title", c.kept}};
        EXPECT_TRUE(read.items == expected) << "the title kept differs";
        EXPECT_LE(read.bytes_read, c.most_read);
    }
}

TEST(HostileTag, ValuesGatheredStepByStepConvertAsAWhole)
{
    // A character whose bytes lie on both sides of a step's end, in each
    // kind of value that is converted.
    const std::string utf8_value = letters(kMiB - 1, 'a') + "\xC3\xA9" + letters(10, 'z');
    const Bytes utf8_tag = fixture::ape_tag({.items = {{"Title", utf8_value}}});
    const ReadResult utf8_read = read_stored(utf8_tag);
    EXPECT_EQ(utf8_read.result, 0);
    EXPECT_TRUE(utf8_read.items == (ItemList{{"Title", utf8_value}})) << "UTF-8 value";

    const std::string latin1_value = letters(kMiB + 7, '\xE9') + '\0' + "rest";
    const Bytes latin1_tag = fixture::ape_tag({.items = {{"Title", latin1_value}}, .version = 1000});
    const ReadResult latin1_read = read_stored(latin1_tag);
    EXPECT_EQ(latin1_read.result, 0);
    std::string as_utf8;
    for (size_t i = 0; i < kMiB + 7; ++i)
        as_utf8 += "\xC3\xA9";
    EXPECT_TRUE(latin1_read.items == (ItemList{{"Title", as_utf8}})) << "Latin-1 value";
}

bool title_or_track(std::string_view key)
{
    return equal_ignoring_ascii_case(key, "Title") || equal_ignoring_ascii_case(key, "Track");
}

// A set with a filter reads the value of the last item of each key it
// keeps, and no other: neither the values of keys it passes over nor those
// a later item replaces are fetched, so that the memory and the reads a
// tag costs follow what is kept, not the tag's size.
TEST(HostileTag, ASetWithAFilterReadsOnlyTheLastValueOfEachKeyItKeeps)
{
    struct Case {
        const char* name;
        std::vector<ApeItem> items;
        ItemList kept;
        size_t passed_over;
    } cases[] = {
        {"a repeated title", {{"Track", "1"}, {"Title", letters(kMiB, 'a')}, {"TITLE", letters(kMiB, 'b')},
          {"Title", "last"}}, {{"Track", "1"}, {"Title", "last"}}, 0},
        {"keys passed over", {{"Note", letters(kMiB, 'n')}, {"Track", "2"}, {"Lyrics", letters(kMiB, 'l')},
          {"Title", "t"}, {"Note", letters(kMiB, 'm')}}, {{"Track", "2"}, {"Title", "t"}}, 3},
        // An item passed over is an item all the same: the file has tags.
        {"nothing kept", {{"Note", letters(kMiB, 'n')}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredFile file{fixture::ape_tag({.items = c.items})};
        ByteSource source = file.source(32);
        TextArena texts;
        TagSet tags(texts, title_or_track);
        EXPECT_EQ(read_all_tags(source, fixture::no_8bit_set, tags), 0);
        fixture::expect_shortcuts_follow_items(tags);
        EXPECT_TRUE(fixture::items_of(tags) == c.kept) << "the items kept differ";
        EXPECT_EQ(tags.passed_over, c.passed_over);
        EXPECT_LT(file.bytes_read, 64 * 1024u);
    }
}

}  // namespace
