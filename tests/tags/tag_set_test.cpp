// Adding items to a tag set, and releasing it.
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
        {"8-bit text not decoded as utf-8", "Caf\xE9", 4, false, {{"Title", fixture::eight_bit("Caf\xE9")}}},
        {"cut utf-8 sequence dropped", "Caf\xE9", 4, true, {{"Title", "Caf"}}},
        {"character beyond unicode becomes ?", "\xF4\x90\x80\x80", 4, true, {{"Title", "?"}}},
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
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", text}, {"Album", text + "\xF0\x9F\x8E\xB5"}}));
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

}  // namespace
