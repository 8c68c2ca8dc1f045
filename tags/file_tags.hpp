#pragma once
// A file's tags as taggers leave them at its end: which tags are there, and
// in which order they are read into one set.
//
// An APE footer as the last 32 bytes ends the file's tags. No ID3v1 block is
// looked for then: the two would overlap, and the "TAG" of an APE header's
// "APETAGEX" can sit exactly 128 bytes from the end (a tag of 131 bytes with
// its header), as can an upper-case "TAG" inside a text item.
//
// Otherwise an ID3v1 block may end the file, with an APE tag right before it:
// that is where the APE tag belongs when a file has both, and where taggers
// write it. The block is read first and the APE tag after it, so that the
// APE values, which are neither cut to 30 bytes nor held to Latin-1, take
// every shortcut they have a value for; the block fills in the rest.
#include "tags/byte_source.hpp"
#include "tags/replay_gain.hpp"
#include "tags/tag_set.hpp"
#include "tags/utf8.hpp"

// Empties `tags` (as free_tag_set does) and reads the file's tags,
// `system_8bit` reading the system's own 8-bit set. Returns -1
// when a tag is damaged or no tag gives any item (one passed over by the
// set's filter counts); throws std::bad_alloc when
// memory runs out, which says nothing of the tags. Items already added stay
// for the caller to release.
int read_all_tags(ByteSource& file, EightBitDecoder system_8bit, TagSet& tags);

// The file's ReplayGain: from its REPLAYGAIN_ items where `tags` (read
// from it) hold any, else from its stream's header, which is read only then.
void read_replay_gain(ByteSource& file, const TagSet& tags, ReplayGain& gain);
