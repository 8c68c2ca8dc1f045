#pragma once
// A whole library in one run: the named sheets in the current directory and
// in every directory below it that holds Musepack files, each album handled
// exactly as a run inside it would handle it.
#include <vector>

#include "app/track_list.hpp"

// Walks the tree below the current directory in a fixed, sorted order,
// depth first, entering neither hidden directories nor links to
// directories. Each message of an album is put after its path relative to
// the start ("Artist/Album: Done."). Returns 0 when every album got its
// sheets, -1 when any failed, a directory could not be listed, or no album
// was found. The current directory is the start again on return.
int write_library_sheets(const std::vector<const char*>& names, const SheetOptions& options);
