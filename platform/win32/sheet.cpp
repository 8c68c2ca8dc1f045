// Writing a sheet on Windows. The sheet is written in text mode (CR LF line
// ends) to a hidden temporary file beside its name (".velumir-XXXXXX.tmp", which
// the scan passes over as hidden and no pattern matches) and moved onto the
// name only when complete, so whatever had the name before survives every
// failure.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kTempAttempts = 100;
constexpr size_t kPathLimit = 4096;

// Checks what the name holds now: nothing, or a file on disk we may write.
int inspect_existing(SheetFile& sheet)
{
    const DWORD attributes = GetFileAttributesA(sheet.final_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return -1;
    const HANDLE probe = CreateFileA(sheet.final_path.c_str(), GENERIC_WRITE,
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

HANDLE create_temp(const std::string& directory, std::string& path)
{
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        // Short, so that a sheet whose path nearly fills the system's path
        // limit still finds room for its temporary file.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06lx",
                      (GetCurrentProcessId() * 7919ul + GetTickCount() + attempt * 104729ul) & 0xFFFFFFul);
        path = directory + "\\.velumir-" + suffix + ".tmp";
        const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    std::string temp;
    const HANDLE handle = create_temp(sheet.final_path.substr(0, slash), temp);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    sheet.temp_path = temp;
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

int sync_to_disk(std::FILE* stream)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) ? 0 : -1;
}

int move_into_place(const SheetFile& sheet)
{
    // The finished sheet must not stay hidden from the user.
    if (!SetFileAttributesA(sheet.temp_path.c_str(), FILE_ATTRIBUTE_NORMAL))
        return -1;
    return MoveFileExA(sheet.temp_path.c_str(), sheet.final_path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : -1;
}
