#pragma once
// A whole library in one run: the named sheets in the current directory and
// in every directory below it that holds Musepack files, each album handled
// exactly as a run inside it would handle it.
#include <string>
#include <vector>

#include "app/album.hpp"
#include "app/progress.hpp"
#include "app/naming/sheet_name.hpp"

// Writes the named sheets in every album folder below the current
// directory (app/walk/walk.hpp walks them), each as a run inside it would,
// its lines after its path ("Artist/Album: Done."); `report` asks for the
// progress line and the summary. 0, or -1 when an album or a folder
// failed, or no album was found.
int write_library_sheets(const std::vector<SheetName>& names, const SheetOptions& options, unsigned jobs,
                         const RunReport& report);
