/*
 * Checks the 32 footer bytes of an APE tag in order: the preamble, then the version, then that the
 * size covers the footer; the item count is taken unchecked.
 */
#include "tags/ape_footer.hpp"

#include <cstring>

uint32_t get_le32(const uint8_t* bytes)
{
    // The bytes E8 03 00 00 give 0x3E8, version 1000.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

FooterResult parse_ape_footer(std::span<const uint8_t> bytes, ApeFooter& footer)
{
    if (bytes.size() != kApeFooterSize || std::memcmp(bytes.data(), "APETAGEX", 8) != 0)
        return FooterResult::absent;
    footer.version = get_le32(bytes.data() + 8);
    footer.tag_size = get_le32(bytes.data() + 12);
    footer.item_count = get_le32(bytes.data() + 16);
    if (footer.version != 1000 && footer.version != 2000)
        return FooterResult::damaged;
    if (footer.tag_size < kApeFooterSize)
        return FooterResult::damaged;
    return FooterResult::valid;
}
