#include "tags/tag_set.hpp"

#include <cstring>
#include <string_view>

#include "platform/platform.hpp"
#include "tags/ape_tag.hpp"
#include "tags/id3v1_tag.hpp"
#include "tags/utf8.hpp"

namespace {

constexpr size_t kTypicalItemCount = 8;

// Keys are compared by ASCII letter case only, whatever the user's locale.
bool ascii_equal_ignoring_case(const char* a, const char* b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a != '\0' && lower(*a) == lower(*b); ++a, ++b) {
    }
    return lower(*a) == lower(*b);
}

bool is_ascii(std::string_view text)
{
    // Eight bytes at a time: values run to dozens of bytes per item.
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & kHighBits) != 0)
            return false;
    }
    for (; i < text.size(); ++i)
        if ((text[i] & 0x80) != 0)
            return false;
    return true;
}

// Every value keeps only its text before the first NUL.
std::string_view text_before_nul(const uint8_t* value, int32_t length)
{
    const void* nul = std::memchr(value, 0, static_cast<size_t>(length));
    const size_t size = nul ? static_cast<const uint8_t*>(nul) - value : static_cast<size_t>(length);
    return {reinterpret_cast<const char*>(value), size};
}

// UTF-8 bytes to 8-bit text in the system's character set, up to the first
// NUL. Fails when the bytes decode to nothing or the conversion yields nothing.
int convert_utf8_value(const uint8_t* value, int32_t length, std::string& text)
{
    // Plain ASCII, the common case, reads the same in every character set.
    const std::string_view plain = text_before_nul(value, length);
    if (is_ascii(plain)) {
        text.assign(plain);
        return 0;
    }
    std::vector<uint16_t> units(static_cast<size_t>(length) + 1);
    const int decoded = decode_utf8(value, units.data(), length);
    if (decoded < 1)
        return -1;
    units[static_cast<size_t>(decoded)] = 0;
    return convert_to_code_page(units.data(), static_cast<size_t>(decoded) + 1, text);
}

const std::string** shortcut_for(TagSet& tags, const char* key)
{
    struct Shortcut {
        const char* key;
        const std::string* TagSet::*field;
    };
    static constexpr Shortcut kShortcuts[] = {
        {"Title", &TagSet::title}, {"Artist", &TagSet::artist}, {"Album", &TagSet::album},
        {"Genre", &TagSet::genre}, {"Year", &TagSet::year},     {"Track", &TagSet::track},
        {"Comment", &TagSet::comment},
    };
    for (const Shortcut& shortcut : kShortcuts)
        if (ascii_equal_ignoring_case(key, shortcut.key))
            return &(tags.*shortcut.field);
    return nullptr;
}

}  // namespace

int add_tag_item(TagSet& tags, const char* key, const uint8_t* value, int32_t length, bool is_utf8)
{
    if (length == 0)
        length = static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(value)));
    if (length < 1)
        return 0;
    try {
        auto item = std::make_unique<TagItem>();
        item->key = key;
        if (is_utf8) {
            if (convert_utf8_value(value, length, item->value) != 0)
                return -1;
        } else {
            item->value.assign(text_before_nul(value, length));
        }
        // Files carry a handful of items; growing one slot at a time would
        // cost an allocation for nearly every one.
        if (tags.items.capacity() == 0)
            tags.items.reserve(kTypicalItemCount);
        tags.items.push_back(std::move(item));
    } catch (...) {
        return -1;
    }
    if (const std::string** shortcut = shortcut_for(tags, key))
        *shortcut = &tags.items.back()->value;
    ++tags.count;
    return 0;
}

void free_tag_set(TagSet* tags)
{
    if (tags != nullptr)
        *tags = TagSet{};
}

int read_all_tags(ByteSource& file, TagSet& tags)
{
    tags = TagSet{};
    const int ape = read_ape_tag(file, tags);
    const int id3 = read_id3v1_tag(file, tags);
    if (ape != 0 || id3 != 0)
        return -1;
    return tags.count == 0 ? -1 : 0;
}
