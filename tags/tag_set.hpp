#pragma once
// All text items of one file's tags, in the order they were read, with
// shortcuts to the values of the keys the sheet writer uses. A shortcut
// refers to the value of the latest item whose key matches, without regard
// to letter case; the shortcuts only borrow, and stay valid while the set
// lives, however many items it takes. Values are kept as they were tagged,
// in UTF-8 (tags/utf8.hpp), so that two values are equal exactly when their
// texts are; what a sheet makes of them is the writer's concern.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TagItem {
    std::string key;
    std::string value;
};

struct TagSet {
    TagSet() = default;
    // The shortcuts point into the items' own texts, so a copy would borrow
    // from the original; a move keeps the items where they are.
    TagSet(const TagSet&) = delete;
    TagSet& operator=(const TagSet&) = delete;
    TagSet(TagSet&&) = default;
    TagSet& operator=(TagSet&&) = default;

    std::vector<TagItem> items;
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
// one rule of every tag (decode_tag_text). Returns 0 (also when nothing was
// added) or -1 when memory runs out, in which case the set is as it was.
int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length);

// The value of the latest item whose key is `key` without regard to ASCII
// letter case, or null.
const char* find_tag_value(const TagSet& tags, std::string_view key);

// Leaves the set empty and releases what its items took.
void free_tag_set(TagSet& tags);
