#include "app/track_list.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <span>
#include <type_traits>

#include "app/messages.hpp"
#include "tags/file_tags.hpp"
#include "tags/musepack_stream.hpp"
#include "text/ascii.hpp"

namespace {

// Most tags fit in a file's last 4 KiB, so one read serves the APE footer,
// its items and the ID3v1 block; larger tags are read on demand.
constexpr size_t kTailSize = 4096;

long long read_from_input(void* context, uint64_t offset, uint8_t* out, size_t length)
{
    return read_input_at(*static_cast<InputFile*>(context), offset, out, length);
}

int load_tail(InputFile& file, std::span<uint8_t, kTailSize> storage, ByteSource& source)
{
    source.size = file.size;
    source.read_at = read_from_input;
    source.context = &file;
    const uint64_t length = std::min<uint64_t>(kTailSize, file.size);
    source.tail_offset = file.size - length;
    const long long got = read_input_at(file, source.tail_offset, storage.data(), length);
    if (got < 0)
        return -1;
    // A file that shrank since it was opened shows what is left of its end.
    source.tail = storage.first(static_cast<size_t>(got));
    return 0;
}

SearchResult find_track_files(const Listing& listing, std::vector<FoundEntry>& found)
{
    const SearchResult search = search_listing(listing, kTrackExtensions[0].data(), found);
    return search == SearchResult::none ? search_listing(listing, kTrackExtensions[1].data(), found) : search;
}

bool is_track_file(const FoundEntry& entry)
{
    return !entry.hidden && !entry.not_a_file;
}

// Prints `message`.
int fail_with(const Messages& messages, const char* message, TrackList& list)
{
    print_message(messages, "%s", message);
    free_track_list(list);
    return -1;
}

}  // namespace

int load_file_tags(const Album& album, const char* name, TagSet& tags, FileId& id, ReplayGain* gain)
{
    InputFile file;
    if (open_input_file(album.folder, name, file) != 0) {
        print_message(album.messages, "Failed to open '%s'\n", shown_name(name).c_str());
        return -1;
    }
    id = file.id;
    std::array<uint8_t, kTailSize> tail;
    ByteSource source;
    // Memory that runs out while the tags are read throws past the message
    // below: it is no fault of the file's.
    const int result = load_tail(file, tail, source) == 0 ? read_all_tags(source, decode_system_8bit, tags) : -1;
    if (result != 0)
        print_message(album.messages, "Failed to read tags from '%s'\n", shown_name(name).c_str());
    else if (gain != nullptr)
        read_replay_gain(source, tags, *gain);
    return result;
}

std::string_view sheet_file_name(const TrackEntry& entry, std::string_view directory, bool full_path,
                                 std::string& buffer)
{
    if (full_path && make_full_path(directory, entry.name, kPathLimit, buffer) == 0)
        return buffer;
    return entry.name;
}

int collect_tracks(TrackList& list, const Album& album, bool gain)
{
    free_track_list(list);
    const Messages& messages = album.messages;
    Listing own;
    if (album.listing == nullptr)
        list_folder(album.folder, own, list.texts, kTrackExtensions);
    const Listing& listing = album.listing != nullptr ? *album.listing : own;
    std::vector<FoundEntry> found;
    const SearchResult search = find_track_files(listing, found);
    if (search == SearchResult::none)
        return fail_with(messages, "No Musepack files.\n", list);
    // A listing that broke off would pass for a whole album if the files it
    // missed held the last track numbers; one that cannot be made at all
    // says nothing of what the directory holds.
    if (search == SearchResult::failed || search == SearchResult::unreadable) {
        // A listing the system could not make for want of memory is memory
        // that ran out, which says nothing of the directory either.
        if (listing.failure == Failure::memory)
            throw std::bad_alloc();
        return fail_with(messages, "Failed to read the directory.\n", list);
    }
    list.entries.reserve(found.size());
    for (const FoundEntry& entry : found) {
        if (!is_track_file(entry))
            continue;
        // Never throws: room was made for every entry found, and an entry
        // is made without allocating.
        static_assert(std::is_nothrow_constructible_v<TrackEntry, TextArena&>);
        TrackEntry& track = list.entries.emplace_back(list.texts);
        track.tags.keeps = list.keys;
        track.name = entry.name.data();
    }
    for (TrackEntry& track : list.entries) {
        if (load_file_tags(album, track.name, track.tags, track.id, gain ? &track.gain : nullptr) != 0) {
            free_track_list(list);
            return -1;
        }
    }
    return 0;
}

bool holds_track_files(const Listing& listing)
{
    std::vector<FoundEntry> found;
    const SearchResult search = find_track_files(listing, found);
    // The scan reports a listing that broke off, and one that the system
    // could not make for want of memory or handles (a walk tries it again).
    if (search == SearchResult::failed || (search == SearchResult::unreadable && listing.failure != Failure::other))
        return true;
    return std::any_of(found.begin(), found.end(), is_track_file);
}

bool has_track_extension(std::string_view name)
{
    return ends_with_any_ignoring_ascii_case(name, kTrackExtensions);
}

bool holds_musepack_stream(const Folder& folder, const char* name)
{
    InputFile file;
    if (open_input_file(folder, name, file) != 0)
        return last_failure() != Failure::other;
    ByteSource source;
    source.size = file.size;
    source.read_at = read_from_input;
    source.context = &file;
    return starts_musepack_stream(source);
}

void free_track_list(TrackList& list)
{
    list.entries.clear();
    list.entries.shrink_to_fit();
    list.texts.release();
}
