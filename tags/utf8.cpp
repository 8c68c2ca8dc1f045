#include "tags/utf8.hpp"

namespace {

int leading_ones(uint8_t byte)
{
    int ones = 0;
    while (ones < 7 && (byte & (0x80u >> ones)) != 0)
        ++ones;
    return ones;
}

// Stores one character as one unit, or as a surrogate pair beyond the 16-bit
// range, so that a character set that has it (an emoji in UTF-8) keeps it.
// Beyond the last character of Unicode there is nothing to pair: "?".
// Returns the units stored; never more than the bytes the character took.
int store_character(uint32_t character, uint16_t* units)
{
    if (character <= 0xFFFFu) {
        units[0] = static_cast<uint16_t>(character);
        return 1;
    }
    if (character > 0x10FFFFu) {
        units[0] = 0x003Fu;
        return 1;
    }
    character -= 0x10000u;
    units[0] = static_cast<uint16_t>(0xD800u | character >> 10);
    units[1] = static_cast<uint16_t>(0xDC00u | (character & 0x3FFu));
    return 2;
}

}  // namespace

int decode_utf8(const uint8_t* bytes, uint16_t* units, int length)
{
    const bool bounded = length >= 0;
    long long left = length;
    int count = 0;
    while (!bounded || left > 0) {
        const uint8_t lead = *bytes++;
        --left;
        const int ones = leading_ones(lead);
        if (ones == 1 || ones == 7)
            continue;
        uint32_t character = ones == 0 ? lead : (lead & (0x7Fu >> ones));
        for (int follow = 1; follow < ones; ++follow) {
            if (bounded && left <= 0)
                return count;
            if ((*bytes & 0xC0u) != 0x80u)
                return count;
            character = (character << 6) | (*bytes++ & 0x3Fu);
            --left;
        }
        count += store_character(character, units + count);
        if (character == 0)
            return count;
    }
    return count;
}

uint32_t get_le32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
