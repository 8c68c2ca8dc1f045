#pragma once
#include "tags/tag_set.hpp"

// Track texts are read leniently, as taggers write them: leading white
// space and a sign are accepted, digits are read up to the first non-digit, and a
// text without leading digits is 0. So "7", "07" and "7/12" are all 7.
// Values beyond the int range saturate instead of overflowing.
int track_value(const char* text);

// The track number a file's tags give: the Track value read as above, or 0
// without one.
int track_number(const TagSet& tags);
