#pragma once
// The name of a sheet: as given, or, with --pattern, made for each album
// from its tags.
#include <string>

#include "app/naming/name_pattern.hpp"
#include "app/track_list.hpp"

struct SheetName {
    const char* text;                      // as given
    const NamePattern* pattern = nullptr;  // with --pattern, `text` read as one
};

// The name the pattern gives the album's sheet, a plain file name in its
// directory (app/naming/plain_name.hpp). Returns 0, or -1 after printing which
// field the album has no value for.
int name_sheet(const SheetName& sheet, const TrackList& list, const Album& album, std::string& name);
