#pragma once
// Tag text as velumir keeps it: UTF-8, whatever the tag held. APE 2.0
// values are UTF-8 by their format; ID3v1 fields and APE 1.0 values are
// 8-bit text that names no character set. Both are read by one rule, since
// old taggers also wrote their code page into APE 2.0 items: text that is
// well-formed UTF-8 is UTF-8, as newer taggers write it; any other text is
// in the system's own 8-bit set where it has one (a POSIX locale of 8-bit
// characters, a Windows ANSI code page other than UTF-8), else in the ID3v1
// convention, Latin-1, read as Windows-1252 as web browsers read text
// labelled Latin-1. So no text is cut short and none fails to be read.
//
// Which 8-bit set the system has is the caller's to say: the readers are
// handed a decoder for it, so that what they make of a tag depends on
// their arguments alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes `bytes` decoded from the system's own 8-bit set into `out` as
// UTF-8 and returns true, or returns false, `out` untouched, where the
// system has no such set.
using EightBitDecoder = bool (*)(std::string_view bytes, std::string& out);

// `bytes` (a value's text, up to its first NUL) as UTF-8, by the rule above,
// with `system_8bit` for the system's own set.
void decode_tag_text(std::string_view bytes, EightBitDecoder system_8bit, std::string& out);

// Windows-1252 to UTF-8: Latin-1 with the curly quotes, dashes, euro sign
// and the rest of 1252 in 0x80-0x9F; the five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the control characters Latin-1 has.
void append_windows_1252(std::string_view bytes, std::string& out);

// The length of a fixed-width field's text once the character the field's
// end cut in two is dropped: a UTF-8 title that fills an ID3v1 field often
// ends in the first bytes of a character. That is taken for UTF-8 only when
// the rest is well-formed UTF-8 with a character beyond ASCII of its own, so
// that Latin-1 text whose one accented letter ends the field ("...caf\xE9")
// keeps it. Otherwise the whole length.
size_t length_without_cut_character(std::string_view field);
