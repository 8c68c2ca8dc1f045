// Directories on Windows: each is its full path, and every call inside it
// names files by that path joined with their names. A walk holds each
// directory open while it works in it, without sharing deletion, so that it
// can be neither renamed nor replaced meanwhile; it enters a directory only
// when it is no reparse point (junction, directory link), also one swapped
// in after the listing, and passes over the hidden ones.
#include <windows.h>

#include "platform/folder_handle.hpp"
#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"

namespace {

// Opens the directory `path` for as long as it is worked in; with
// `refuse_links`, a reparse point is refused rather than followed.
int hold_directory(const std::string& path, bool refuse_links, Folder& folder)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (refuse_links ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle = CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    folder = Folder();
    folder.handle = reinterpret_cast<intptr_t>(handle);
    folder.path = path;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (refuse_links && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        return -1;
    folder.volume = info.dwVolumeSerialNumber;
    folder.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

}  // namespace

const char kPathSeparator = '\\';

void close_folder_handle(intptr_t handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::string in_directory(std::string_view directory, std::string_view name)
{
    const bool absolute = (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() >= 2 && name[1] == ':');
    if (directory.empty() || absolute)
        return std::string(name);
    std::string path(directory);
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path.append(name);
}

std::string in_folder(const Folder& folder, std::string_view name)
{
    return in_directory(folder.path, name);
}

int open_folder(const Folder& parent, const char* name, Folder& child)
{
    const std::string base = parent.path.empty() ? current_directory() : parent.path;
    if (base.empty())
        return -1;
    return hold_directory(in_directory(base, name), true, child);
}

int open_current_folder(Folder& folder)
{
    const std::string path = current_directory();
    return path.empty() ? -1 : hold_directory(path, false, folder);
}

Failure last_failure()
{
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        return Failure::memory;
    return error == ERROR_TOO_MANY_OPEN_FILES ? Failure::handles : Failure::other;
}

std::string current_directory()
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return std::string();
    std::wstring path(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, path.data());
    if (written == 0 || written >= length)
        return std::string();
    return from_wide(path.data(), written);
}
