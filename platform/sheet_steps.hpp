#pragma once
// The steps of finishing a sheet that differ by system; the shared sequence
// (platform/sheet_file.cpp) calls them. Internal to the platform layer.
#include <cstdio>

#include "platform/platform.hpp"

// Removes the file `path` names, if it can.
void remove_file(const char* path);

// Forces the stream's written bytes to the disk.
int sync_to_disk(std::FILE* stream);

// Gives the flushed sheet, still open, the temporary name it is moved from
// (a file that had none so far gets one now); its temp_path holds that name.
int name_sheet(SheetFile& sheet);

// Moves the closed temporary file onto the sheet's name, replacing it, and
// makes that lasting. The temporary name is cleared once it is gone: a -1
// after that means the new sheet is in place but may not survive a power
// cut.
int move_into_place(SheetFile& sheet);

// ---- Stopped runs -----------------------------------------------------------
// A run stopped from outside (Ctrl-C, a termination request, a closed
// terminal or console) removes the one temporary name set here before it
// ends, and nothing else. The name is set and cleared, and created or moved,
// only while a StopGuard holds stops back, so a stop never falls between a
// name's creation or move and its bookkeeping.

// Installs the handlers, once per process.
void watch_for_stops();

// The file a stop removes: `path` (kept alive by the caller until cleared),
// or none.
void remove_on_stop(const char* path);

void hold_stops();
void release_stops();

struct StopGuard {
    StopGuard() { hold_stops(); }
    ~StopGuard() { release_stops(); }
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;
};
