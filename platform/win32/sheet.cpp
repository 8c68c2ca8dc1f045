// Writing a sheet on Windows. The sheet is written in text mode (CR LF line
// ends) to a hidden temporary file beside its name (".velumir-XXXXXX.tmp", which
// the scan passes over as hidden and no pattern matches) and moved onto the
// name only when complete, so whatever had the name before survives every
// failure. The move writes through to the disk before it returns.
//
// The temporary file is deleted by the system when its handle closes, also
// when the process is killed outright. The commit first gives the finished
// file a second hidden name, which outlives the handle, and moves that name
// onto the sheet's.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"
#include "platform/win32/wide.hpp"

namespace {

constexpr int kTempAttempts = 100;
constexpr size_t kPathLimit = 4096;

// Checks what the name holds now: nothing, or a file on disk we may write.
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
    const bool on_disk = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    if (!on_disk || file_id_of(sheet.final_path.c_str(), sheet.existing) != 0)
        return -1;
    sheet.replaces = true;
    return 0;
}

std::string directory_of(const std::string& path)
{
    return path.substr(0, path.find_last_of("\\/"));
}

// Short, so that a sheet whose path nearly fills the system's path limit
// still finds room for its temporary file.
std::string temp_name(const std::string& directory, int attempt)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06lx",
                  (GetCurrentProcessId() * 7919ul + GetTickCount() + attempt * 104729ul) & 0xFFFFFFul);
    return directory + "\\.velumir-" + suffix + ".tmp";
}

// Deleted on close; shared for deleting, so that a stop can remove it by
// name and the commit can link it.
HANDLE create_temp(const std::string& directory, std::string& path)
{
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        path = temp_name(directory, attempt);
        const HANDLE handle = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                          nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

int begin_sheet(const char* name, SheetFile& sheet)
{
    if (name[0] == '\0' || make_full_path(name, kPathLimit, sheet.final_path) != 0)
        return -1;
    const size_t slash = sheet.final_path.find_last_of("\\/");
    if (slash == std::string::npos || slash + 1 == sheet.final_path.size())
        return -1;
    if (inspect_existing(sheet) != 0)
        return -1;
    watch_for_stops();
    std::string temp;
    const HANDLE handle = create_temp(directory_of(sheet.final_path), temp);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    {
        StopGuard guard;
        sheet.temp_path = std::move(temp);
        remove_on_stop(sheet.temp_path.c_str());
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd == -1) {
        CloseHandle(handle);
        discard_sheet(sheet);
        return -1;
    }
    sheet.stream = _fdopen(fd, "wt");
    if (sheet.stream == nullptr) {
        _close(fd);
        discard_sheet(sheet);
        return -1;
    }
    return 0;
}

void remove_file(const char* path)
{
    DeleteFileW(wide_path(path).c_str());
}

int sync_to_disk(std::FILE* stream)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) ? 0 : -1;
}

int name_sheet(SheetFile& sheet)
{
    const std::string directory = directory_of(sheet.final_path);
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string link = temp_name(directory, attempt);
        StopGuard guard;
        if (CreateHardLinkW(wide_path(link).c_str(), wide_path(sheet.temp_path).c_str(), nullptr)) {
            // The first name goes with the handle.
            sheet.temp_path = std::move(link);
            remove_on_stop(sheet.temp_path.c_str());
            return 0;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return -1;
    }
    return -1;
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
    remove_on_stop(nullptr);
    sheet.temp_path.clear();
    return 0;
}
