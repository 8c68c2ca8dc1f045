#pragma once
// Writing one CUE sheet for the album in the current directory.

// Scans the directory, checks the track numbers and writes the sheet `name`
// (as typed; relative to the current directory), with absolute FILE paths
// when `full_path` is set. Returns 0, or -1 after printing why; on -1 the
// sheet's name is left as it was before the call.
int write_cue_sheet(const char* name, bool full_path);
