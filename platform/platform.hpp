#pragma once
// What velumir needs of the operating system, and nothing more: listing an
// album's folder, reading a file's end, naming a file by its full path,
// converting text to the system's 8-bit character set, and writing a sheet
// so that it replaces its name only once it is complete. One implementation
// per system (posix/, win32/) of the calls that differ; what both do is
// written once beside them (a folder's moves, the steps of a sheet). The
// arena that keeps a scan's texts and the UTF-8 helpers hold no system
// call: they are in text/.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "text/text_arena.hpp"
#include "text/unicode.hpp"

// ---- Setting up the process ----------------------------------------------
// What a run changes for its whole process, each done by main once, before
// the work that needs it. No other call changes it: a process that never
// sets it up (a unit test's) keeps its locale, signal handlers and limits.

// Takes the user's locale for text conversion: the character set of sheets,
// messages and made names.
void set_up_locale();

// Makes sure that the standard streams are open before the run opens any
// file. On POSIX a closed descriptor 0, 1 or 2 is opened on the null
// device, so that no file the run opens (a track, a sheet) takes the
// number and with it the messages meant for standard output. Returns -1,
// with errno EBADF, when standard output was closed: the messages it gets
// cannot be seen. Windows never gives a file the run opens the place of a
// standard stream.
int open_standard_streams();

// Installs the handlers of stops (signals, console events): a run stopped
// from outside removes the temporary files of its sheets that stand, then
// ends as the stop would have ended it. Signals ignored or handled already
// keep what they have. Without them a stop ends the run where it is.
void set_up_stop_handlers();

// Prepares the process for a pool of `workers` threads (start_workers). On
// POSIX it raises the limit on open files as far as the pool needs and the
// system lets, so that a low limit costs speed rather than albums, and with
// glibc it gives new threads small stacks and the allocator fewer arenas,
// for the sake of address space. start_workers sizes the pool, and
// folders_to_keep a walk's kept folders, by the limits they find: this
// comes before both.
void set_up_worker_limits(unsigned workers);

// ---- Terminals --------------------------------------------------------------

// Whether standard output (1) or standard error (2) is a terminal (on
// Windows a console), where a person reads as the run goes.
bool is_terminal(int stream);

// Whether the stream is a pipe (or socket), whose reader may write to the
// very terminal standard error is.
bool is_pipe(int stream);

// Whether the run is the terminal's foreground job (on POSIX its process
// group is the terminal's), or the stream is no terminal at all.
bool in_foreground(int stream);

// The width in columns of the terminal on standard error; 0 where unknown.
size_t terminal_width();

// What a stop writes to standard error before the run ends (the erasing of
// a status line), so that no half line is left; empty: nothing. Called by
// the main thread only.
void write_on_stop(std::string_view text);

// Makes `directory` the current directory, as -C asks: 0, or -1 with the
// system's reason in `reason`.
int enter_directory(const std::string& directory, std::string& reason);

// ---- Directories -----------------------------------------------------------

// A directory that an album's work happens in, reached without changing the
// current directory, so that several albums can be worked on at once. On
// POSIX an open descriptor (every call goes through the *at calls); on
// Windows its full path, and a handle held open so that it can be neither
// renamed nor swapped for a link while it is worked in. The default is the
// current directory itself, reached by the same calls as a plain name.
struct Folder {
    Folder() = default;
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    intptr_t handle = -1;  // the system's own; -1 with an empty path: the current directory
    // On Windows, the full path that every call in the folder goes through
    // (its calls take paths); empty for the current directory, reached by
    // plain names. Unused on POSIX, whose calls go through the descriptor.
    // What a sheet names the folder by is the album's (Album::path).
    std::string path;
    // Which directory it is, learnt when it was opened: a walk that lets go
    // of a folder and opens it again by name knows it for the same one.
    uint64_t volume = 0, index = 0;
};

// Opens the subdirectory `name` of `parent` without following a link:
// a symbolic link (or on Windows any reparse point) swapped in for a
// listed directory is refused, as is a directory that cannot be searched.
int open_folder(const Folder& parent, const char* name, Folder& child);

// Opens the current directory as the start of a walk.
int open_current_folder(Folder& folder);

// What joins a directory's path and a name in it.
extern const char kPathSeparator;

// Why the calling thread's last failed call to this layer failed: for want
// of memory, which a run reports as such, never as a folder that cannot be
// read; for want of handles (open files); or for what it was asked. The
// first two are a shortage of the system's resources: such a call may work
// once fewer are in use.
enum class Failure { memory, handles, other };
Failure last_failure();

// How many folders a walk with `workers` threads may keep open besides
// those the threads work in: what the system's limit on handles leaves
// (on POSIX the limit on open files), as a walk sizes it.
size_t folders_to_keep(unsigned workers);

// Gives the memory freed by every thread back to the system, so that what
// is tried alone after a busy pool ran short finds the room it has alone.
void release_free_memory();

// ---- Listing a folder ---------------------------------------------------------

// What an entry is, as a scan and a walk tell them apart.
enum class EntryKind {
    file,       // a regular file, or a link to one; also a link that leads
                // nowhere, so that opening it reports the failure by name
                // (on POSIX, of the links a scan may open: see list_folder)
    directory,  // a directory itself, never a link to one (symbolic link,
                // junction), so that no walk can loop or leave the tree
    other,      // what neither opens: a link to a directory, a FIFO or a
                // device (which would block or mislead a reader)
};

struct FolderEntry {
    std::string_view name;  // NUL-terminated, in the arena the listing was given
    bool hidden = false;
    EntryKind kind = EntryKind::other;  // for the entries that are not hidden (see list_folder)
};

enum class ListResult {
    listed,
    failed,      // the listing broke off part way: what was found is not all
    unreadable,  // the directory cannot be listed at all
};

// One pass over a folder's entries.
struct Listing {
    ListResult result = ListResult::unreadable;
    Failure failure = Failure::other;  // why, where it did not list in full
    std::vector<FolderEntry> entries;  // in the system's order, "." and ".." left out
};

// Lists `folder` once, the names kept in `names`. Hidden means a name that
// starts with a dot on POSIX, the hidden attribute on Windows. On POSIX a
// symbolic link is followed for its kind only where its name ends in one
// of `opened` (in any ASCII letter case: the names a scan may open); no
// walk enters a link, so a link of any other name is of kind `other`
// without a look-up.
void list_folder(const Folder& folder, Listing& listing, TextArena& names, std::span<const std::string_view> opened);

// Whether the system lists a folder in an order of its own, which a scan
// keeps (Windows' search: its case-insensitive order); elsewhere the
// order of a listing is no order at all.
extern const bool kListingOrdered;

// What a listing holds of one sort, written once for every system: the
// entries whose names end in `extension` (".mpc"), compared without regard
// to ASCII letter case, in the system's order where it has one, else
// sorted without regard to ASCII case, ties by their bytes (a stable
// order, close to what a case-insensitive file system lists).
struct FoundEntry {
    std::string_view name;
    bool hidden = false;
    bool not_a_file = false;  // an entry not hidden of any kind but `file`
};

enum class SearchResult {
    matched,
    none,        // nothing matches
    failed,      // the listing broke off part way
    unreadable,  // the directory cannot be listed at all
};

SearchResult search_listing(const Listing& listing, const char* extension, std::vector<FoundEntry>& found);

// Lists `folder` and searches it as above, the names kept in `names`.
SearchResult search_directory(const Folder& folder, const char* extension, std::vector<FoundEntry>& found,
                              TextArena& names);

// The subdirectories of a listing that a walk enters, sorted by their
// bytes: those of kind `directory` that are not hidden.
void subdirectories_of(const Listing& listing, std::vector<std::string>& names);

// ---- Walking a library -----------------------------------------------------

// The current directory's full path; empty when it cannot be had.
std::string current_directory();

// ---- Reading a file's end ---------------------------------------------------

// Identifies a file whatever name it is reached by.
struct FileId {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool known = false;
};

inline bool same_file(const FileId& a, const FileId& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// An open file for binary reading; closed when it goes out of scope.
struct InputFile {
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    intptr_t handle = -1;  // the system's own: a descriptor, or a stream on Windows
    uint64_t size = 0;
    FileId id;
};

// Opens the regular file `name` in `folder` for reading and learns its size
// and identity.
int open_input_file(const Folder& folder, const char* name, InputFile& file);

// Reads up to `length` bytes at `offset`; returns the count read or -1.
long long read_input_at(InputFile& file, uint64_t offset, uint8_t* out, size_t length);

// ---- Full paths -------------------------------------------------------------

// The longest full path velumir names a file by, its NUL included: in a
// FILE line of -f, and on Windows a sheet's.
constexpr size_t kPathLimit = 4096;

// Makes `name` absolute against the directory whose full path is
// `directory` (empty: the current directory). Returns -1 when that cannot
// be done or the result with its NUL would exceed `limit` bytes.
int make_full_path(std::string_view directory, std::string_view name, size_t limit, std::string& full);

// ---- Text -------------------------------------------------------------------

// The character set a sheet is written in.
enum class SheetCharset {
    // The system's own: the locale's set on POSIX, or UTF-8 where that set
    // is plain ASCII (no locale, or one that is not installed), which would
    // turn every other letter into "?"; the ANSI code page on Windows,
    // which may itself be UTF-8 (code page 65001).
    system,
    utf8,
};

// Converts UTF-8 text (a tag value as read) to `charset`, writing "?" for
// every character the set cannot represent (on Windows, the ANSI code
// page's best fit first). Where the set is UTF-8 the text is kept as it is.
void convert_to_charset(std::string_view text, SheetCharset charset, std::string& out);

// Decodes 8-bit text into UTF-8 by the system's own 8-bit character set,
// "?" for each byte that is no character of it: the locale's set on POSIX
// where that is neither UTF-8 nor ASCII, the ANSI code page on Windows where
// that is not UTF-8. Returns false, with `out` untouched, where the system
// has no such set: its users' 8-bit text is then the ID3v1 convention's.
bool decode_system_8bit(std::string_view bytes, std::string& out);

// ---- Names --------------------------------------------------------------------
// Names of files (and paths) are kept as the system's calls take them: bytes
// on POSIX; on Windows, whose calls take UTF-16, UTF-8, so that every name
// in a directory can be reached whatever the ANSI code page holds.

// The arguments argv[1] to argv[argc - 1] as names (on Windows taken from
// the wide command line, not from argv).
std::vector<std::string> program_arguments(int argc, char** argv);

// Whether a sheet in the system's character set can name the file exactly.
bool name_fits_system_charset(std::string_view name);

// A name as a sheet in `charset` writes it: exactly, where the name fits
// the set (on Windows a name that does not fit the ANSI code page would
// name no file: such sheets are written in UTF-8).
std::string name_in_charset(std::string_view name, SheetCharset charset);

// A name as messages show it: in the system's character set, "?" for each
// character that lacks (never a best fit, which could name another file),
// and "?" for each control character, so that every message is one line.
std::string shown_name(std::string_view name);

// Names made from text (UTF-8), as --pattern makes them. On POSIX a name
// is in the locale's character set, or UTF-8 where that set is plain
// ASCII, as sheets are ("?" for each character the set lacks); on Windows
// it is the text itself, which the wide calls take whatever the ANSI code
// page holds.
std::string name_from_text(std::string_view text);
// A name (an argument, a directory's name) as UTF-8 text: decoded from the
// locale's 8-bit set on POSIX where it is one; as it is elsewhere.
std::string text_from_name(std::string_view name);
// The length of the name `text` makes, as the system limits a name's:
// bytes on POSIX, UTF-16 units on Windows.
size_t name_length(std::string_view text);
// Whether names follow Windows' rules: characters they cannot hold, device
// names, and trailing dots and spaces that the system drops.
extern const bool kWindowsNames;

// ---- Writing a sheet --------------------------------------------------------

// A sheet to write, checked before the album is scanned and written only
// once its whole text is known: then a temporary file is made beside the
// name (a file without a name where the system allows one, on Linux;
// elsewhere a hidden file that the system deletes when the run ends, on
// Windows, or that the run removes when stopped by a signal, on other POSIX
// file systems), and moved onto the name when complete. Destroying a sheet
// that was not committed removes the temporary file, so no path leaves one
// behind. Several sheets may be written at once, one per thread.
struct SheetFile {
    SheetFile() = default;
    SheetFile(const SheetFile&) = delete;
    SheetFile& operator=(const SheetFile&) = delete;
    ~SheetFile();

    intptr_t folder = -1;     // what the paths are relative to (POSIX: borrowed from the Folder)
    intptr_t handle = -1;     // the temporary file while it is open
    std::string temp_path;    // the temporary name, while one stands
    std::string final_path;   // the name, with links followed
    FileId existing;          // the file the name names now, if any
    bool replaces = false;
    uint32_t owner = 0, group = 0, mode = 0;  // of the replaced file, which the new one keeps (POSIX)
};

// Prepares to write the sheet `name` in `folder`. Fails when the name is a
// directory or anything but a regular file, cannot be written, or its
// directory does not take new files.
int begin_sheet(const Folder& folder, const char* name, SheetFile& sheet);

enum class SheetCommit {
    written,
    unchanged,    // the name held the sheet already
    not_created,  // no temporary file could be made
    not_written,  // writing, flushing, moving or making the move lasting failed
};

// Puts `text` (lines ended by "\n", written as the system ends lines) under
// the sheet's name, lasting: when the name already holds exactly those
// bytes it is left as it is (not rewritten, not renamed, its time kept) and
// only synced; otherwise the text is written to a temporary file, flushed
// to disk, moved onto the name, and the directory synced. On failure the
// temporary file is removed and the name untouched, except in one case:
// when only making the move lasting failed, the new sheet is in place but
// may not survive a power cut.
SheetCommit commit_sheet(SheetFile& sheet, std::string_view text);

// Whether the name holds exactly `text` already, as commit_sheet would
// find it; a dry run's look, which writes and syncs nothing.
bool sheet_is_current(SheetFile& sheet, std::string_view text);

// Closes and removes the temporary file; harmless when already done.
void discard_sheet(SheetFile& sheet);

// ---- Threads ------------------------------------------------------------------

// The most threads that write sheets at once, besides the main one.
constexpr unsigned kMostWorkers = 256;

// Threads that work beside the main one. Stops (signals, console events)
// are left to the main thread, which removes the temporary files of every
// thread before the run ends.
struct Workers {
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();  // waits for every thread to end

    std::vector<std::thread> threads;
};

// Starts `count` (at most kMostWorkers) threads, each running `work`, or
// fewer where the limits the process has (set_up_worker_limits) leave room
// for fewer; none where that is one: the caller's own thread is then the
// pool. Returns -1 when not all could be started: those that were are
// waited for.
int start_workers(Workers& workers, unsigned count, const std::function<void()>& work);
