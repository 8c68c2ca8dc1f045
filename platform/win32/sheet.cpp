// Writing a sheet on Windows. The sheet's text, with CR LF line ends, is
// written to a hidden temporary file beside its name (".velumir-XXXXXX.tmp",
// which the scan passes over as hidden and no pattern matches) and moved
// onto the name only when complete, so whatever had the name before
// survives every failure. The move writes through to the disk before it
// returns.
//
// The temporary file is deleted by the system when its handle closes, also
// when the process is killed outright. The commit first gives the finished
// file a second hidden name, which outlives the handle, and moves that name
// onto the sheet's.
#include <windows.h>

#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"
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

int resolve_sheet_name(const Folder& folder, const char* name, SheetFile& sheet)
{
    return make_full_path(folder.path, name, kPathLimit, sheet.final_path);
}

int inspect_existing(SheetFile& sheet)
{
    const DWORD attributes = GetFileAttributesW(wide_path(sheet.final_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
    const HANDLE probe = CreateFileW(wide_path(sheet.final_path).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return -1;
    const bool known = GetFileType(probe) == FILE_TYPE_DISK && describe_file(probe, nullptr, sheet.existing) == 0;
    CloseHandle(probe);
    if (!known)
        return -1;
    sheet.replaces = true;
    return 0;
}

int takes_new_files(const SheetFile& sheet)
{
    const DWORD attributes = GetFileAttributesW(wide_path(directory_of(sheet.final_path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : -1;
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
    const HANDLE file = CreateFileW(wide_path(sheet.final_path).c_str(), GENERIC_READ | (sync ? GENERIC_WRITE : 0),
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const bool same = file_holds(reinterpret_cast<intptr_t>(file), bytes);
    const bool synced = same && (!sync || FlushFileBuffers(file));
    CloseHandle(file);
    return !same ? 0 : synced ? 1 : -1;
}

// Deleted on close; shared for deleting, so that a stop can remove it by
// name and the commit can link it.
int create_temp(SheetFile& sheet)
{
    return claim_temp_name(sheet, ".tmp", [&](const std::string& path) {
        const HANDLE handle = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                          nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_EXISTS ? Claim::taken : Claim::failed;
        sheet.handle = reinterpret_cast<intptr_t>(handle);
        return Claim::made;
    });
}

int give_hidden_name(SheetFile& sheet)
{
    // The first name goes with the handle.
    return claim_temp_name(sheet, ".tmp", [&](const std::string& link) {
        if (CreateHardLinkW(wide_path(link).c_str(), wide_path(sheet.temp_path).c_str(), nullptr))
            return Claim::made;
        return GetLastError() == ERROR_ALREADY_EXISTS ? Claim::taken : Claim::failed;
    });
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
    DeleteFileW(wide_path(sheet.temp_path).c_str());
}

int move_into_place(SheetFile& sheet)
{
    // The finished sheet must not stay hidden from the user.
    if (!SetFileAttributesW(wide_path(sheet.temp_path).c_str(), FILE_ATTRIBUTE_NORMAL))
        return -1;
    StopGuard guard;
    if (!MoveFileExW(wide_path(sheet.temp_path).c_str(), wide_path(sheet.final_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return -1;
    remove_on_stop(sheet.folder, nullptr);
    sheet.temp_path.clear();
    return 0;
}
