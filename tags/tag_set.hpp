#pragma once
// All text items of one file's tags, in the order they were read, with
// shortcuts to the values of the keys the sheet writer uses. A shortcut
// refers to the value of the latest item whose key matches, without regard
// to letter case; the shortcuts only borrow. Items and their texts are kept
// in the arena the set is made with, and live as long as it does: a scan
// makes one arena for all its files. Values are kept as they were tagged,
// in UTF-8 (tags/utf8.hpp), so that two values are equal exactly when their
// texts are; what a sheet makes of them is the writer's concern.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tags/utf8.hpp"
#include "text/text_arena.hpp"

struct TagItem {
    const char* key;    // NUL-terminated, in the arena
    const char* value;  // NUL-terminated, in the arena
};

struct TagSet {
    explicit TagSet(TextArena& texts) noexcept : items(ArenaAllocator<TagItem>(texts)) {}

    std::vector<TagItem, ArenaAllocator<TagItem>> items;
    const char* title = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;
    const char* comment = nullptr;
    const char* genre = nullptr;
    const char* year = nullptr;
    const char* track = nullptr;
};

// Adds the item `key` = `value`. `length` counts the value's bytes; 0 means
// `value` is a NUL-terminated text, and a negative count adds nothing. A
// value keeps only its text before the first NUL, decoded into UTF-8 by the
// one rule of every tag (decode_tag_text), `system_8bit` reading the
// system's own 8-bit set. Returns 0, also when nothing was added; throws
// std::bad_alloc when memory runs out, the set's items then as they were:
// running out of memory says nothing of the tag.
int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length, EightBitDecoder system_8bit);

// The value of the latest item whose key is `key` without regard to ASCII
// letter case, or null.
const char* find_tag_value(const TagSet& tags, std::string_view key);

// Leaves the set empty. What its items took stays in the arena until the
// arena goes.
void free_tag_set(TagSet& tags);
