#include "tags/tag_set.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "tags/utf8.hpp"
#include "text/ascii.hpp"

namespace {

constexpr size_t kTypicalItemCount = 8;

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
// whether that text is plain ASCII, found in one pass. This and the match
// of keys are plain loops: the faster forms measured against them gave no
// time a user could tell apart (docs/performance.md).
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
        if (equal_ignoring_ascii_case(shortcut.name, key))
            return &(tags.*shortcut.field);
    return nullptr;
}

// The item of a set with a filter whose key is `key` (one at most), or
// null.
TagItem* item_of_key(TagSet& tags, std::string_view key)
{
    for (TagItem& item : tags.items)
        if (equal_ignoring_ascii_case(item.key, key))
            return &item;
    return nullptr;
}

}  // namespace

bool takes_key(TagSet& tags, std::string_view key)
{
    if (tags.keeps == nullptr || tags.keeps(key))
        return true;
    ++tags.passed_over;
    return false;
}

int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length, EightBitDecoder system_8bit)
{
    if (length == 0)
        length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(value)));
    if (length < 1 || !takes_key(tags, key))
        return 0;
    TextArena& texts = *tags.items.get_allocator().arena;
    const std::string_view key_text(key);
    TagItem item{};
    const ValueText plain = text_before_nul(value, static_cast<size_t>(length));
    if (plain.ascii) {
        // The common case, the same by every rule.
        item.value = texts.copy(plain.text);
    } else {
        std::string decoded;
        decode_tag_text(plain.text, system_8bit, decoded);
        item.value = texts.keep(std::move(decoded));
    }
    item.key = texts.copy(key_text);
    if (TagItem* same = tags.keeps != nullptr ? item_of_key(tags, key_text) : nullptr) {
        *same = item;
    } else {
        // Files carry a handful of items; growing one slot at a time would
        // leave a trail of outgrown arrays in the arena.
        if (tags.items.capacity() == 0)
            tags.items.reserve(kTypicalItemCount);
        tags.items.push_back(item);
    }
    if (const char** shortcut = shortcut_for(tags, key_text))
        *shortcut = item.value;
    return 0;
}

const char* find_tag_value(const TagSet& tags, std::string_view key)
{
    for (auto item = tags.items.rbegin(); item != tags.items.rend(); ++item)
        if (equal_ignoring_ascii_case(item->key, key))
            return item->value;
    return nullptr;
}

void free_tag_set(TagSet& tags)
{
    tags = TagSet(*tags.items.get_allocator().arena, tags.keeps);
}
