#pragma once
// The Musepack files of the current directory, each with the tags read from
// its end, in the order the directory search lists them. The list keeps the
// names and every tag text of a scan in one arena of its own.
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"
#include "platform/text_arena.hpp"
#include "tags/tag_set.hpp"

struct TrackEntry {
    explicit TrackEntry(TextArena& texts) : tags(texts) {}

    TagSet tags;
    const char* name = nullptr;  // as the directory search reported it
    FileId id;                   // which file this is, whatever name it is reached by
};

struct TrackList {
    TextArena texts;
    std::vector<TrackEntry> entries;  // room for every file is made at once
    uint32_t count = 0;
};

// Fills `list` with every file matching "*.mpc" (or, when nothing matches
// that, "*.mp+"), hidden entries and directories passed over. Returns 0, or
// -1 after printing why, with the list released.
int collect_tracks(TrackList& list);

// Opens one file and reads its tags. Returns 0, or -1 after printing why.
// `id` receives the identity of the file that was opened.
int load_file_tags(const char* path, TagSet& tags, FileId& id);

// Releases every entry and the texts; leaves the list empty.
void free_track_list(TrackList& list);
