// Writing a sheet on Windows. The sheet's text, with CR LF line ends, is
// written to a hidden temporary file beside its name (".velumir-XXXXXX.tmp",
// which the scan passes over as hidden and no pattern matches) and moved
// onto the name only when complete, so whatever had the name before
// survives every failure. The move is flushed to the disk before it
// returns.
//
// A name inside the album's folder is reached below the folder's handle,
// each step of it: the check of what it holds, the temporary file, its
// second name and the move. Only a name that leads out of the folder
// ("..\\x.cue", "C:\\x.cue") is reached by its full path.
//
// The temporary file is deleted by the system when its handle closes, also
// when the process is killed outright, from the call that creates it on.
// The commit first gives the finished file a second hidden name, which
// outlives the handle, and moves that name onto the sheet's.
#include <windows.h>

#include <ntstatus.h>

#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"
#include "platform/win32/nt_files.hpp"
#include "platform/win32/wide.hpp"

namespace {

HANDLE handle_of(const SheetFile& sheet)
{
    return reinterpret_cast<HANDLE>(sheet.handle);
}

}  // namespace

int size_of_file(intptr_t file, uint64_t& size)
{
    LARGE_INTEGER length;
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &length))
        return -1;
    size = static_cast<uint64_t>(length.QuadPart);
    return 0;
}

long long read_file_at(intptr_t file, uint64_t offset, char* out, size_t length)
{
    // The offset goes in an OVERLAPPED record, which a handle opened for
    // plain reading takes too; with one, a read at the end of the file fails
    // with ERROR_HANDLE_EOF rather than reading nothing.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(file), out, static_cast<DWORD>(length), &got, &at))
        return got;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

long long write_file_part(intptr_t file, const char* bytes, size_t length)
{
    DWORD wrote = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), bytes, static_cast<DWORD>(length), &wrote, nullptr))
        return -1;
    return wrote;
}

int flush_file(intptr_t file)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) ? 0 : -1;
}

namespace {

// Opens `name` where the sheet's names are: below its folder's handle, or
// as a full path.
NTSTATUS open_sheet_name(const SheetFile& sheet, const std::string& name, const NtOpen& how, HANDLE& handle)
{
    return open_below(sheet.folder, name_below(sheet.folder, name), how, handle);
}

// How Wine fails a rename or link below a folder whose path leads
// elsewhere for the moment; never what a rename or link of a file held open
// below its folder's handle gives on Windows.
bool wine_lost_the_path(NTSTATUS status)
{
    return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND ||
           status == STATUS_NO_SUCH_FILE || status == STATUS_OBJECT_TYPE_MISMATCH || status == STATUS_INVALID_HANDLE;
}

}  // namespace

int resolve_sheet_name(const Folder& folder, const char* name, SheetFile& sheet)
{
    std::string full;
    if (make_full_path(folder.path, name, kPathLimit, full) != 0)
        return -1;
    // What follows the folder's own path is the name below its handle.
    const std::string inside = in_directory(folder.path, "");
    const bool below = folder.handle != -1 && !folder.path.empty() && full.size() > inside.size() &&
                       full.compare(0, inside.size(), inside) == 0;
    sheet.folder = below ? folder.handle : -1;
    sheet.final_path = below ? full.substr(inside.size()) : std::move(full);
    return 0;
}

int inspect_existing(SheetFile& sheet)
{
    NtOpen how;
    how.access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    how.options = FILE_NON_DIRECTORY_FILE;
    OwnedHandle probe;
    const NTSTATUS status = open_sheet_name(sheet, sheet.final_path, how, probe.handle);
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        return 0;
    if (status != STATUS_SUCCESS || GetFileType(probe.handle) != FILE_TYPE_DISK ||
        describe_file(probe.handle, nullptr, nullptr, sheet.existing) != 0)
        return -1;
    sheet.replaces = true;
    return 0;
}

int takes_new_files(const SheetFile& sheet)
{
    std::string directory = directory_of(sheet.final_path);
    // Directly in the folder, whose handle is a directory's.
    if (directory.empty() && sheet.folder != -1)
        return 0;
    if (directory.size() > 1 && directory[directory.size() - 2] != ':')
        directory.pop_back();
    NtOpen how;
    how.access = FILE_READ_ATTRIBUTES;
    how.options = FILE_DIRECTORY_FILE;
    OwnedHandle opened;
    return open_sheet_name(sheet, directory, how, opened.handle) == STATUS_SUCCESS ? 0 : -1;
}

std::string_view bytes_on_disk(std::string_view text, std::string& buffer)
{
    buffer.clear();
    buffer.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            buffer += '\r';
        buffer += c;
    }
    return buffer;
}

int holds_same_bytes(SheetFile& sheet, std::string_view bytes, bool sync)
{
    // Opened for writing too where it is to be flushed; nothing is
    // written, so the file keeps its time.
    NtOpen how;
    how.access = GENERIC_READ | (sync ? GENERIC_WRITE : 0);
    how.options = FILE_NON_DIRECTORY_FILE;
    OwnedHandle file;
    if (open_sheet_name(sheet, sheet.final_path, how, file.handle) != STATUS_SUCCESS)
        return 0;
    const bool same = file_holds(reinterpret_cast<intptr_t>(file.handle), bytes);
    const bool synced = same && (!sync || FlushFileBuffers(file.handle));
    return !same ? 0 : synced ? 1 : -1;
}

// Deleted once its handle closes, in the call that creates it; shared for
// deleting, so that a stop can remove it by name and the commit can link it.
int create_temp(SheetFile& sheet)
{
    return claim_temp_name(sheet, ".tmp", [&](const std::string& path) {
        NtOpen how;
        how.access = GENERIC_WRITE | DELETE;
        how.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
        how.disposition = FILE_CREATE;
        how.options = FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE;
        how.attributes = FILE_ATTRIBUTE_HIDDEN;
        HANDLE handle;
        const NTSTATUS status = open_sheet_name(sheet, path, how, handle);
        if (status != STATUS_SUCCESS)
            return status == STATUS_OBJECT_NAME_COLLISION ? Claim::taken : Claim::failed;
        sheet.handle = reinterpret_cast<intptr_t>(handle);
        return Claim::made;
    });
}

namespace {

// One try at the second name `link` of the file named `first`: 0, 1 where
// `link` is taken, -1, or kAgain where it may work once the folder's path
// is back. Through a handle of its own: Wine links by the path a handle was
// opened by, which one opened while the folder was swapped has for good.
int try_link(const SheetFile& sheet, const std::string& first, const std::string& link)
{
    NtOpen how;
    how.access = FILE_READ_ATTRIBUTES;
    how.options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
    OwnedHandle file;
    if (open_sheet_name(sheet, first, how, file.handle) != STATUS_SUCCESS)
        return -1;
    const NTSTATUS status = link_below(file.handle, sheet.folder, name_below(sheet.folder, link));
    if (status == STATUS_OBJECT_NAME_COLLISION)
        return 1;
    return status == STATUS_SUCCESS ? 0 : wine_lost_the_path(status) ? kAgain : -1;
}

}  // namespace

int give_hidden_name(SheetFile& sheet)
{
    const std::string first = sheet.temp_path;
    const int linked = claim_temp_name(sheet, ".tmp", [&](const std::string& link) {
        const int made = until_settled(kSwapAttempts, [&] { return try_link(sheet, first, link); });
        return made == 0 ? Claim::made : made == 1 ? Claim::taken : Claim::failed;
    });
    if (linked != 0)
        return -1;
    // The first name goes with the handle. Wine removes it by the path the
    // handle was opened by, which a swap can lead elsewhere: it is looked
    // for below the folder's handle until it is gone.
    const int closed = close_temp(sheet);
    return remove_below(sheet.folder, name_below(sheet.folder, first)) == 0 ? closed : -1;
}

int close_temp(SheetFile& sheet)
{
    if (sheet.handle == -1)
        return 0;
    const HANDLE handle = handle_of(sheet);
    sheet.handle = -1;
    return CloseHandle(handle) ? 0 : -1;
}

void remove_temp(SheetFile& sheet)
{
    remove_below(sheet.folder, name_below(sheet.folder, sheet.temp_path));
}

namespace {

// Whether `name` below the sheet's folder is the open file `file`. Wine
// fails a rename that is done where the new name leads elsewhere just
// after (its own record of the name is lost).
bool names_file(const SheetFile& sheet, const std::string& name, HANDLE file)
{
    NtOpen how;
    how.access = FILE_READ_ATTRIBUTES;
    how.options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
    OwnedHandle named;
    const uint64_t any_volume = 0;
    FileId named_id, file_id;
    return open_sheet_name(sheet, name, how, named.handle) == STATUS_SUCCESS &&
           describe_file(named.handle, &any_volume, nullptr, named_id) == 0 &&
           describe_file(file, &any_volume, nullptr, file_id) == 0 && named_id.index == file_id.index;
}

// One try at the move: 0 when done and flushed, -1 when it failed (also
// the flush once it is done), kAgain when it may work once the folder's
// path is back.
int try_move(SheetFile& sheet)
{
    NtOpen how;
    how.access = DELETE | FILE_WRITE_ATTRIBUTES | FILE_WRITE_DATA;
    how.options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
    OwnedHandle file;
    if (open_sheet_name(sheet, sheet.temp_path, how, file.handle) != STATUS_SUCCESS)
        return -1;
    // The finished sheet must not stay hidden from the user; its times stay.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic))
        return -1;
    StopGuard guard;
    const NTSTATUS status = rename_below(file.handle, sheet.folder, name_below(sheet.folder, sheet.final_path));
    if (status != STATUS_SUCCESS && !names_file(sheet, sheet.final_path, file.handle))
        return wine_lost_the_path(status) ? kAgain : -1;
    remove_on_stop(sheet.folder, nullptr);
    sheet.temp_path.clear();
    // The rename lasts once the file's record is on the disk.
    return FlushFileBuffers(file.handle) ? 0 : -1;
}

}  // namespace

int move_into_place(SheetFile& sheet)
{
    // Wine renames by the paths the file and its folder were opened by,
    // which lead nowhere while the folder is renamed away: the move is
    // tried again, for as long as a swap by another program lasts.
    const int moved = until_settled(kSwapAttempts, [&] { return try_move(sheet); });
    return moved == kAgain ? -1 : moved;
}
