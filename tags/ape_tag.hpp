#pragma once
// APE tags, versions 1.0 and 2.0, as they end a file.
//
// The footer (ape_footer.hpp) ends the tag, the items fill the tag size less
// 32 bytes directly before it. Each item is
//   0  4  value size
//   4  4  item flags; bit 1 set marks binary and reserved items, which are
//         passed over unread (cover art can run to megabytes)
//   8  .. key, a text ending in NUL
//   .. value size bytes of value
// Values of both versions are read by one rule (tags/utf8.hpp): APE 2.0
// values are UTF-8 but for those old taggers wrote in their code page, and
// APE 1.0 values are 8-bit text that names no character set. Items with an
// empty key or value are passed over; no flag other than bit 1 is looked at.
// A value keeps only its text before its first NUL, and is read no further
// than that NUL. Into a set with a filter (tags/tag_set.hpp) only the last
// item of each key it keeps is read: the values of the others are passed
// over unread, as binary items are.
//
// The tag ends a file, or comes right before an ID3v1 block that ends it
// (file_tags.hpp decides where to look). Quirks of real tags: the item count
// may promise more items than the region holds. APE items may lie about their size: an item whose
// header, key or value would reach past the item region ends the walk, and
// the items read before it are kept - the tag is not counted as damaged,
// just as a count that runs out early is not.
#include "tags/byte_source.hpp"
#include "tags/tag_set.hpp"
#include "tags/utf8.hpp"

// Whether the 32 bytes before `end` are an APE footer (begin with
// "APETAGEX"), sound or damaged.
bool has_ape_footer(ByteSource& file, uint64_t end);

// Reads the APE tag whose footer ends at byte `end` of the file,
// `system_8bit` reading the system's own 8-bit set. Returns 0 when no footer
// ends there or the tag was read, -1 when it is damaged or cannot be read;
// throws std::bad_alloc when memory runs out.
int read_ape_tag(ByteSource& file, uint64_t end, EightBitDecoder system_8bit, TagSet& tags);
