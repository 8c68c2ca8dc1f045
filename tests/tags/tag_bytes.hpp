#pragma once
// Byte fixtures for the tag tests and the fuzz targets: APE tags and ID3v1
// blocks built field by field, with every field a damaged tag gets wrong open
// to override, and a file whose end alone is cached, the rest served (and
// counted) on demand. Free of any test framework.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "tags/byte_source.hpp"
#include "tags/tag_set.hpp"

namespace fixture {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline void put_le32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

struct ApeItem {
    std::string key = {};
    std::string value = {};
    uint32_t flags = 0;
    std::optional<uint32_t> size = {};  // the value size the item claims, when it lies
    bool key_ends = true;          // false: the key runs on without its NUL
};

struct ApeTag {
    std::vector<ApeItem> items = {};
    uint32_t version = 2000;
    std::optional<uint32_t> size = {};   // the tag size the footer claims
    std::optional<uint32_t> count = {};  // the item count the footer claims
    std::string after_items = {};        // raw bytes between the last item and the footer
    bool header = false;                 // a 32-byte header before the items, as taggers write
};

inline Bytes ape_item(const ApeItem& item)
{
    Bytes out;
    put_le32(out, item.size.value_or(static_cast<uint32_t>(item.value.size())));
    put_le32(out, item.flags);
    out.insert(out.end(), item.key.begin(), item.key.end());
    if (item.key_ends)
        out.push_back(0);
    out.insert(out.end(), item.value.begin(), item.value.end());
    return out;
}

// The header or footer of `tag`, whose items take `region` bytes.
inline Bytes ape_block(const ApeTag& tag, uint32_t region, bool is_header)
{
    constexpr uint32_t kHasHeader = 1u << 31;
    constexpr uint32_t kIsHeader = 1u << 29;
    Bytes out = bytes_of("APETAGEX");
    put_le32(out, tag.version);
    put_le32(out, tag.size.value_or(region + 32));
    put_le32(out, tag.count.value_or(static_cast<uint32_t>(tag.items.size())));
    put_le32(out, (tag.header ? kHasHeader : 0) | (is_header ? kIsHeader : 0));
    out.resize(out.size() + 8, 0);
    return out;
}

// The items and the 32-byte footer (after a header, if asked for), as they
// end a file.
inline Bytes ape_tag(const ApeTag& tag)
{
    Bytes items;
    for (const ApeItem& item : tag.items) {
        const Bytes bytes = ape_item(item);
        items.insert(items.end(), bytes.begin(), bytes.end());
    }
    items.insert(items.end(), tag.after_items.begin(), tag.after_items.end());
    const auto region = static_cast<uint32_t>(items.size());
    return join({tag.header ? ape_block(tag, region, true) : Bytes(), items, ape_block(tag, region, false)});
}

struct Id3v1 {
    std::string title = {}, artist = {}, album = {}, year = {}, comment = {};  // cut to the field's width
    std::optional<uint8_t> track = {};  // ID3v1.1: byte 125 = 0, byte 126 = track
    uint8_t genre = 255;
};

inline Bytes id3v1_block(const Id3v1& tag)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "TAG", 3);
    const auto put = [&](const std::string& text, size_t offset, size_t width) {
        std::memcpy(out.data() + offset, text.data(), std::min(text.size(), width));
    };
    put(tag.title, 3, 30);
    put(tag.artist, 33, 30);
    put(tag.album, 63, 30);
    put(tag.year, 93, 4);
    put(tag.comment, 97, 30);
    if (tag.track) {
        out[125] = 0;
        out[126] = *tag.track;
    }
    out[127] = tag.genre;
    return out;
}

// A file kept in memory of which only the last `tail_length` bytes are
// cached in the source; every other range goes through `read`, which counts
// the bytes it serves and fails on demand.
struct StoredFile {
    Bytes bytes;
    size_t bytes_read = 0;
    bool failing = false;

    static long long read(void* context, uint64_t offset, uint8_t* out, size_t length)
    {
        auto& file = *static_cast<StoredFile*>(context);
        if (file.failing || offset > file.bytes.size())
            return -1;
        const size_t count = std::min<size_t>(length, file.bytes.size() - offset);
        std::memcpy(out, file.bytes.data() + offset, count);
        file.bytes_read += count;
        return static_cast<long long>(count);
    }

    ByteSource source(size_t tail_length)
    {
        ByteSource source;
        source.size = bytes.size();
        source.tail_offset = bytes.size() - tail_length;
        source.tail = std::span<const uint8_t>(bytes).last(tail_length);
        source.read_at = &StoredFile::read;
        source.context = this;
        return source;
    }
};

using ItemList = std::vector<std::pair<std::string, std::string>>;

inline ItemList items_of(const TagSet& tags)
{
    ItemList out;
    for (const auto& item : tags.items)
        out.emplace_back(item.key, item.value);
    return out;
}

// Every shortcut must borrow the value of the latest item whose key matches
// its own without regard to ASCII case, and none may point anywhere else.
// Returns the key of the first shortcut that breaks this, or "" when all hold.
inline std::string misplaced_shortcut(const TagSet& tags)
{
    const auto same_key = [](std::string_view a, const char* b) {
        if (a.size() != std::strlen(b))
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
            if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    };
    const std::pair<const char*, const char* TagSet::*> shortcuts[] = {
        {"Title", &TagSet::title}, {"Artist", &TagSet::artist}, {"Album", &TagSet::album},
        {"Comment", &TagSet::comment}, {"Genre", &TagSet::genre}, {"Year", &TagSet::year},
        {"Track", &TagSet::track},
    };
    for (const auto& [key, field] : shortcuts) {
        const char* expected = nullptr;
        for (const auto& item : tags.items)
            if (same_key(item.key, key))
                expected = item.value;
        if (tags.*field != expected)
            return key;
    }
    return "";
}

// Makes 8-bit text that is not UTF-8 read as Windows-1252, so that the
// tests can name the UTF-8 it becomes: on POSIX a UTF-8 locale, whose users
// have no 8-bit set of their own; on Windows the ANSI code page decides,
// and the answer says whether it is 1252 (or UTF-8, which leaves 8-bit text
// to the same rule).
inline bool use_windows_1252_for_8bit_text()
{
#ifdef _WIN32
    return GetACP() == 1252 || GetACP() == 65001;
#else
    setenv("LC_ALL", "C.UTF-8", 1);
    set_up_locale();
    return true;
#endif
}

}  // namespace fixture
