#pragma once
// What tells a file of Musepack audio by its first bytes, whatever its
// name: a stream starts with "MPCK" (stream version 8) or "MP+" (version
// 7), after the ID3v2 tags that some taggers put at a file's start. Older
// streams (versions 4 to 6) have no mark of their own; they are known by
// their names alone.
#include "tags/byte_source.hpp"

// Whether the source's bytes begin a Musepack stream, as above.
bool starts_musepack_stream(ByteSource& source);
