// APE 1.0 and 2.0 tags at a file's end, held in memory.
#include "tags/ape_tag.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tags/ape_footer.hpp"
#include "tags/tag_checks.hpp"

namespace {

using namespace std::string_literals;
using fixture::ApeItem;
using fixture::ApeTag;
using fixture::Bytes;
using fixture::ItemList;

struct ApeCase {
    const char* name;
    ApeTag tag;
    int result;
    ItemList items;  // what the set holds afterwards, failures included
    size_t audio = 40;  // bytes of audio before the tag
};

// Test names carry the case; printing the bytes would only add noise.
void PrintTo(const ApeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApeTagRead : public testing::TestWithParam<ApeCase> {};

TEST_P(ApeTagRead, KeepsTheTextItemsItShould)
{
    const ApeCase& c = GetParam();
    const Bytes file = fixture::join({Bytes(c.audio, 0x55), fixture::ape_tag(c.tag)});
    // The same tag read where it ends the file, and where an ID3v1 block
    // follows it.
    const Bytes before_block = fixture::join({file, fixture::id3v1_block({.title = "Other"})});
    for (const Bytes* bytes : {&file, &before_block}) {
        SCOPED_TRACE(bytes == &file ? "at the end" : "before an ID3v1 block");
        ByteSource source = make_memory_source(*bytes);
        TextArena texts;
        TagSet tags(texts);
        EXPECT_EQ(read_ape_tag(source, file.size(), fixture::no_8bit_set, tags), c.result);
        EXPECT_EQ(fixture::items_of(tags), c.items);
        fixture::expect_shortcuts_follow_items(tags);
    }
}

const ApeItem kTitle{"Title", "Song"};
const ApeItem kArtist{"Artist", "Ann"};
const ApeItem kAlbum{"Album", "Road Songs"};

// `count` empty items (nine zero bytes each) followed by `rest`.
std::vector<ApeItem> after_empty_items(size_t count, std::vector<ApeItem> rest)
{
    std::vector<ApeItem> items(count, ApeItem{"", ""});
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

const ApeCase kApeCases[] = {
    {"v2_text_items", {.items = {kTitle, kArtist, kAlbum}}, 0,
     {{"Title", "Song"}, {"Artist", "Ann"}, {"Album", "Road Songs"}}},
    {"v1_text_items", {.items = {kTitle, kArtist}, .version = 1000}, 0, {{"Title", "Song"}, {"Artist", "Ann"}}},
    // The shortcut follows the key in any case; the item keeps its spelling.
    {"key_spelling_kept", {.items = {{"TITLE", "Song"}, {"aRtIsT", "Ann"}, {"TRACK", "3"}}}, 0,
     {{"TITLE", "Song"}, {"aRtIsT", "Ann"}, {"TRACK", "3"}}},
    {"other_keys_kept_without_shortcut", {.items = {{"Composer", "Bo"}, kTitle}}, 0,
     {{"Composer", "Bo"}, {"Title", "Song"}}},
    {"later_artist_wins", {.items = {kArtist, {"ARTIST", "Bo"}}}, 0, {{"Artist", "Ann"}, {"ARTIST", "Bo"}}},
    {"binary_and_reserved_flags_skipped",
     {.items = {{"Cover", "\x89PNG\0\x01"s, 2}, {"Title", "Reserved", 6}, {"Album", "Both", 3}, kArtist}}, 0,
     {{"Artist", "Ann"}}},
    {"locator_and_read_only_read_as_text", {.items = {{"Title", "http://x", 4}, {"Album", "Fixed", 1}}}, 0,
     {{"Title", "http://x"}, {"Album", "Fixed"}}},
    {"empty_key_skipped", {.items = {{"", "orphan"}, kTitle}}, 0, {{"Title", "Song"}}},
    {"zero_size_skipped", {.items = {{"Title", ""}, kArtist}}, 0, {{"Artist", "Ann"}}},
    // The shortcut then points at the empty text.
    {"v2_first_byte_nul_gives_empty_value", {.items = {{"Title", "\0abc"s}}}, 0, {{"Title", ""}}},
    {"v1_first_byte_nul_gives_empty_value", {.items = {{"Title", "\0abc"s}}, .version = 1000}, 0, {{"Title", ""}}},
    // Text that is not UTF-8 is 8-bit text in either version: an overlong
    // NUL is no NUL, and no value is cut short or fails the tag.
    {"v2_overlong_nul_read_as_8bit_text", {.items = {{"Title", "\xC0\x80" "abc"}}}, 0,
     {{"Title", "\xC3\x80\xE2\x82\xAC" "abc"}}},
    {"v2_two_texts_keep_first", {.items = {{"Title", "One\0Two"s}, kArtist}}, 0,
     {{"Title", "One"}, {"Artist", "Ann"}}},
    {"v1_two_texts_keep_first", {.items = {{"Title", "One\0Two"s}}, .version = 1000}, 0, {{"Title", "One"}}},
    {"v1_taken_as_8bit_text", {.items = {{"Title", "Caf\xE9 \xC3\xA9 \xF0\x9F\x8E\xB5 \xC0\x80!"}}, .version = 1000}, 0,
     {{"Title", "Caf\xC3\xA9 \xC3\x83\xC2\xA9 \xC3\xB0\xC5\xB8\xC5\xBD\xC2\xB5 \xC3\x80\xE2\x82\xAC!"}}},
    {"v2_five_byte_form_read_as_8bit_text", {.items = {{"Title", "a\xF8\x88\x80\x80\x80z"}}}, 0,
     {{"Title", "a\xC3\xB8\xCB\x86\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xACz"}}},
    {"v2_latin1_read_as_8bit_text", {.items = {{"Title", "Caf\xE9"}}}, 0, {{"Title", "Caf\xC3\xA9"}}},
    {"v2_lone_lead_byte_read_as_8bit_text", {.items = {kArtist, {"Title", "\xE9"}, kAlbum}}, 0,
     {{"Artist", "Ann"}, {"Title", "\xC3\xA9"}, {"Album", "Road Songs"}}},
    {"v2_broken_first_character_read_as_8bit_text", {.items = {{"Title", "\xE9t"}}}, 0, {{"Title", "\xC3\xA9t"}}},
    {"version_3000_damaged", {.items = {kTitle}, .version = 3000}, -1, {}},
    {"version_0_damaged", {.items = {kTitle}, .version = 0}, -1, {}},
    {"tag_size_31_damaged", {.items = {}, .size = 31}, -1, {}},
    {"tag_size_0_damaged", {.items = {kTitle}, .size = 0}, -1, {}},
    {"tag_size_beyond_file_damaged", {.items = {kTitle}, .size = 100000}, -1, {}},
    {"tag_size_one_beyond_file_damaged", {.items = {kTitle}, .size = 8 + 6 + 4 + 32 + 1}, -1, {}, 0},
    {"tag_filling_whole_file", {.items = {kTitle}}, 0, {{"Title", "Song"}}, 0},
    {"footer_only", {}, 0, {}},
    {"count_stops_early", {.items = {kTitle, kArtist, kAlbum}, .count = 2}, 0,
     {{"Title", "Song"}, {"Artist", "Ann"}}},
    {"count_zero_reads_nothing", {.items = {kTitle}, .count = 0}, 0, {}},
    {"count_beyond_items_stops_at_region_end", {.items = {kTitle, kArtist}, .count = 9}, 0,
     {{"Title", "Song"}, {"Artist", "Ann"}}},
    // Items reaching past the region end the walk; the tag is not damaged.
    {"header_past_region", {.items = {kTitle}, .count = 5, .after_items = "\x04\0\0\0\0"s}, 0, {{"Title", "Song"}}},
    {"key_without_nul_before_region_end", {.items = {kTitle, {"Artist", "", 0, 2, false}}, .count = 5}, 0,
     {{"Title", "Song"}}},
    {"value_past_region", {.items = {kTitle, {"Artist", "Ann", 0, 4}}, .count = 5}, 0, {{"Title", "Song"}}},
    {"value_size_near_4_gib", {.items = {kTitle, {"Artist", "Ann", 0, 0xFFFFFFFFu}, kAlbum}}, 0, {{"Title", "Song"}}},
    // Runs of empty items are passed over in one go, but count like any item.
    {"run_of_empty_items", {.items = after_empty_items(500, {kTitle})}, 0, {{"Title", "Song"}}},
    {"count_used_up_by_empty_items", {.items = after_empty_items(500, {kTitle}), .count = 500}, 0, {}},
    {"run_ending_inside_an_item_header",
     {.items = after_empty_items(30, {{"Title", std::string(256, 't')}, kArtist})}, 0,
     {{"Title", std::string(256, 't')}, {"Artist", "Ann"}}},
    {"binary_value_past_region", {.items = {kTitle, {"Cover", "xx", 2, 1000}}, .count = 5}, 0, {{"Title", "Song"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApeTagRead, testing::ValuesIn(kApeCases),
                         [](const testing::TestParamInfo<ApeCase>& info) { return std::string(info.param.name); });

// APE 2.0 values are UTF-8 by their format, APE 1.0 values 8-bit text; both
// are read by one rule, so the version makes no difference to a value.
TEST(ApeTagText, BothVersionsReadByOneRule)
{
    const struct Case {
        const char* name;
        std::string value, text;
    } cases[] = {
        {"utf-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
        // One overlong "A" makes the whole value 8-bit text.
        {"not utf-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xC1\x81",
         "Caf\xC3\x83\xC2\xA9 \xC3\xA2\xE2\x80\x9A\xC2\xAC \xC3\xB0\xC5\xB8\xC5\xBD\xC2\xB5 \xC3\x81\xC2\x81"},
    };
    for (const Case& c : cases) {
        for (const uint32_t version : {1000u, 2000u}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            const Bytes file = fixture::ape_tag({.items = {{"Title", c.value}}, .version = version});
            ByteSource source = make_memory_source(file);
            TextArena texts;
            TagSet tags(texts);
            EXPECT_EQ(read_ape_tag(source, source.size, fixture::no_8bit_set, tags), 0);
            EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", c.text}}));
        }
    }
}

TEST(ApeFooterNumbers, ReadsLittleEndianUnsigned)
{
    const uint8_t mixed[] = {0x78, 0x56, 0x34, 0x12};
    const uint8_t high[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t version[] = {0xD0, 0x07, 0x00, 0x00};
    EXPECT_EQ(get_le32(mixed), 0x12345678u);
    EXPECT_EQ(get_le32(high), 0xFFFFFFFFu);
    EXPECT_EQ(get_le32(version), 2000u);
}

TEST(ApeTagAbsent, FilesWithoutAFooterAtTheEndHaveNoTag)
{
    const Bytes tag = fixture::ape_tag({.items = {kTitle}});
    Bytes wrong_preamble = tag;
    wrong_preamble[wrong_preamble.size() - 32] = 'a';
    fixture::expect_no_tag_found([](ByteSource& file, TagSet& tags) { return read_ape_tag(file, file.size, fixture::no_8bit_set, tags); }, {
        {"empty file", {}},
        {"31 bytes", Bytes(tag.end() - 31, tag.end())},
        {"preamble misspelt", wrong_preamble},
        {"ID3v1 block after the tag", fixture::join({tag, fixture::id3v1_block({.title = "Other"})})},
    });
}

}  // namespace
