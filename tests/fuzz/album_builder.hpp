#pragma once
// Builds an album directory from fuzz input: a handful of entries with names
// that may or may not match the scan's patterns, hidden ones, directories,
// and files whose ends are raw bytes, APE tags or ID3v1 blocks, so that the
// track checks see both good albums and every kind of broken one.
#include <string>

#include "fuzz_support.hpp"

struct FuzzAlbum {
    std::string sheet_name;
    bool sheet_exists = false;   // an older sheet was there before the run
    bool sheet_is_track = false; // the sheet's name is one of the files
    bool full_path = false;
    bool utf8 = false;           // --utf8
    bool extended = false;       // --extended
    unsigned locale = 0;         // which of the fuzzer's locales the run takes
    size_t collectable = 0;      // files the scan must collect
    // Every file collected has sound tags that number the files 1 to n,
    // whatever bytes their texts hold: the sheet must be written (unless
    // its name is a track's).
    bool numbered = false;
};

// Builds the album in the current directory.
FuzzAlbum build_album(FuzzInput& input);

// Removes everything in `directory` (made when missing).
void clear_directory(const std::string& directory);
