#include "app/cue_writer.hpp"

#include <charconv>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/album.hpp"
#include "app/album_facts.hpp"
#include "app/disc_set.hpp"
#include "app/extended_sheet.hpp"
#include "app/messages.hpp"
#include "app/sheet_lines.hpp"
#include "app/naming/sheet_name.hpp"
#include "app/tag_keys.hpp"
#include "app/track_list.hpp"
#include "app/track_order.hpp"
#include "platform/platform.hpp"

namespace {

bool holds_file(const TrackList& list, const FileId& id)
{
    for (const TrackEntry& entry : list.entries)
        if (same_file(entry.id, id))
            return true;
    return false;
}

// One sheet being written: what it is written from, its text so far (the
// whole sheet is known before any of it goes to disk, so that a name that
// already holds it can be left alone), and scratch text reused from track
// to track.
struct Writing {
    std::string_view directory;     // the album's full path, for -f (see Album)
    bool full_path;
    const AlbumFacts* extended;     // what the extended lines tell; null for a plain sheet
    SheetText block;                // in the sheet's character set
    std::string full;
};

// The sheet's character set: UTF-8 when asked, or when the system's set
// cannot name some file exactly (a sheet that names files that do not
// exist would be worse than one in UTF-8), else the system's.
SheetCharset choose_charset(const TrackList& list, std::string_view directory, const SheetOptions& options)
{
    if (options.utf8)
        return SheetCharset::utf8;
    std::string buffer;
    for (const TrackEntry& entry : list.entries)
        if (!name_fits_system_charset(sheet_file_name(entry, directory, options.full_path, buffer)))
            return SheetCharset::utf8;
    return SheetCharset::system;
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

void write_track(Writing& writing, const TrackEntry& entry, unsigned number)
{
    SheetText& block = writing.block;
    append_line(block, "FILE \"", sheet_file_name(entry, writing.directory, writing.full_path, writing.full), "\" WAVE\n",
                Quoted::file_name);
    block.lines += "  TRACK ";
    append_track_number(block.lines, number);
    block.lines += " AUDIO\n";
    if (has_text(entry.tags.title))
        append_line(block, "    TITLE \"", entry.tags.title, "\"\n", Quoted::value);
    if (has_text(entry.tags.artist))
        append_line(block, "    PERFORMER \"", entry.tags.artist, "\"\n", Quoted::value);
    if (writing.extended != nullptr)
        append_track_lines(block, *writing.extended, entry);
    block.lines += "    INDEX 01 00:00:00\n";
}

// Puts the tracks in sheet order, or prints why they cannot be. Only an
// extended sheet looks for a set of discs in one folder; `set_discs` is
// then their number, else 0.
int order_album(const TrackList& list, bool extended, const Messages& messages, std::vector<const TrackEntry*>& order,
                unsigned& set_discs)
{
    set_discs = 0;
    const DiscSet set = extended ? order_disc_set(list, order, set_discs) : DiscSet::none;
    if (set == DiscSet::ok)
        return 0;
    if (set == DiscSet::too_many) {
        print_message(messages, "Too many tracks for one sheet: %u (at most %u).\n", static_cast<unsigned>(list.entries.size()),
                      static_cast<unsigned>(kMostTracksInASet));
        return -1;
    }
    switch (order_tracks(list, order)) {
    case TrackOrder::invalid_or_missing:
        print_message(messages, "Invalid or missing track numbers.\n");
        return -1;
    case TrackOrder::gap:
        print_message(messages, "Invalid track numbers.\n");
        return -1;
    case TrackOrder::ok:
        break;
    }
    return 0;
}

// Builds the sheet's text in `text`, from a successful scan to the last
// line; nothing is written yet.
int build_sheet_text(const Album& album, const TrackList& list, const SheetOptions& options, std::string& text)
{
    std::vector<const TrackEntry*> order;
    unsigned set_discs = 0;
    if (order_album(list, options.extended, album.messages, order, set_discs) != 0)
        return -1;
    const char* performer = album_performer(list);
    AlbumFacts facts;
    const SheetCharset charset = choose_charset(list, album.path, options);
    Writing writing{album.path, options.full_path, options.extended ? &facts : nullptr, {charset, {}, {}}, {}};
    if (options.extended) {
        gather_album_facts(order, facts);
        append_album_lines(writing.block, facts, set_discs);
        if (facts.album_artist != nullptr)
            performer = facts.album_artist;
    }
    if (has_text(performer))
        append_line(writing.block, "PERFORMER \"", performer, "\"\n", Quoted::value);
    const char* title = album_title(list);
    if (has_text(title))
        append_line(writing.block, "TITLE \"", title, "\"\n", Quoted::value);
    for (size_t i = 0; i < order.size(); ++i)
        write_track(writing, *order[i], static_cast<unsigned>(i + 1));
    text = std::move(writing.block.lines);
    return 0;
}

int begin(const Album& album, const char* name, SheetFile& sheet)
{
    if (begin_sheet(album.folder, name, sheet) == 0)
        return 0;
    print_message(album.messages, "Failed to create '%s'\n", shown_name(name).c_str());
    return -1;
}

// Whether the sheet would replace a file of Musepack audio, this album's
// or any other's: one that a scan takes for a track by its name (the name
// given, or the file's own at the end of the links the name starts), or
// whose bytes begin a stream. A link whose end a scan would take for a
// track is refused also while nothing stands there: the sheet would make
// a track file that no one named.
bool replaces_audio(const Album& album, const char* name, const SheetFile& sheet)
{
    if (has_track_extension(sheet.final_path) && !has_track_extension(name))
        return true;
    return sheet.replaces && (has_track_extension(name) || has_track_extension(sheet.final_path) ||
                              holds_musepack_stream(album.folder, sheet.final_path.c_str()));
}

int check_not_track_file(const Album& album, const char* name, const TrackList& list, const SheetFile& sheet)
{
    if (!holds_file(list, sheet.existing) && !replaces_audio(album, name, sheet))
        return 0;
    print_message(album.messages, "Not overwriting track file '%s'\n", shown_name(name).c_str());
    return -1;
}

// A name made by a pattern that a scan would read as a track: the album's
// next run would fail on it.
int check_not_named_as_track(const Album& album, const std::string& name)
{
    if (!has_track_extension(name))
        return 0;
    print_message(album.messages, "Not naming a sheet as a track file: '%s'\n", shown_name(name).c_str());
    return -1;
}

// The sheet's text, and the sheet itself, begun: a name given as it is
// was checked before the scan, so that a sheet that cannot be written
// costs no scan; a pattern names the sheet only once the tags are known.
int prepare_sheet(const Album& album, const SheetName& sheet_name, const TrackList& list, const SheetOptions& options,
                  SheetFile& sheet, std::string& name, std::string& text)
{
    if (list.entries.empty()) {
        print_message(album.messages, "No files?\n");
        return -1;
    }
    if (sheet_name.pattern == nullptr)
        return check_not_track_file(album, name.c_str(), list, sheet) == 0 ? build_sheet_text(album, list, options, text)
                                                                              : -1;
    if (build_sheet_text(album, list, options, text) != 0 || name_sheet(sheet_name, list, album, name) != 0 ||
        begin(album, name.c_str(), sheet) != 0 || check_not_track_file(album, name.c_str(), list, sheet) != 0)
        return -1;
    return check_not_named_as_track(album, name);
}

void note_change(const Album& album)
{
    if (album.changed != nullptr)
        *album.changed = true;
}

// In place of the commit, in a dry run: what it would do, with nothing
// written.
int preview_sheet(const Album& album, SheetFile& sheet, const std::string& name, const std::string& text,
                  const SheetOptions& options)
{
    const bool current = sheet_is_current(sheet, text);
    if (!current)
        note_change(album);
    if (!options.quiet)
        print_message(album.messages, current ? "Up to date: '%s'\n" : "Would write '%s'\n", shown_name(name).c_str());
    return 0;
}

// The whole road of one sheet; throws std::bad_alloc when memory runs out,
// the temporary file and the track list going with the unwinding.
int write_sheet(const Album& album, const SheetName& sheet_name, const SheetOptions& options)
{
    const Messages& messages = album.messages;
    std::string name = sheet_name.text;
    SheetFile sheet;
    if (sheet_name.pattern == nullptr && begin(album, name.c_str(), sheet) != 0)
        return -1;
    TrackList list;
    list.keys = keys_read(options.extended || sheet_name.pattern != nullptr);
    if (collect_tracks(list, album, options.extended) != 0)
        return -1;
    std::string text;
    const int result = prepare_sheet(album, sheet_name, list, options, sheet, name, text);
    free_track_list(list);
    if (result != 0)
        return -1;
    if (options.dry_run)
        return preview_sheet(album, sheet, name, text, options);
    switch (commit_sheet(sheet, text)) {
    case SheetCommit::written:
        note_change(album);
        [[fallthrough]];
    case SheetCommit::unchanged:
        if (!options.quiet)
            print_message(messages, "Done.\n");
        return 0;
    case SheetCommit::not_created:
        print_message(messages, "Failed to create '%s'\n", shown_name(name).c_str());
        return -1;
    case SheetCommit::not_written:
        break;
    }
    print_message(messages, "Failed to write '%s'\n", shown_name(name).c_str());
    return -1;
}

}  // namespace

int write_cue_sheet(const Album& album, const SheetName& name, const SheetOptions& options)
{
    // Where an album's work begins: memory that runs out at any step of it
    // fails this sheet alone.
    try {
        return write_sheet(album, name, options);
    } catch (const std::bad_alloc&) {
        print_out_of_memory(album.messages);
        return -1;
    }
}
