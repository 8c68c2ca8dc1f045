#include "app/cue_writer.hpp"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/track_list.hpp"
#include "app/track_order.hpp"
#include "platform/platform.hpp"

namespace {

bool has_text(const char* text)
{
    return text != nullptr && *text != '\0';
}

bool holds_file(const TrackList& list, const FileId& id)
{
    for (const TrackEntry& entry : list.entries)
        if (same_file(entry.id, id))
            return true;
    return false;
}

enum class Text { file_name, value };

// Appends `before`, the text and `after`. Texts go in as the tags and the
// directory hold them, with two exceptions. A line break would start a line of
// its own making (a FILE line pointing anywhere), so CR and LF become spaces.
// A sheet has no escape for a double quote: one inside a value makes players
// reject the whole sheet or cut the value short, so in a title or performer
// it becomes an apostrophe. A file name keeps it, as it must name the file.
void append_line(std::string& out, const char* before, std::string_view text, const char* after, Text kind)
{
    out += before;
    const size_t start = out.size();
    out += text;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
        else if (out[i] == '"' && kind == Text::value)
            out[i] = '\'';
    }
    out += after;
}

// Blocks gather in `block` and go out in large writes.
constexpr size_t kWriteSize = 64 * 1024;

// Scratch text reused from track to track.
struct Buffers {
    std::string block;
    std::string full;
    std::string name;
};

void flush(std::FILE* out, std::string& block)
{
    std::fwrite(block.data(), 1, block.size(), out);
    block.clear();
}

// At least two digits, as "%02u" writes them.
void append_track_number(std::string& out, unsigned number)
{
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    if (end - digits < 2)
        out += '0';
    out.append(digits, static_cast<size_t>(end - digits));
}

void write_track(std::FILE* out, const TrackList& list, const TrackEntry& entry, unsigned number, bool full_path,
                 Buffers& buffers)
{
    std::string& block = buffers.block;
    buffers.name = name_in_charset(sheet_file_name(entry, full_path, buffers.full), list.charset);
    append_line(block, "FILE \"", buffers.name, "\" WAVE\n", Text::file_name);
    block += "  TRACK ";
    append_track_number(block, number);
    block += " AUDIO\n";
    if (has_text(entry.tags.title))
        append_line(block, "    TITLE \"", entry.tags.title, "\"\n", Text::value);
    if (has_text(entry.tags.artist))
        append_line(block, "    PERFORMER \"", entry.tags.artist, "\"\n", Text::value);
    block += "    INDEX 01 00:00:00\n";
    if (block.size() >= kWriteSize)
        flush(out, block);
}

// Everything between a successful scan and the last line of the sheet.
int write_album(std::FILE* out, const char* name, const TrackList& list, const FileId& existing, bool full_path)
{
    if (holds_file(list, existing)) {
        std::printf("Not overwriting track file '%s'\n", shown_name(name).c_str());
        return -1;
    }
    if (list.count == 0) {
        std::printf("No files?\n");
        return -1;
    }
    const char* performer = album_performer(list);
    const char* title = list.entries.front().tags.album;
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
    Buffers buffers;
    std::string& block = buffers.block;
    if (has_text(performer))
        append_line(block, "PERFORMER \"", performer, "\"\n", Text::value);
    if (has_text(title))
        append_line(block, "TITLE \"", title, "\"\n", Text::value);
    for (size_t i = 0; i < order.size(); ++i)
        write_track(out, list, *order[i], static_cast<unsigned>(i + 1), full_path, buffers);
    flush(out, block);
    return 0;
}

}  // namespace

int write_cue_sheet(const char* name, const SheetOptions& options)
{
    SheetFile sheet;
    if (begin_sheet(name, sheet) != 0) {
        std::printf("Failed to create '%s'\n", shown_name(name).c_str());
        return -1;
    }
    TrackList list;
    if (collect_tracks(list, options) != 0)
        return -1;
    int result = -1;
    try {
        result = write_album(sheet.stream, name, list, sheet.existing, options.full_path);
    } catch (...) {
        std::printf("Memory allocation failed.\n");
    }
    free_track_list(list);
    if (result != 0)
        return -1;
    if (commit_sheet(sheet) != 0) {
        std::printf("Failed to write '%s'\n", shown_name(name).c_str());
        return -1;
    }
    std::printf("Done.\n");
    return 0;
}
