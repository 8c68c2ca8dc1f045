#pragma once
// All text items of one file's tags, in the order they were read, with
// shortcuts to the values of the keys the sheet writer uses. A shortcut
// refers to the value of the latest item whose key matches, without regard
// to letter case; the shortcuts only borrow. Items and their texts are kept
// in the arena the set is made with, and live as long as it does: a scan
// makes one arena for all its files. Values are kept in the character set of
// the sheet they are read for.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/text_arena.hpp"

struct TagItem {
    const char* key;    // NUL-terminated, in the arena
    const char* value;  // NUL-terminated, in the arena
};

struct TagSet {
    explicit TagSet(TextArena& texts, SheetCharset charset = SheetCharset::system)
        : items(ArenaAllocator<TagItem>(texts)), charset(charset)
    {
    }

    std::vector<TagItem, ArenaAllocator<TagItem>> items;
    uint32_t count = 0;
    const char* title = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;
    const char* comment = nullptr;
    const char* genre = nullptr;
    const char* year = nullptr;
    const char* track = nullptr;
    SheetCharset charset;  // what the values are converted to
};

// Adds the item `key` = `value`. `length` counts the value's bytes; 0 means
// `value` is a NUL-terminated text, and a negative count adds nothing.
// Values are converted to the set's character set: UTF-8 values as UTF-8,
// others as 8-bit text of no stated set (see convert_8bit_text); any value
// keeps only its text before the first NUL. Returns 0 (also when nothing was
// added) or -1, in which case the set is as it was.
int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length, bool is_utf8);

// The value of the latest item whose key is `key` without regard to ASCII
// letter case, or null.
const char* find_tag_value(const TagSet& tags, std::string_view key);

// Leaves the set empty, its items given back to the arena, its character
// set kept; does nothing without a set.
void free_tag_set(TagSet* tags);
