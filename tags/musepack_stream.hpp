#pragma once
// What tells a file of Musepack audio by its first bytes, whatever its
// name: a stream starts with "MPCK" (stream version 8) or "MP+" (version
// 7), after the ID3v2 tags that some taggers put at a file's start. Older
// streams (versions 4 to 6) have no mark of their own; they are known by
// their names alone.
#include "tags/byte_source.hpp"
#include "tags/replay_gain.hpp"

// Whether the source's bytes begin a Musepack stream, as above.
bool starts_musepack_stream(ByteSource& source);

// Reads the ReplayGain of the stream's header (tags/musepack_header.hpp):
// one bounded read at the stream's start. Returns -1, `gain` empty, where
// there is no such header.
int read_stream_replay_gain(ByteSource& source, ReplayGain& gain);
