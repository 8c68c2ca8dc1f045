#pragma once
// All text items of one file's tags, in the order they were read, with
// shortcuts to the values of the keys the sheet writer uses. A shortcut
// refers to the value of the latest item whose key matches, without regard
// to letter case; the set owns every item, the shortcuts only borrow.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/byte_source.hpp"

struct TagItem {
    std::string key;
    std::string value;
};

struct TagSet {
    std::vector<std::unique_ptr<TagItem>> items;
    uint32_t count = 0;
    const std::string* title = nullptr;
    const std::string* artist = nullptr;
    const std::string* album = nullptr;
    const std::string* comment = nullptr;
    const std::string* genre = nullptr;
    const std::string* year = nullptr;
    const std::string* track = nullptr;
};

// Adds the item `key` = `value`. `length` counts the value's bytes; 0 means
// `value` is a NUL-terminated text, and a negative count adds nothing.
// UTF-8 values are converted to the system's 8-bit character set; any value
// keeps only its text before the first NUL. Returns 0 (also when nothing was
// added) or -1, in which case the set is as it was.
int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length, bool is_utf8);

// Releases every item and leaves the set empty; does nothing without a set.
void free_tag_set(TagSet* tags);

// Empties `tags` and reads the APE tag, then the ID3v1 tag, at the file's
// end. Returns -1 when a tag is damaged, an item cannot be added or neither
// tag gives any item; items already added stay for the caller to release.
int read_all_tags(ByteSource& file, TagSet& tags);
