#include "tags/tag_set.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "tags/utf8.hpp"

namespace {

constexpr size_t kTypicalItemCount = 8;

// Whether two keys are the same but for ASCII letter case.
bool same_key(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

struct Shortcut {
    std::string_view name;
    const char* TagSet::*field;
};

// Checked in this order; at most one can match.
constexpr Shortcut kShortcuts[] = {
    {"Title", &TagSet::title}, {"Artist", &TagSet::artist}, {"Album", &TagSet::album},
    {"Genre", &TagSet::genre}, {"Year", &TagSet::year},     {"Track", &TagSet::track},
    {"Comment", &TagSet::comment},
};

// A value's text before its first NUL (every value keeps only that), and
// whether that text is plain ASCII, found in one pass. This and same_key
// above are plain loops: scanning eight bytes at a time and matching keys
// as packed words saved about 100 instructions an item (7 of 72 million at
// 10,000 files, callgrind), which no timing could tell apart on albums of
// 12 or 25 files, of 10,000, or a library of 1,000 albums
// (docs/performance.md).
struct ValueText {
    std::string_view text;
    bool ascii;
};

ValueText text_before_nul(const uint8_t* value, size_t length)
{
    size_t end = 0;
    uint8_t seen = 0;
    for (; end < length && value[end] != 0; ++end)
        seen |= value[end];
    return {{reinterpret_cast<const char*>(value), end}, seen < 0x80};
}

const char** shortcut_for(TagSet& tags, std::string_view key)
{
    for (const Shortcut& shortcut : kShortcuts)
        if (same_key(shortcut.name, key))
            return &(tags.*shortcut.field);
    return nullptr;
}

// Points every shortcut at the latest item of its key.
void point_shortcuts(TagSet& tags)
{
    for (const Shortcut& shortcut : kShortcuts)
        tags.*shortcut.field = nullptr;
    for (const TagItem& item : tags.items)
        if (const char** shortcut = shortcut_for(tags, item.key))
            *shortcut = item.value.c_str();
}

}  // namespace

int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length)
{
    if (length == 0)
        length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(value)));
    if (length < 1)
        return 0;
    const std::string_view key_text(key);
    const TagItem* before = tags.items.data();
    try {
        TagItem item;
        const ValueText plain = text_before_nul(value, static_cast<size_t>(length));
        if (plain.ascii)
            item.value = plain.text;  // the common case, the same by every rule
        else
            decode_tag_text(plain.text, item.value);
        item.key = key_text;
        // Files carry a handful of items; room for them at once spares the
        // array its first few moves.
        if (tags.items.capacity() == 0)
            tags.items.reserve(kTypicalItemCount);
        tags.items.push_back(std::move(item));
    } catch (...) {
        return -1;
    }
    if (tags.items.data() != before)
        point_shortcuts(tags);  // the texts moved with the array
    else if (const char** shortcut = shortcut_for(tags, key_text))
        *shortcut = tags.items.back().value.c_str();
    return 0;
}

const char* find_tag_value(const TagSet& tags, std::string_view key)
{
    for (auto item = tags.items.rbegin(); item != tags.items.rend(); ++item)
        if (same_key(item->key, key))
            return item->value.c_str();
    return nullptr;
}

void free_tag_set(TagSet& tags)
{
    tags = TagSet();
}
