// Adding items to a tag set, and reading both tags of a file into one.
#include "tags/tag_set.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tags/tag_checks.hpp"

namespace {

using namespace std::string_literals;
using fixture::Bytes;
using fixture::ItemList;

std::string text_of(const char* shortcut)
{
    return shortcut ? shortcut : "<none>";
}

class TagSetAdd : public testing::Test {
protected:
    int add(const char* key, const std::string& value, int32_t length, bool utf8)
    {
        return add_tag_item(tags, key, reinterpret_cast<const uint8_t*>(value.c_str()), length, utf8);
    }

    TextArena texts;
    TagSet tags{texts};
};

TEST_F(TagSetAdd, TakesTheValueAsItsLengthAndEncodingSay)
{
    struct Case {
        const char* name;
        std::string value;
        int32_t length;
        bool utf8;
        ItemList items;
    } cases[] = {
        {"zero length measures the text", "Song", 0, false, {{"Title", "Song"}}},
        {"zero length measures utf-8 too", "Song", 0, true, {{"Title", "Song"}}},
        {"length cuts the text", "Songbook", 4, false, {{"Title", "Song"}}},
        {"text stops at its first nul", "ab\0cd"s, 5, false, {{"Title", "ab"}}},
        {"utf-8 stops at its first nul", "ab\0cd"s, 5, true, {{"Title", "ab"}}},
        {"bytes kept when not utf-8", "Caf\xE9", 4, false, {{"Title", "Caf\xE9"}}},
        {"cut utf-8 sequence dropped", "Caf\xE9", 4, true, {{"Title", "Caf"}}},
        {"four-byte character becomes ?", "\xF0\x9F\x8E\xB5", 4, true, {{"Title", "?"}}},
        {"overlong nul gives empty value", "\xC0\x80x", 3, true, {{"Title", ""}}},
        {"leading nul gives empty value", "\0x"s, 2, false, {{"Title", ""}}},
        {"empty text adds nothing", "", 0, false, {}},
        {"negative length adds nothing", "Song", -1, false, {}},
        {"negative utf-8 length adds nothing", "Song", -5, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        free_tag_set(&tags);
        EXPECT_EQ(add("Title", c.value, c.length, c.utf8), 0);
        EXPECT_EQ(fixture::items_of(tags), c.items);
        fixture::expect_shortcuts_follow_items(tags);
    }
}

TEST_F(TagSetAdd, Utf8ValueComesOutUnchangedInAUtf8Charset)
{
    if (!fixture::use_utf8_output())
        GTEST_SKIP() << "converted text is not UTF-8 on this system";
    const std::string text = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD";
    EXPECT_EQ(add("Title", text, 0, true), 0);
    EXPECT_EQ(add("Album", text + "\xF0\x9F\x8E\xB5", static_cast<int32_t>(text.size()) + 4, true), 0);
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", text}, {"Album", text + "?"}}));
}

TEST_F(TagSetAdd, EachShortcutFollowsItsKeyInAnyCase)
{
    // Near misses take no shortcut: longer, shorter, and one byte apart from
    // 'e' in its top bit only.
    const char* keys[] = {"title", "ARTIST", "Album", "cOMMENT", "GENRE", "year", "Track",
                          "Composer", "Titles", "Yea", "Titl\xC5"};
    for (const char* key : keys)
        ASSERT_EQ(add(key, std::string("value of ") + key, 0, false), 0);
    EXPECT_EQ(tags.count, 11u);
    EXPECT_EQ(text_of(tags.title), "value of title");
    EXPECT_EQ(text_of(tags.comment), "value of cOMMENT");
    EXPECT_EQ(text_of(tags.track), "value of Track");
    EXPECT_EQ(std::string_view(tags.items[0].key), "title");
    fixture::expect_shortcuts_follow_items(tags);

    // A later item of the same key takes the shortcut; the earlier one stays.
    ASSERT_EQ(add("TITLE", "Second", 0, false), 0);
    EXPECT_EQ(text_of(tags.title), "Second");
    EXPECT_EQ(std::string_view(tags.items[0].value), "value of title");
    fixture::expect_shortcuts_follow_items(tags);
}

TEST_F(TagSetAdd, FailingUtf8ValueLeavesTheSetAsItWas)
{
    ASSERT_EQ(add("Title", "Song", 0, false), 0);
    ASSERT_EQ(add("Artist", "Ann", 0, false), 0);
    const ItemList before = fixture::items_of(tags);
    const char* title = tags.title;
    const char* artist = tags.artist;
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {
        {"Title", "\xE9"},
        {"Artist", "\xE9t"},
        {"Album", "\xE2\x82"},
        {"Track", "\x80\xFE\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(add(c.key, c.value, static_cast<int32_t>(c.value.size()), true), -1);
        EXPECT_EQ(tags.count, 2u);
        EXPECT_EQ(fixture::items_of(tags), before);
        EXPECT_EQ(tags.title, title);
        EXPECT_EQ(tags.artist, artist);
        EXPECT_EQ(tags.album, nullptr);
        EXPECT_EQ(tags.track, nullptr);
    }
}

TEST_F(TagSetAdd, FreeLeavesAnEmptySet)
{
    ASSERT_EQ(add("Title", "Song", 0, false), 0);
    free_tag_set(&tags);
    EXPECT_TRUE(tags.items.empty());
    EXPECT_EQ(tags.count, 0u);
    EXPECT_EQ(tags.title, nullptr);
    free_tag_set(&tags);
    free_tag_set(nullptr);
    EXPECT_EQ(tags.count, 0u);
}

// The last 128 bytes begin with "TAG" and end with an APE footer: a value of
// 96 bytes puts the block's start exactly at the value's start.
Bytes ape_tag_ending_in_id3v1_block()
{
    const Bytes block = fixture::id3v1_block({.title = "Block Title", .artist = "Block Artist"});
    const std::string head(block.begin(), block.begin() + 96);
    return fixture::ape_tag({.items = {{"Title", head}}, .version = 1000});
}

TEST(TagSetReadAll, ReadsBothTagsByTheirOwnRules)
{
    const Bytes audio(200, 0x55);
    const Bytes ape = fixture::ape_tag({.items = {{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}});
    const Bytes id3 = fixture::id3v1_block({.title = "Id3 Title", .track = 4, .genre = 0});
    struct Case {
        const char* name;
        Bytes file;
        int result;
        ItemList items;
    } cases[] = {
        {"APE only", fixture::join({audio, ape}), 0, {{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}},
        {"ID3v1 only", fixture::join({audio, id3}), 0, {{"Title", "Id3 Title"}, {"Track", "4"}, {"Genre", "Blues"}}},
        // Only the tag at the very end is seen.
        {"APE then ID3v1", fixture::join({audio, ape, id3}), 0,
         {{"Title", "Id3 Title"}, {"Track", "4"}, {"Genre", "Blues"}}},
        {"ID3v1 then APE", fixture::join({audio, id3, ape}), 0, {{"Title", "Ape Title"}, {"Artist", "Ape Artist"}}},
        // Both found: ID3v1 items come after the APE item and take its shortcut.
        {"both at once", fixture::join({audio, ape_tag_ending_in_id3v1_block()}), 0,
         {{"Title", "TAGBlock Title"}, {"Title", "Block Title"}, {"Artist", "Block Artist"},
          {"Comment", "PETAGEX\xE8\x03"}, {"Genre", "Blues"}}},
        {"31 bytes", Bytes(31, 'A'), -1, {}},
        {"no tag", Bytes(400, 0), -1, {}},
        {"tags without items", fixture::join({audio, fixture::ape_tag({.items = {{"Cover", "png", 2}}})}), -1, {}},
        // The APE footer is damaged; the ID3v1 block around it still adds its items.
        {"damaged APE", fixture::join({Bytes(id3.begin(), id3.begin() + 96), fixture::ape_tag({.version = 3000})}), -1,
         {{"Title", "Id3 Title"}, {"Comment", "PETAGEX\xB8\x0B"}, {"Genre", "Blues"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource source = make_memory_source(c.file);
        TextArena texts;
        TagSet tags(texts);
        EXPECT_EQ(read_all_tags(source, tags), c.result);
        EXPECT_EQ(fixture::items_of(tags), c.items);
        fixture::expect_shortcuts_follow_items(tags);
    }
}

TEST(TagSetReadAll, StartsFromAnEmptySet)
{
    TextArena texts;
    TagSet tags(texts);
    ASSERT_EQ(add_tag_item(tags, "Album", reinterpret_cast<const uint8_t*>("Stale"), 0, false), 0);
    const Bytes file = fixture::id3v1_block({.title = "Fresh"});
    ByteSource source = make_memory_source(file);
    EXPECT_EQ(read_all_tags(source, tags), 0);
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", "Fresh"}}));
    EXPECT_EQ(tags.album, nullptr);
    fixture::expect_shortcuts_follow_items(tags);
}

}  // namespace
