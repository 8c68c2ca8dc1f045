#pragma once
// The Musepack files of an album's folder, each with the tags read from
// its end, in the order the directory search lists them. The list keeps the
// names and every tag text of a scan in one arena of its own.
#include <string>
#include <string_view>
#include <vector>

#include "app/album.hpp"
#include "platform/platform.hpp"
#include "tags/replay_gain.hpp"
#include "tags/tag_set.hpp"
#include "text/text_arena.hpp"

// What a scan looks for: "*.mpc", or, when nothing matches that, "*.mp+".
inline constexpr std::string_view kTrackExtensions[] = {".mpc", ".mp+"};

struct TrackEntry {
    explicit TrackEntry(TextArena& texts) noexcept : tags(texts) {}

    TagSet tags;
    const char* name = nullptr;  // as the directory search reported it
    FileId id;                   // which file this is, whatever name it is reached by
    ReplayGain gain;             // read for an extended sheet alone
};

struct TrackList {
    TextArena texts;
    KeyFilter keys = nullptr;  // the keys each file's tags keep (app/tag_keys.hpp); null: all
    std::vector<TrackEntry> entries;  // room for every file is made at once
};

// Fills `list` with every file of the album's directory matching "*.mpc"
// (or, when nothing matches that, "*.mp+"), hidden entries and directories
// passed over, and reads their tags, and with `gain` their ReplayGain.
// Returns 0, or -1 after printing why, with the list released; throws
// std::bad_alloc when memory runs out.
int collect_tracks(TrackList& list, const Album& album, bool gain);

// Whether a listing holds files that collect_tracks would take (or broke
// off, or was not made for want of the system's resources, which a scan
// would report).
bool holds_track_files(const Listing& listing);

// Whether a scan takes a file of this name for a track by its extension:
// ".mpc" or ".mp+", in any letter case.
bool has_track_extension(std::string_view name);

// Whether the file `name` in `folder` begins a Musepack stream, whatever
// its name (tags/musepack_stream.hpp); false where it cannot be read, but
// for want of memory or handles: then it may be one (a walk tries again).
bool holds_musepack_stream(const Folder& folder, const char* name);

// The name a FILE line gives the entry: its full path in `folder` when
// asked for and when it can be made (in `buffer`), else the name as listed.
std::string_view sheet_file_name(const TrackEntry& entry, std::string_view directory, bool full_path,
                                 std::string& buffer);

// Opens the file `name` of the album and reads its tags, and where `gain`
// is given its ReplayGain (tags/file_tags.hpp) while the file is open.
// Returns 0, or -1 after printing why; throws std::bad_alloc when memory
// runs out. `id` receives the identity of the file that was opened.
int load_file_tags(const Album& album, const char* name, TagSet& tags, FileId& id, ReplayGain* gain);

// Releases every entry and the texts; leaves the list empty.
void free_track_list(TrackList& list);
