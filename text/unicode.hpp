#pragma once
// UTF-8 as the tag and platform layers need it, the same on every system:
// 16-bit units (UTF-16, as Windows names files) to UTF-8 and back, the
// strict test of whether 8-bit text is UTF-8 at all, and names made fit for
// a message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A character beyond the 16-bit range comes as a high surrogate followed by a
// low one, and is converted (or replaced) as one character.
inline bool starts_surrogate_pair(const uint16_t* units, size_t i, size_t count)
{
    return i + 1 < count && units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 &&
           units[i + 1] <= 0xDFFF;
}

enum class LoneSurrogates {
    replace,  // "?": a sheet must hold valid UTF-8
    keep,     // in the three-byte form, so that a file name found with one
              // still names that file when it is turned back into units
};

// Appends the `count` units as UTF-8, stopping at a NUL unit.
void append_utf8(const uint16_t* units, size_t count, LoneSurrogates lone, std::string& out);

// The number of bytes of the UTF-8 sequence that `lead` starts: 1 for
// ASCII, 2 to 4 for the lead byte of a longer one, and 0 where no
// well-formed sequence starts with it (a continuation byte, 0xC0, 0xC1,
// 0xF5 and above).
constexpr size_t utf8_sequence_length(uint8_t lead)
{
    return lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// Whether `bytes` is well-formed UTF-8 as Unicode defines it: no overlong
// form, no surrogate, nothing beyond U+10FFFF, no sequence cut short.
bool is_well_formed_utf8(std::string_view bytes);

// The character whose UTF-8 sequence starts at bytes[i], moving `i` past
// it; -1, with `i` unmoved, where no well-formed sequence starts there.
int32_t next_utf8_character(std::string_view bytes, size_t& i);

// Decodes UTF-8, and lone surrogates in the three-byte form, into units.
// Returns false, with `units` unfinished, at anything else.
bool utf8_to_units(std::string_view bytes, std::vector<uint16_t>& units);

// Makes each control character of `text` (below 0x20, and 0x7F) a "?", so
// that a name holding a line break cannot split or forge a message. No byte
// of a character in UTF-8, or in the 8-bit and double-byte sets the systems
// use, is such a byte, so the rest of the text is untouched.
void mask_control_characters(std::string& text);
