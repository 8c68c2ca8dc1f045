#pragma once
// An album as the sheet writer works on it: the folder that holds its
// files, where its messages go, and what was asked of its sheet.
#include <string_view>

#include "app/messages.hpp"
#include "platform/platform.hpp"

// How a sheet names its files, whether it must be UTF-8, whether it
// carries the extended lines; and whether it is only previewed (nothing
// is written), and whether "Done." and the preview's lines are left out.
struct SheetOptions {
    bool full_path = false;
    bool utf8 = false;
    bool extended = false;
    bool dry_run = false;
    bool quiet = false;
};

// Where an album is worked on: its directory, and where its messages go;
// and a listing of the directory made just before the scan, which the scan
// takes instead of listing it again (the walk's, which found the album):
// one round trip fewer on a share, with what a run inside the directory
// would have seen.
struct Album {
    const Folder& folder;
    const Messages& messages;
    const Listing* listing = nullptr;
    // The directory's full path, for the FILE lines of -f and the {folder}
    // of a pattern; empty for the current directory, whose path is then
    // looked up.
    std::string_view path = {};
    // Set once a sheet of the album was written (in a dry run: would be),
    // not left as it was; null: not told.
    bool* changed = nullptr;
};
