#include "app/cue_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/track_list.hpp"
#include "app/track_order.hpp"
#include "platform/platform.hpp"

namespace {

constexpr size_t kFullPathLimit = 4096;

bool has_text(const std::string* text)
{
    return text != nullptr && !text->empty();
}

bool holds_file(const TrackList& list, const FileId& id)
{
    for (const auto& entry : list.entries)
        if (same_file(entry->id, id))
            return true;
    return false;
}

// Writes `before`, the text and `after`. Values go in as the tags hold them,
// quotes included, but a line break in a tag or file name would start a line
// of its own making (a FILE line pointing anywhere), so CR and LF become spaces.
void write_line(std::FILE* out, const char* before, const std::string& text, const char* after)
{
    std::fputs(before, out);
    for (size_t start = 0; start < text.size();) {
        const size_t stop = std::min(text.find_first_of("\r\n", start), text.size());
        std::fwrite(text.data() + start, 1, stop - start, out);
        if (stop < text.size())
            std::fputc(' ', out);
        start = stop + 1;
    }
    std::fputs(after, out);
}

void write_track(std::FILE* out, const TrackEntry& entry, unsigned number, bool full_path)
{
    std::string full;
    const bool absolute = full_path && make_full_path(entry.name, kFullPathLimit, full) == 0;
    write_line(out, "FILE \"", absolute ? full : entry.name, "\" WAVE\n");
    std::fprintf(out, "  TRACK %02u AUDIO\n", number);
    if (has_text(entry.tags.title))
        write_line(out, "    TITLE \"", *entry.tags.title, "\"\n");
    if (has_text(entry.tags.artist))
        write_line(out, "    PERFORMER \"", *entry.tags.artist, "\"\n");
    std::fputs("    INDEX 01 00:00:00\n", out);
}

// Everything between a successful scan and the last line of the sheet.
int write_album(std::FILE* out, const char* name, const TrackList& list, const FileId& existing, bool full_path)
{
    if (holds_file(list, existing)) {
        std::printf("Not overwriting track file '%s'\n", name);
        return -1;
    }
    if (list.count == 0) {
        std::printf("No files?\n");
        return -1;
    }
    const std::string* performer = album_performer(list);
    const std::string* title = list.entries.front()->tags.album;
    std::vector<const TrackEntry*> order;
    switch (order_tracks(list, order)) {
    case TrackOrder::invalid_or_missing:
        std::printf("Invalid or missing track numbers.\n");
        return -1;
    case TrackOrder::gap:
        std::printf("Invalid track numbers.\n");
        return -1;
    case TrackOrder::ok:
        break;
    }
    if (has_text(performer))
        write_line(out, "PERFORMER \"", *performer, "\"\n");
    if (has_text(title))
        write_line(out, "TITLE \"", *title, "\"\n");
    for (size_t i = 0; i < order.size(); ++i)
        write_track(out, *order[i], static_cast<unsigned>(i + 1), full_path);
    return 0;
}

}  // namespace

int write_cue_sheet(const char* name, bool full_path)
{
    SheetFile sheet;
    if (begin_sheet(name, sheet) != 0) {
        std::printf("Failed to create '%s'\n", name);
        return -1;
    }
    TrackList list;
    if (collect_tracks(list) != 0)
        return -1;
    int result = -1;
    try {
        result = write_album(sheet.stream, name, list, sheet.existing, full_path);
    } catch (...) {
        std::printf("Memory allocation failed.\n");
    }
    free_track_list(list);
    if (result != 0)
        return -1;
    if (commit_sheet(sheet) != 0) {
        std::printf("Failed to write '%s'\n", name);
        return -1;
    }
    std::printf("Done.\n");
    return 0;
}
