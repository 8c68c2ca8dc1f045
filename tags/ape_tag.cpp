#include "tags/ape_tag.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tags/ape_footer.hpp"
#include "text/ascii.hpp"

namespace {

constexpr uint64_t kItemHeaderSize = 8;
// Keys are short; look for the NUL this far ahead first.
constexpr uint64_t kKeyProbe = 256;
constexpr uint64_t kEmptyItemSize = 9;
// The most read at once for bytes that may not be kept: a run of empty
// items, or a value whose text may end at its first byte.
constexpr uint64_t kReadStep = uint64_t{1} << 20;

enum class Step { next, empty, stop, fail };

// Finds the key at `offset`; it must end with a NUL before `end`.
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

// Points `value` at the value of `size` bytes at `offset`, up to its first
// NUL (included: it ends the text for every decoder) or its end. Only that
// text is kept, so the bytes after the NUL are never read, and the value is
// read in steps: one that claims a gigabyte of zeros costs one step. A value
// within one step is served by the source as it stands; a longer one is
// gathered into `kept`.
int read_value(ByteSource& file, uint64_t offset, uint32_t size, std::vector<uint8_t>& kept,
               std::span<const uint8_t>& value)
{
    for (uint64_t done = 0; done < size;) {
        std::span<const uint8_t> bytes;
        if (source_bytes(file, offset + done, static_cast<size_t>(std::min(kReadStep, size - done)), bytes) != 0)
            return -1;
        const auto* nul = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
        const size_t length = nul != nullptr ? static_cast<size_t>(nul - bytes.data()) + 1 : bytes.size();
        if (done == 0 && (nul != nullptr || length == size)) {
            value = bytes.first(length);
            return 0;
        }
        kept.insert(kept.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        done += length;
        if (nul != nullptr)
            break;
    }
    value = kept;
    return 0;
}

// A text item's key and where its value lies.
struct TextItem {
    std::string key;
    uint64_t offset = 0;
    uint32_t size = 0;  // 0: the item holds no text to read
};

// Finds the item at `position` and moves past it; `item` receives it
// where it holds text.
Step find_item(ByteSource& file, uint64_t items_end, uint64_t& position, TextItem& item)
{
    std::span<const uint8_t> header;
    item.size = 0;
    if (items_end - position < kItemHeaderSize)
        return Step::stop;
    if (source_bytes(file, position, kItemHeaderSize, header) != 0)
        return Step::fail;
    const uint32_t value_size = get_le32(header.data());
    const uint32_t flags = get_le32(header.data() + 4);
    if (const Step step = read_key(file, position + kItemHeaderSize, items_end, item.key); step != Step::next)
        return step;
    item.offset = position + kItemHeaderSize + item.key.size() + 1;
    if (value_size > items_end - item.offset)
        return Step::stop;
    position = item.offset + value_size;
    if (item.key.empty() && value_size == 0 && flags == 0)
        return Step::empty;
    // A size beyond the signed 32-bit count is no text anyone could add.
    if (!item.key.empty() && value_size != 0 && (flags & 2u) == 0 && value_size <= INT32_MAX)
        item.size = value_size;
    return Step::next;
}

Step add_item(ByteSource& file, const TextItem& item, EightBitDecoder system_8bit, TagSet& tags)
{
    std::vector<uint8_t> kept;
    std::span<const uint8_t> value;
    if (read_value(file, item.offset, item.size, kept, value) != 0)
        return Step::fail;
    const int result = add_tag_item(tags, item.key.c_str(), value.data(), static_cast<int32_t>(value.size()), system_8bit);
    return result == 0 ? Step::next : Step::fail;
}

// A set that keeps every item reads each as it comes. One with a filter
// reads none on the way: it notes the last item of each key it keeps
// (`latest`, as many as it keeps keys), and reads those once the walk is
// done, so that no value of a key it passes over, nor one that a later
// item replaces, is ever read.
Step take_item(ByteSource& file, TextItem& item, EightBitDecoder system_8bit, TagSet& tags,
               std::vector<TextItem>& latest)
{
    if (item.size == 0 || !takes_key(tags, item.key))
        return Step::next;
    if (tags.keeps == nullptr)
        return add_item(file, item, system_8bit, tags);
    auto same = std::find_if(latest.begin(), latest.end(),
                             [&](const TextItem& noted) { return equal_ignoring_ascii_case(noted.key, item.key); });
    if (same == latest.end())
        latest.push_back(std::move(item));
    else
        *same = std::move(item);
    return Step::next;
}

// The items `latest` noted, read in the tag's order.
int add_latest(ByteSource& file, std::vector<TextItem>& latest, EightBitDecoder system_8bit, TagSet& tags)
{
    std::sort(latest.begin(), latest.end(), [](const TextItem& a, const TextItem& b) { return a.offset < b.offset; });
    for (const TextItem& item : latest)
        if (add_item(file, item, system_8bit, tags) != Step::next)
            return -1;
    return 0;
}

// An empty item is nine zero bytes: no value size, no flags, an empty key.
// Padded or sparse tags hold millions of them in a row; after one, the rest
// of the run is passed over at once rather than item by item. The run is
// looked for in the bytes the source already holds, and only past them is
// more fetched, so that short runs between other items read nothing twice.
Step skip_empty_items(ByteSource& file, uint64_t items_end, uint64_t& position, uint32_t& left)
{
    std::span<const uint8_t> bytes;
    while (left > 0 && items_end - position >= kEmptyItemSize) {
        const auto most = static_cast<size_t>(std::min(kReadStep, items_end - position));
        if (source_bytes_ahead(file, position, kEmptyItemSize, most, bytes) != 0)
            return Step::fail;
        const size_t zeros = static_cast<size_t>(
            std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; }) - bytes.begin());
        const uint64_t items = std::min<uint64_t>(zeros / kEmptyItemSize, left);
        position += items * kEmptyItemSize;
        left -= static_cast<uint32_t>(items);
        if (zeros < bytes.size() || items == 0)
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

int read_ape_tag(ByteSource& file, uint64_t end, EightBitDecoder system_8bit, TagSet& tags)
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
    // The items end where the footer begins.
    const uint64_t items_end = end - kApeFooterSize;
    uint64_t position = end - footer.tag_size;
    std::vector<TextItem> latest;
    TextItem item;
    for (uint32_t left = footer.item_count; left > 0 && position < items_end;) {
        Step step = find_item(file, items_end, position, item);
        --left;
        if (step == Step::next)
            step = take_item(file, item, system_8bit, tags, latest);
        else if (step == Step::empty)
            step = skip_empty_items(file, items_end, position, left);
        if (step == Step::fail)
            return -1;
        if (step == Step::stop)
            break;
    }
    return add_latest(file, latest, system_8bit, tags);
}
