#include "tags/ape_tag.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "tags/ape_footer.hpp"
#include "tags/utf8.hpp"

namespace {

constexpr uint64_t kItemHeaderSize = 8;
// Keys are short; look for the NUL this far ahead first.
constexpr uint64_t kKeyProbe = 256;
constexpr uint64_t kEmptyItemSize = 9;
constexpr uint64_t kEmptyRunChunk = uint64_t{1} << 20;

enum class Step { next, empty, stop, fail };

struct Region {
    uint64_t end;
};

// Finds the key at `offset`; it must end with a NUL inside the region.
Step read_key(ByteSource& file, uint64_t offset, uint64_t end, std::string& key)
{
    for (uint64_t probe = kKeyProbe;; probe *= 2) {
        const uint64_t length = std::min(probe, end - offset);
        std::span<const uint8_t> bytes;
        if (source_bytes(file, offset, static_cast<size_t>(length), bytes) != 0)
            return Step::fail;
        if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
            key.assign(reinterpret_cast<const char*>(bytes.data()), static_cast<const uint8_t*>(nul) - bytes.data());
            return Step::next;
        }
        if (length == end - offset)
            return Step::stop;
    }
}

// Reads the item at `position` and moves past it.
Step read_item(ByteSource& file, const Region& region, uint64_t& position, TagSet& tags)
{
    std::span<const uint8_t> header;
    if (region.end - position < kItemHeaderSize)
        return Step::stop;
    if (source_bytes(file, position, kItemHeaderSize, header) != 0)
        return Step::fail;
    const uint32_t value_size = get_le32(header.data());
    const uint32_t flags = get_le32(header.data() + 4);
    std::string key;
    if (const Step step = read_key(file, position + kItemHeaderSize, region.end, key); step != Step::next)
        return step;
    const uint64_t value_offset = position + kItemHeaderSize + key.size() + 1;
    if (value_size > region.end - value_offset)
        return Step::stop;
    position = value_offset + value_size;
    if (key.empty() && value_size == 0 && flags == 0)
        return Step::empty;
    // A size beyond the signed 32-bit count is no text anyone could add.
    if (key.empty() || value_size == 0 || (flags & 2u) != 0 || value_size > INT32_MAX)
        return Step::next;
    std::span<const uint8_t> value;
    if (source_bytes(file, value_offset, value_size, value) != 0)
        return Step::fail;
    const int result = add_tag_item(tags, key.c_str(), value.data(), static_cast<int32_t>(value_size));
    return result == 0 ? Step::next : Step::fail;
}

// An empty item is nine zero bytes: no value size, no flags, an empty key.
// Padded or sparse tags hold millions of them in a row; after one, the rest
// of the run is passed over at once rather than item by item.
Step skip_empty_items(ByteSource& file, const Region& region, uint64_t& position, uint32_t& left)
{
    static constexpr uint8_t kEmptyItem[kEmptyItemSize] = {};
    std::span<const uint8_t> bytes;
    if (region.end - position < kEmptyItemSize)
        return Step::next;
    if (source_bytes(file, position, kEmptyItemSize, bytes) != 0)
        return Step::fail;
    if (std::memcmp(bytes.data(), kEmptyItem, kEmptyItemSize) != 0)
        return Step::next;
    while (left > 0 && region.end - position >= kEmptyItemSize) {
        const uint64_t length = std::min(kEmptyRunChunk, region.end - position);
        if (source_bytes(file, position, static_cast<size_t>(length), bytes) != 0)
            return Step::fail;
        const size_t zeros = static_cast<size_t>(
            std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }) - bytes.begin());
        const uint64_t items = std::min<uint64_t>(zeros / kEmptyItemSize, left);
        position += items * kEmptyItemSize;
        left -= static_cast<uint32_t>(items);
        if (zeros < length || items == 0)
            break;
    }
    return Step::next;
}

}  // namespace

bool has_ape_footer(ByteSource& file, uint64_t end)
{
    std::span<const uint8_t> bytes;
    ApeFooter footer;
    return end >= kApeFooterSize && end <= file.size &&
           source_bytes(file, end - kApeFooterSize, kApeFooterSize, bytes) == 0 &&
           parse_ape_footer(bytes, footer) != FooterResult::absent;
}

int read_ape_tag(ByteSource& file, uint64_t end, TagSet& tags)
{
    std::span<const uint8_t> bytes;
    if (end < kApeFooterSize || end > file.size)
        return 0;
    if (source_bytes(file, end - kApeFooterSize, kApeFooterSize, bytes) != 0)
        return -1;
    ApeFooter footer;
    const FooterResult found = parse_ape_footer(bytes, footer);
    if (found != FooterResult::valid)
        return found == FooterResult::absent ? 0 : -1;
    if (footer.tag_size > end)
        return -1;
    const Region region{end - kApeFooterSize};
    uint64_t position = end - footer.tag_size;
    for (uint32_t left = footer.item_count; left > 0 && position < region.end;) {
        Step step = read_item(file, region, position, tags);
        --left;
        if (step == Step::empty)
            step = skip_empty_items(file, region, position, left);
        if (step == Step::fail)
            return -1;
        if (step == Step::stop)
            break;
    }
    return 0;
}
