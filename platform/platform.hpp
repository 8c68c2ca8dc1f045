#pragma once
// What velumir needs of the operating system, and nothing more: listing the
// current directory, reading a file's end, naming a file by its full path,
// converting text to the system's 8-bit character set, and writing a sheet
// so that it replaces its name only once it is complete. One implementation
// per system (posix/, win32/); the arena that keeps a scan's texts is shared.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_arena.hpp"

// Sets up the process once at start (the user's locale for text conversion).
void init_platform();

// ---- Directory search -------------------------------------------------------

struct FoundEntry {
    std::string_view name;  // NUL-terminated, in the arena the search was given
    bool hidden = false;
    // A subdirectory, or anything else that is not a file to read (a FIFO
    // or a device would block or mislead the reader).
    bool directory = false;
};

enum class SearchResult {
    matched,
    none,    // nothing matches, or the directory cannot be listed at all
    failed,  // the listing broke off part way: what was found is not all
};

// Lists the entries of the current directory whose names end in `extension`
// (".mpc"), compared without regard to letter case, in a stable order. The
// names are kept in `names`.
SearchResult search_directory(const char* extension, std::vector<FoundEntry>& found, TextArena& names);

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

// Fills `id` for the file that `path` names (following links); -1 when the
// name names nothing.
int file_id_of(const char* path, FileId& id);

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

// Opens a regular file for reading and learns its size and identity.
int open_input_file(const char* path, InputFile& file);

// Reads up to `length` bytes at `offset`; returns the count read or -1.
long long read_input_at(InputFile& file, uint64_t offset, uint8_t* out, size_t length);

// ---- Full paths -------------------------------------------------------------

// Makes `name` absolute against the current directory. Returns -1 when that
// cannot be done or the result with its NUL would exceed `limit` bytes.
int make_full_path(std::string_view name, size_t limit, std::string& full);

// ---- Text -------------------------------------------------------------------

// A character beyond the 16-bit range comes as a high surrogate followed by a
// low one, and is converted (or replaced) as one character.
inline bool starts_surrogate_pair(const uint16_t* units, size_t i, size_t count)
{
    return i + 1 < count && units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 &&
           units[i + 1] <= 0xDFFF;
}

// Converts NUL-terminated 16-bit units to the system's 8-bit character set,
// writing "?" for every character it cannot represent. `out` receives the text
// without the NUL. Returns -1 when the conversion fails (on POSIX it never
// does: every unit converts or becomes "?").
int convert_to_code_page(const uint16_t* units, size_t count, std::string& out);

// ---- Writing a sheet --------------------------------------------------------

// A sheet under construction, moved onto its final name by commit_sheet
// only when complete. Until then it is a file without a name where the
// system allows one (Linux), otherwise a hidden temporary file beside the
// name that the system deletes when the run ends (Windows) or that the run
// removes when stopped by a signal (other POSIX file systems). Destroying an
// uncommitted sheet removes the temporary file, so no path leaves one
// behind. One sheet at a time.
struct SheetFile {
    SheetFile() = default;
    SheetFile(const SheetFile&) = delete;
    SheetFile& operator=(const SheetFile&) = delete;
    ~SheetFile();

    std::FILE* stream = nullptr;  // text mode
    std::string temp_path;        // the temporary name, while one stands
    std::string final_path;       // the name, with links followed
    FileId existing;              // the file the name names now, if any
    bool replaces = false;
};

// Prepares to write the sheet `name`. Fails when the name is a directory or
// anything but a regular file, cannot be written, or no temporary file can
// be made beside it.
int begin_sheet(const char* name, SheetFile& sheet);

// Flushes the sheet to disk, closes it, moves it onto its name and makes the
// move itself lasting (the directory synced). -1 on any failure, with the
// temporary file removed and the name untouched, except in one case: when
// only making the move lasting failed, the new sheet is in place but may not
// survive a power cut.
int commit_sheet(SheetFile& sheet);

// Closes and removes the temporary file; harmless when already done.
void discard_sheet(SheetFile& sheet);
