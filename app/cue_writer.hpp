#pragma once
// Writing one CUE sheet for an album.
#include "app/album.hpp"
#include "app/naming/sheet_name.hpp"

// Scans the album's directory, checks the track numbers and writes the sheet
// `name` (as typed, or made by its pattern; relative to the album's
// directory), with absolute FILE
// paths when `options.full_path` is set, in UTF-8 when `options.utf8` is.
// A name that already holds exactly the sheet is left as it is. Returns 0
// once the sheet is on disk, or -1 after printing why; on -1 the sheet's
// name is left as it was before the call, but for one case: when only
// syncing its directory after the move failed, the new sheet is in place
// and may not survive a power cut.
int write_cue_sheet(const Album& album, const SheetName& name, const SheetOptions& options);
