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
    int add(const char* key, const std::string& value, int32_t length)
    {
        return add_tag_item(tags, key, reinterpret_cast<const uint8_t*>(value.c_str()), length, fixture::no_8bit_set);
    }

    TextArena texts;
    TagSet tags{texts};
};

// Every value is kept in UTF-8: as it is where it is well-formed UTF-8,
// else read as 8-bit text (here Windows-1252), whatever tag it came from.
TEST_F(TagSetAdd, TakesTheValueAsItsLengthSays)
{
    struct Case {
        const char* name;
        std::string value;
        int32_t length;
        ItemList items;
    } cases[] = {
        {"zero length measures the text", "Song", 0, {{"Title", "Song"}}},
        {"length cuts the text", "Songbook", 4, {{"Title", "Song"}}},
        {"text stops at its first nul", "ab\0cd"s, 5, {{"Title", "ab"}}},
        {"utf-8 kept", "Caf\xC3\xA9", 0, {{"Title", "Caf\xC3\xA9"}}},
        {"8-bit text read as such", "Caf\xE9", 4, {{"Title", "Caf\xC3\xA9"}}},
        // Cut short by the count, a sequence leaves text that is not UTF-8.
        {"utf-8 cut by the count", "Caf\xC3\xA9", 4, {{"Title", "Caf\xC3\x83"}}},
        {"character beyond unicode", "\xF4\x90\x80\x80", 4,
         {{"Title", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"}}},
        {"overlong nul is no nul", "\xC0\x80x", 3, {{"Title", "\xC3\x80\xE2\x82\xACx"}}},
        {"leading nul gives empty value", "\0x"s, 2, {{"Title", ""}}},
        {"empty text adds nothing", "", 0, {}},
        {"negative length adds nothing", "Song", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        free_tag_set(tags);
        EXPECT_EQ(add("Title", c.value, c.length), 0);
        EXPECT_EQ(fixture::items_of(tags), c.items);
        fixture::expect_shortcuts_follow_items(tags);
    }
}

TEST_F(TagSetAdd, WellFormedUtf8IsKeptByteForByte)
{
    const std::string text = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD";
    EXPECT_EQ(add("Title", text, 0), 0);
    EXPECT_EQ(add("Album", text + "\xF0\x9F\x8E\xB5", static_cast<int32_t>(text.size()) + 4), 0);
    EXPECT_EQ(fixture::items_of(tags), (ItemList{{"Title", text}, {"Album", text + "\xF0\x9F\x8E\xB5"}}));
}

TEST_F(TagSetAdd, EachShortcutFollowsItsKeyInAnyCase)
{
    // Near misses take no shortcut: longer, shorter, and one byte apart from
    // 'e' in its top bit only.
    const char* keys[] = {"title", "ARTIST", "Album", "cOMMENT", "GENRE", "year", "Track",
                          "Composer", "Titles", "Yea", "Titl\xC5"};
    for (const char* key : keys)
        ASSERT_EQ(add(key, std::string("value of ") + key, 0), 0);
    EXPECT_EQ(tags.items.size(), 11u);
    EXPECT_EQ(text_of(tags.title), "value of title");
    EXPECT_EQ(text_of(tags.comment), "value of cOMMENT");
    EXPECT_EQ(text_of(tags.track), "value of Track");
    EXPECT_EQ(std::string_view(tags.items[0].key), "title");
    fixture::expect_shortcuts_follow_items(tags);

    // A later item of the same key takes the shortcut; the earlier one stays.
    ASSERT_EQ(add("TITLE", "Second", 0), 0);
    EXPECT_EQ(text_of(tags.title), "Second");
    EXPECT_EQ(std::string_view(tags.items[0].value), "value of title");
    fixture::expect_shortcuts_follow_items(tags);
}

// Values that once failed the file (a lone lead byte, a broken sequence)
// are 8-bit text like any other, and leave the items before them alone.
TEST_F(TagSetAdd, TextThatIsNotUtf8IsReadAsEightBitText)
{
    ASSERT_EQ(add("Title", "Song", 0), 0);
    ASSERT_EQ(add("Artist", "Ann", 0), 0);
    const struct Case {
        const char* key;
        std::string value;
        std::string text;
    } cases[] = {
        {"Title", "\xE9", "\xC3\xA9"},
        {"Artist", "\xE9t", "\xC3\xA9t"},
        {"Album", "\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},
        {"Track", "\x80\xFE\xFF", "\xE2\x82\xAC\xC3\xBE\xC3\xBF"},
    };
    ItemList expected = fixture::items_of(tags);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(add(c.key, c.value, static_cast<int32_t>(c.value.size())), 0);
        expected.emplace_back(c.key, c.text);
        EXPECT_EQ(fixture::items_of(tags), expected);
        fixture::expect_shortcuts_follow_items(tags);
    }
}

TEST_F(TagSetAdd, FreeLeavesAnEmptySet)
{
    ASSERT_EQ(add("Title", "Song", 0), 0);
    free_tag_set(tags);
    EXPECT_TRUE(tags.items.empty());
    EXPECT_EQ(tags.title, nullptr);
}

}  // namespace
