#pragma once
// All text items of one file's tags, in the order they were read, with
// shortcuts to the values of the keys the sheet writer uses. A shortcut
// refers to the value of the latest item whose key matches, without regard
// to letter case; the shortcuts only borrow. Items and their texts are kept
// in the arena the set is made with, and live as long as it does: a scan
// makes one arena for all its files. Values are kept as they were tagged,
// in UTF-8 (tags/utf8.hpp), so that two values are equal exactly when their
// texts are; what a sheet makes of them is the writer's concern.
//
// A set may keep only the keys its reader uses (a filter): an item of any
// other key is counted and passed over, its value never read, and a key
// repeated takes the place of its earlier item, so that a tag costs memory
// for what its reader can use, not for all it holds.
#include <cstdint>
#include <string_view>
#include <vector>

#include "tags/utf8.hpp"
#include "text/text_arena.hpp"

struct TagItem {
    const char* key;    // NUL-terminated, in the arena
    const char* value;  // NUL-terminated, in the arena
};

// Whether a set keeps the items of `key`.
using KeyFilter = bool (*)(std::string_view key);

struct TagSet {
    explicit TagSet(TextArena& texts, KeyFilter keeps = nullptr) noexcept
        : items(ArenaAllocator<TagItem>(texts)), keeps(keeps)
    {
    }

    std::vector<TagItem, ArenaAllocator<TagItem>> items;
    const char* title = nullptr;
    const char* artist = nullptr;
    const char* album = nullptr;
    const char* comment = nullptr;
    const char* genre = nullptr;
    const char* year = nullptr;
    const char* track = nullptr;
    KeyFilter keeps;         // null: every item, as tagged
    size_t passed_over = 0;  // text items of keys not kept
};

// Whether the set keeps items of `key`; one it does not keep is counted as
// passed over.
bool takes_key(TagSet& tags, std::string_view key);

// Adds the item `key` = `value` (a set with a filter: replaces the item of
// the same key in place, and passes over a key it does not keep). `length` counts the value's bytes; 0 means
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

// Leaves the set empty, with the filter it has. What its items took stays in the arena until the
// arena goes.
void free_tag_set(TagSet& tags);
