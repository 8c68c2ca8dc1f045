/*
 * Converts 16-bit units to UTF-8 and back and checks UTF-8, and every decoder goes through
 * next_character. Its flag lets utf8_to_units accept the three-byte surrogates that append_utf8
 * writes for lone surrogates under LoneSurrogates::keep, so such units come back unchanged.
 * put_utf8 is the one encoder.
 */
#include "text/unicode.hpp"

namespace {

bool is_surrogate(uint32_t character)
{
    return character >= 0xD800 && character <= 0xDFFF;
}

// U+00E9 is below 0x800, so it takes two bytes: 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9. A surrogate
// takes the three-byte branch.
void put_utf8(uint32_t character, std::string& out)
{
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | character >> 6);
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | character >> 12);
        out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | character >> 18);
        out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

// Reads one character at bytes[i] and moves `i` past it; -1 when no
// well-formed sequence (or, with `surrogates`, three-byte surrogate) starts
// there.
int32_t next_character(std::string_view bytes, size_t& i, bool surrogates)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
    const uint8_t lead = byte(i);
    const size_t length = utf8_sequence_length(lead);
    if (length == 1) {
        ++i;
        return lead;
    }
    // The least character each length may hold: anything less is overlong.
    constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length is checked before any continuation byte is read, so a sequence cut short reads
    // nothing past the end.
    if (length == 0 || bytes.size() - i < length)
        return -1;
    // For E2 82 AC: 0xE2 & 0x0F = 2, (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    uint32_t character = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return -1;
        character = character << 6 | (byte(i + k) & 0x3Fu);
    }
    // E0 9F BF gives 0x7FF, under the three-byte least of 0x800, and F4 90 80 80 gives 0x110000.
    // Both fail with `i` unmoved.
    if (character < kLeast[length] || character > 0x10FFFF || (is_surrogate(character) && !surrogates))
        return -1;
    i += length;
    return static_cast<int32_t>(character);
}

}  // namespace

void append_utf8(const uint16_t* units, size_t count, LoneSurrogates lone, std::string& out)
{
    for (size_t i = 0; i < count && units[i] != 0; ++i) {
        if (starts_surrogate_pair(units, i, count)) {
            // For D83D DE00: (0x3D<<10) + 0x200 + 0x10000 = 0x1F600, and the low unit is then
            // skipped.
            put_utf8(0x10000u + ((units[i] - 0xD800u) << 10) + (units[i + 1] - 0xDC00u), out);
            ++i;
        } else if (is_surrogate(units[i]) && lone == LoneSurrogates::replace) {
            out += '?';
        } else {
            put_utf8(units[i], out);
        }
    }
}

bool is_well_formed_utf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
        if (next_character(bytes, i, false) < 0)
            return false;
    return true;
}

int32_t next_utf8_character(std::string_view bytes, size_t& i)
{
    return next_character(bytes, i, false);
}

bool utf8_to_units(std::string_view bytes, std::vector<uint16_t>& units)
{
    units.clear();
    for (size_t i = 0; i < bytes.size();) {
        const int32_t character = next_character(bytes, i, true);
        if (character < 0)
            return false;
        if (character >= 0x10000) {
            // The reverse: 0x1F600 - 0x10000 = 0xF600, which splits into 0xD800 + 0x3D and 0xDC00
            // + 0x200.
            units.push_back(static_cast<uint16_t>(0xD800 + ((character - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((character - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(character));
        }
    }
    return true;
}

void mask_control_characters(std::string& text)
{
    // Compared as unsigned, so bytes from 0x80 up stay as they are even where char is signed.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
}
