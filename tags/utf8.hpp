#pragma once
// UTF-8 decoding of APE 2.0 values into 16-bit units, with the forgiving
// rules the tags have always been read by: stray continuation bytes and the
// bytes 0xFE/0xFF are passed over, a sequence cut short or broken ends the
// text, and overlong forms and surrogate values go through unchecked.
// Characters beyond the 16-bit range become a surrogate pair (two units, as
// UTF-16 writes them); beyond U+10FFFF, where no pair reaches, "?".
#include <cstdint>

// Decodes `bytes` into `units`, which must hold one unit per input byte
// (or, for a negative `length`, enough for the text up to its NUL). A
// negative `length` sets no end: decoding then stops only at a decoded NUL or
// a broken sequence. Returns the number of units stored, a final NUL included.
int decode_utf8(const uint8_t* bytes, uint16_t* units, int length);

uint32_t get_le32(const uint8_t* bytes);
