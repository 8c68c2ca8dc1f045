#include "tags/tag_set.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "tags/utf8.hpp"

namespace {

constexpr size_t kTypicalItemCount = 8;

// A value's text before its first NUL (every value keeps only that), and
// whether that text is plain ASCII. Values run to dozens of bytes, so both
// are looked for eight bytes at a time.
struct ValueText {
    std::string_view text;
    bool ascii;
};

ValueText text_before_nul(const uint8_t* value, int32_t length)
{
    constexpr uint64_t kLowBits = 0x0101010101010101ull;
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    const size_t size = static_cast<size_t>(length);
    uint64_t seen = 0;
    size_t i = 0;
    for (uint64_t word; i + 8 <= size; i += 8) {
        std::memcpy(&word, value + i, 8);
        if (((word - kLowBits) & ~word & kHighBits) != 0)
            break;  // a NUL among these eight
        seen |= word;
    }
    for (; i < size && value[i] != 0; ++i)
        seen |= value[i];
    return {{reinterpret_cast<const char*>(value), i}, (seen & kHighBits) == 0};
}

// The keys with shortcuts are letters only, at most eight of them, so a key
// matches one exactly when its bytes with bit 0x20 set (which lowers ASCII
// capitals and changes no other byte into a lower-case letter) equal the
// lower-case name, compared eight bytes at once. Keys hold no NUL, so the
// padding also tells a shorter key from a longer one.
struct Shortcut {
    uint64_t folded_name;  // the name in lower case, padded with NULs
    const char* TagSet::*field;
};

constexpr uint64_t folded(std::string_view name)
{
    uint64_t word = 0;
    for (size_t i = 0; i < name.size(); ++i)
        word |= static_cast<uint64_t>(static_cast<unsigned char>(name[i]) | 0x20u) << (8 * i);
    return word;
}

constexpr Shortcut shortcut(std::string_view name, const char* TagSet::*field)
{
    return {folded(name), field};
}

// Checked in this order; at most one can match.
constexpr Shortcut kShortcuts[] = {
    shortcut("Title", &TagSet::title), shortcut("Artist", &TagSet::artist), shortcut("Album", &TagSet::album),
    shortcut("Genre", &TagSet::genre), shortcut("Year", &TagSet::year),     shortcut("Track", &TagSet::track),
    shortcut("Comment", &TagSet::comment),
};

const char** shortcut_for(TagSet& tags, std::string_view key)
{
    if (key.size() > sizeof(uint64_t))
        return nullptr;
    const uint64_t word = folded(key);
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.folded_name == word)
            return &(tags.*shortcut.field);
    return nullptr;
}

}  // namespace

int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length)
{
    if (length == 0)
        length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(value)));
    if (length < 1)
        return 0;
    TextArena& texts = *tags.items.get_allocator().arena;
    const std::string_view key_text(key);
    try {
        TagItem item{};
        const ValueText plain = text_before_nul(value, length);
        if (plain.ascii) {
            // The common case, the same by every rule.
            item.value = texts.copy(plain.text);
        } else {
            std::string decoded;
            decode_tag_text(plain.text, decoded);
            item.value = texts.keep(std::move(decoded));
        }
        item.key = texts.copy(key_text);
        // Files carry a handful of items; growing one slot at a time would
        // leave a trail of outgrown arrays in the arena.
        if (tags.items.capacity() == 0)
            tags.items.reserve(kTypicalItemCount);
        tags.items.push_back(item);
    } catch (...) {
        return -1;
    }
    if (const char** shortcut = shortcut_for(tags, key_text))
        *shortcut = tags.items.back().value;
    ++tags.count;
    return 0;
}

const char* find_tag_value(const TagSet& tags, std::string_view key)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (auto item = tags.items.rbegin(); item != tags.items.rend(); ++item) {
        const std::string_view name(item->key);
        if (name.size() == key.size() &&
            std::equal(name.begin(), name.end(), key.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return item->value;
    }
    return nullptr;
}

void free_tag_set(TagSet* tags)
{
    if (tags != nullptr)
        *tags = TagSet(*tags->items.get_allocator().arena);
}
