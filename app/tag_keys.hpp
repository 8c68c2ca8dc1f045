#pragma once
// The tag keys that velumir reads, and so the only ones a scan keeps (a
// tag costs memory for what the sheet can use, not for all it holds).
#include "tags/tag_set.hpp"

// The filter of a scan's tag sets: the keys every sheet reads, and with
// `extended` (--extended, or a --pattern, whose fields are what the
// extended lines tell) those of the extended lines too.
KeyFilter keys_read(bool extended);
