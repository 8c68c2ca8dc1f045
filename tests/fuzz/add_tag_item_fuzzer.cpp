// Fuzzes add_tag_item with arbitrary keys, values and counts, in a UTF-8
// locale and in Latin-1. No text fails: each call adds one item (none for
// an empty value or a negative count), its value well-formed UTF-8 (the
// same bytes where the value's text was UTF-8 already), and every shortcut
// follows the latest item of its key.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/platform.hpp"
#include "tags/tag_bytes.hpp"
#include "tags/tag_set.hpp"
#include "text/unicode.hpp"

namespace {

struct Snapshot {
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<const char*> shortcuts;
};

Snapshot snapshot_of(const TagSet& tags)
{
    Snapshot snapshot;
    for (const auto& item : tags.items)
        snapshot.items.emplace_back(item.key, item.value);
    snapshot.shortcuts = {tags.title, tags.artist, tags.album, tags.comment, tags.genre, tags.year, tags.track};
    return snapshot;
}

bool operator==(const Snapshot& a, const Snapshot& b)
{
    return a.items == b.items && a.shortcuts == b.shortcuts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    use_built_locales();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TextArena texts;
    FuzzInput input{data, size};
    // Each input reads its 8-bit text by one locale's rule or the other's.
    setenv("LC_ALL", input.byte() % 2 == 0 ? "C.UTF-8" : "en_US.ISO-8859-1", 1);
    set_up_locale();
    TagSet tags(texts);
    // Several items per input, so that shortcuts are replaced and kept.
    while (!input.empty()) {
        const uint8_t mode = input.byte();
        const std::string key = input.text();
        std::vector<uint8_t> value = input.chunk();
        int32_t length = static_cast<int32_t>(value.size());
        value.push_back(0);  // a count of 0 makes the value a measured text
        if ((mode & 6) == 2)
            length = 0;
        else if ((mode & 6) == 4)
            length = -static_cast<int32_t>(value.size()) - 1;
        const Snapshot before = snapshot_of(tags);
        fuzz_check(add_tag_item(tags, key.c_str(), value.data(), length, decode_system_8bit) == 0);
        if (length < 0) {
            fuzz_check(snapshot_of(tags) == before);
            continue;
        }
        // Only a measured text that is empty adds nothing.
        const bool adds = length > 0 || value[0] != 0;
        fuzz_check(tags.items.size() == before.items.size() + (adds ? 1 : 0));
        fuzz_check(fixture::misplaced_shortcut(tags).empty());
        if (!adds)
            continue;
        const TagItem& added = tags.items.back();
        fuzz_check(std::string_view(added.key) == key.c_str());
        fuzz_check(is_well_formed_utf8(added.value));
        // Values that are UTF-8 already are kept up to their first NUL,
        // byte for byte.
        const size_t measured =
            length > 0 ? static_cast<size_t>(length) : std::strlen(reinterpret_cast<const char*>(value.data()));
        const std::string_view given(reinterpret_cast<const char*>(value.data()), measured);
        const std::string_view text = given.substr(0, given.find('\0'));
        if (is_well_formed_utf8(text))
            fuzz_check(std::string_view(added.value) == text);
    }
    return 0;
}
