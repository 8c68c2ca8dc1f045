// ID3v1 and ID3v1.1 blocks at a file's end, and the genre names.
#include "tags/id3v1_tag.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>

#include "tags/id3_genres.hpp"
#include "tags/tag_checks.hpp"

namespace {

using namespace std::string_literals;
using fixture::Bytes;
using fixture::Id3v1;
using fixture::ItemList;

struct Id3Case {
    const char* name;
    Id3v1 tag;
    ItemList items;
};

// Test names carry the case; printing the bytes would only add noise.
void PrintTo(const Id3Case& c, std::ostream* out)
{
    *out << c.name;
}

class Id3v1Read : public testing::TestWithParam<Id3Case> {};

// Audio bytes before the block, so the block is found at the end, not the start.
TEST_P(Id3v1Read, AddsTheFieldsThatHoldText)
{
    const Id3Case& c = GetParam();
    const Bytes file = fixture::join({Bytes(300, 0xAA), fixture::id3v1_block(c.tag)});
    ByteSource source = make_memory_source(file);
    TextArena texts;
    TagSet tags(texts);
    std::span<const uint8_t> block;
    ASSERT_TRUE(has_id3v1_block(source, block));
    EXPECT_EQ(read_id3v1_tag(block, fixture::no_8bit_set, tags), 0);
    EXPECT_EQ(fixture::items_of(tags), c.items);
    fixture::expect_shortcuts_follow_items(tags);
}

const std::string k30 = "abcdefghijklmnopqrstuvwxyz0123";
// UTF-8 that a field cuts: "x" and nine three-byte characters are 28 bytes.
std::string cjk_text()
{
    std::string text = "x";
    for (int i = 0; i < 9; ++i)
        text += "\xE6\x9D\xB1";
    return text;
}
const std::string kCjk = cjk_text();
// 29 ASCII bytes, then the first byte of "é".
const std::string kAsciiThenE = "Ce soir, un concert au cafe, \xC3";

const Id3Case kId3Cases[] = {
    {"all_fields",
     {.title = "Intro", .artist = "Ann", .album = "Road Songs", .year = "1999", .comment = "live", .track = 1,
      .genre = 17},
     {{"Title", "Intro"}, {"Artist", "Ann"}, {"Album", "Road Songs"}, {"Year", "1999"}, {"Comment", "live"},
      {"Track", "1"}, {"Genre", "Rock"}}},
    {"nothing_but_the_marker", {}, {}},
    {"trailing_spaces_dropped", {.title = "Song      ", .artist = "A  B  "}, {{"Title", "Song"}, {"Artist", "A  B"}}},
    {"thirty_spaces_give_no_item", {.title = std::string(30, ' '), .album = "X"}, {{"Album", "X"}}},
    {"other_trailing_characters_stay", {.title = "Song\t"}, {{"Title", "Song\t"}}},
    // A full field has no NUL of its own; it must not run into the next one.
    {"full_width_fields", {.title = k30, .artist = k30}, {{"Title", k30}, {"Artist", k30}}},
    {"full_year_without_nul", {.year = "2024", .comment = "c"}, {{"Year", "2024"}, {"Comment", "c"}}},
    {"taken_as_8bit_text", {.title = "Caf\xE9", .artist = "\xC3\xA9t\xC3\xA9"},
     {{"Title", "Caf\xC3\xA9"}, {"Artist", "\xC3\xA9t\xC3\xA9"}}},
    // A full field that ends in a character cut in two is UTF-8 without it;
    // the same bytes short of the field's end, and text with no character
    // beyond ASCII before the cut, are 8-bit text.
    {"utf8_cut_by_a_full_field", {.title = kCjk + "\xE6\x9D", .artist = kCjk.substr(0, 25) + "\xC3\xA9\xF0\x9F\x98"},
     {{"Title", kCjk}, {"Artist", kCjk.substr(0, 25) + "\xC3\xA9"}}},
    {"cut_sequence_short_of_the_end", {.title = "Zo\xC3\xAB \xE6\x9D"}, {{"Title", "Zo\xC3\x83\xC2\xAB \xC3\xA6\xC2\x9D"}}},
    {"ascii_then_a_lead_byte_is_8bit_text", {.title = kAsciiThenE}, {{"Title", kAsciiThenE.substr(0, 29) + "\xC3\x83"}}},
    {"latin1_letter_ending_a_full_field", {.title = "Il joue ce soir, au petit caf\xE9"},
     {{"Title", "Il joue ce soir, au petit caf\xC3\xA9"}}},
    {"track_7", {.track = 7}, {{"Track", "7"}}},
    {"track_200", {.track = 200}, {{"Track", "200"}}},
    {"track_255", {.track = 255}, {{"Track", "255"}}},
    {"track_byte_zero_gives_no_track", {.track = 0}, {}},
    {"v11_comment_ends_at_byte_125", {.comment = "twenty-eight characters long", .track = 3},
     {{"Comment", "twenty-eight characters long"}, {"Track", "3"}}},
    // Byte 125 is not zero: byte 126 is comment, not a track.
    {"byte_125_set_gives_30_byte_comment_and_no_track", {.comment = k30}, {{"Comment", k30}}},
    {"genre_0", {.genre = 0}, {{"Genre", "Blues"}}},
    {"genre_17", {.genre = 17}, {{"Genre", "Rock"}}},
    {"genre_128", {.genre = 128}, {{"Genre", "Club House"}}},
    {"genre_147", {.genre = 147}, {{"Genre", "SynthPop"}}},
    {"genre_148_none", {.genre = 148}, {}},
    {"genre_255_none", {.genre = 255}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Id3v1Read, testing::ValuesIn(kId3Cases),
                         [](const testing::TestParamInfo<Id3Case>& info) { return std::string(info.param.name); });

TEST(Id3v1ReadNoTag, FilesWithoutABlockGiveNothing)
{
    const Bytes block = fixture::id3v1_block({.title = "Song"});
    Bytes wrong_marker = block;
    wrong_marker[2] = 'X';
    const auto read_at_end = [](ByteSource& file, TagSet& tags) {
        std::span<const uint8_t> found;
        return has_id3v1_block(file, found) ? read_id3v1_tag(found, fixture::no_8bit_set, tags) : 0;
    };
    fixture::expect_no_tag_found(read_at_end, {
        {"empty file", {}},
        {"one byte short of a block", Bytes(block.begin() + 1, block.end())},
        {"marker not TAG", wrong_marker},
        // The block must be the last 128 bytes; one trailing byte hides it.
        {"block not at the end", fixture::join({block, Bytes(1, 0)})},
    });
}

TEST(Id3v1Text, CopiesUpToNulOrWidthWithoutTrailingSpaces)
{
    struct Case {
        std::string source;
        size_t width;
        std::string text;
    } cases[] = {
        {"Song", 0, ""},
        {"Song  ", 6, "Song"},
        {"Song\0xyz"s, 8, "Song"},
        {"  ", 2, ""},
        {" lead", 5, " lead"},
        {"Songbook", 4, "Song"},
        {"So \0ng"s, 6, "So"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string destination(c.width + 1, '#');
        copy_id3_text(destination.data(), reinterpret_cast<const unsigned char*>(c.source.data()), c.width);
        EXPECT_STREQ(destination.c_str(), c.text.c_str());
    }
}

TEST(Id3GenreName, NamesOnlyNumbersZeroTo147)
{
    struct Case {
        int number;
        const char* name;
        int result;
    } cases[] = {
        {0, "Blues", 0}, {1, "Classic Rock", 0}, {146, "JPop", 0}, {147, "SynthPop", 0},
        {148, "", 1},    {255, "", 1},           {-1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        char destination[kGenreNameCapacity];
        std::memset(destination, '#', sizeof destination);
        EXPECT_EQ(id3_genre_name(destination, c.number), c.result);
        EXPECT_STREQ(destination, c.name);
    }
}

}  // namespace
