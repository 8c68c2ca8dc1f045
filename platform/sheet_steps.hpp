#pragma once
// The steps of finishing a sheet that differ by system; the shared sequence
// (platform/sheet_file.cpp) calls them. Internal to the platform layer.
#include <cstdio>

#include "platform/platform.hpp"

// Forces the stream's written bytes to the disk.
int sync_to_disk(std::FILE* stream);

// Moves the closed temporary file onto the sheet's name, replacing it.
int move_into_place(const SheetFile& sheet);
