#pragma once
// A whole library in one run: the named sheets in the current directory and
// in every directory below it that holds Musepack files, each album handled
// exactly as a run inside it would handle it.
#include <string>
#include <vector>

#include "app/album.hpp"
#include "app/progress.hpp"
#include "app/sheet_name.hpp"

// Walks the tree below the current directory, depth first, each directory
// before the ones inside it and those sorted by name, entering neither
// hidden directories nor links to directories. `jobs` threads list the
// directories and write the albums' sheets, so that many requests are in
// flight at once (a network share answers each after a round trip); the
// messages come out in the walk's order all the same, an album's lines as
// soon as its work is done and every line before them is printed, each
// after its album's path relative to the start ("Artist/Album: Done."). An
// album or listing that failed for want of memory or handles is tried
// again alone before its failure stands. Nothing changes the current
// directory. `report` asks for a progress line and a summary on standard
// error. Returns 0 when every album got its sheets, -1 when any failed, a
// directory could not be listed, or no album was found.
int write_library_sheets(const std::vector<SheetName>& names, const SheetOptions& options, unsigned jobs,
                         const RunReport& report);
