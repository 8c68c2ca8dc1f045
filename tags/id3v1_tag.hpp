#pragma once
// ID3v1 and ID3v1.1 tags: a fixed block of the file's last 128 bytes.
//   0   3  "TAG"
//   3  30  title          33 30  artist         63 30  album
//  93   4  year           97 30  comment (bytes 97 to 126)
// 125   1  zero when the tag is ID3v1.1 and byte 126 holds the track number
// 127   1  genre number (id3_genres.hpp)
// Fields are padded with NULs or spaces; trailing spaces are dropped. Texts
// are 8-bit text that names no character set, read by the rule of every tag
// (tags/utf8.hpp); a UTF-8 text that fills its field loses the character the
// field's end cut in two. In an ID3v1.1 tag the comment ends at the zero
// byte 125, so it holds at most 28 characters.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tags/byte_source.hpp"
#include "tags/tag_set.hpp"
#include "tags/utf8.hpp"

constexpr uint64_t kId3v1BlockSize = 128;

// Whether the file's last 128 bytes begin with "TAG"; `block` then views them.
bool has_id3v1_block(ByteSource& file, std::span<const uint8_t>& block);

// Adds the items of the block that has_id3v1_block found, `system_8bit`
// reading the system's own 8-bit set. Returns 0; throws std::bad_alloc when
// memory runs out.
int read_id3v1_tag(std::span<const uint8_t> block, EightBitDecoder system_8bit, TagSet& tags);

// Copies a fixed-width field into a NUL-terminated text without its trailing
// spaces; `destination` holds at least `width` + 1 bytes.
void copy_id3_text(char* destination, const unsigned char* source, size_t width);
