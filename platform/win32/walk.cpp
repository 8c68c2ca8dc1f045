// Directories on Windows: each is a handle, held open while it is worked
// in, and every call inside it names files relative to that handle, never
// by a path that could lead elsewhere once the folder is renamed or
// swapped for a link. The handle does not share deletion, so that on
// Windows the folder can be neither renamed nor replaced meanwhile. A walk
// enters a directory only when it is no reparse point (junction, directory
// link), also one swapped in after the listing, and is the directory that
// its parent lists by that name once it is open, and that the name the
// system keeps for the handle leads to; it passes over the hidden ones.
// Each folder also keeps its full path, for the names that lead out of it.
#include <windows.h>

#include <ntstatus.h>

#include "platform/folder_handle.hpp"
#include "platform/platform.hpp"
#include "platform/win32/nt_files.hpp"
#include "platform/win32/wide.hpp"

namespace {

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Takes the open directory `handle` as `folder`, learning which it is;
// with `refuse_links`, a reparse point is refused.
int take_folder(HANDLE handle, const std::string& path, bool refuse_links, Folder& folder)
{
    folder = Folder();
    folder.handle = reinterpret_cast<intptr_t>(handle);
    folder.path = path;
    FILE_BASIC_INFO basic;
    FileId id;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        describe_file(handle, nullptr, nullptr, id) != 0)
        return -1;
    SetLastError(ERROR_DIRECTORY);
    if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (refuse_links && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        return -1;
    folder.volume = id.volume;
    folder.index = id.index;
    return 0;
}

// Whether `parent` lists the directory `child` as `name` now: no reparse
// point, and the same file where the file system numbers them. A system
// that follows a link even when asked to open the link itself (Wine, with
// a POSIX symbolic link) is caught here: whether the link was swapped in
// before the open or after it, the entry is a link or another directory.
bool listed_as(const Folder& parent, const std::wstring& name, const Folder& child)
{
    bool found = false, same = false;
    search_below(parent.handle, name, [&](const FILE_ID_BOTH_DIR_INFORMATION& entry) {
        if (std::wstring_view(entry.FileName, entry.FileNameLength / sizeof(wchar_t)) != name)
            return;
        const auto index = static_cast<uint64_t>(entry.FileId.QuadPart);
        found = true;
        same = (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (index == 0 || index == child.index);
    });
    SetLastError(ERROR_DIRECTORY);
    return found && same;
}

// Whether the name the system keeps for the open folder leads to it now.
// Wine makes that name from the path as it opens a file, and later links,
// renames and removes below the folder by it: a folder opened while a swap
// stood in its path, or in a parent's, keeps one that leads elsewhere (or
// none) for as long as it is open.
bool named_as_itself(const Folder& folder)
{
    NtOpen how;
    how.access = FILE_READ_ATTRIBUTES;
    how.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
    OwnedHandle again;
    const uint64_t any_volume = 0;
    FileId id;
    return open_by_kept_name(reinterpret_cast<HANDLE>(folder.handle), how, again.handle) == STATUS_SUCCESS &&
           describe_file(again.handle, &any_volume, nullptr, id) == 0 && id.index == folder.index;
}

}  // namespace

const char kPathSeparator = '\\';

void close_folder_handle(intptr_t handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool is_absolute(std::string_view name)
{
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() >= 2 && name[1] == ':');
}

std::string in_directory(std::string_view directory, std::string_view name)
{
    if (directory.empty() || is_absolute(name))
        return std::string(name);
    std::string path(directory);
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path.append(name);
}

int open_folder(const Folder& parent, const char* name, Folder& child)
{
    const std::string base = parent.path.empty() ? current_directory() : parent.path;
    if (base.empty())
        return -1;
    NtOpen how;
    how.access = kFolderAccess;
    how.share = kFolderSharing;
    how.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
    const std::wstring below = name_below(parent.handle, name);
    // Opened again while the name it gets leads elsewhere, for as long as a
    // swap lasts.
    const int opened = until_settled(kSwapAttempts, [&] {
        HANDLE handle;
        if (open_below(parent.handle, below, how, handle) != STATUS_SUCCESS ||
            take_folder(handle, in_directory(base, name), true, child) != 0 ||
            (parent.handle != -1 && !listed_as(parent, below, child)))
            return -1;
        if (named_as_itself(child))
            return 0;
        child = Folder();
        SetLastError(ERROR_DIRECTORY);
        return kAgain;
    });
    return opened == 0 ? 0 : -1;
}

int open_current_folder(Folder& folder)
{
    const std::string path = current_directory();
    if (path.empty())
        return -1;
    const HANDLE handle = CreateFileW(wide_path(path).c_str(), kFolderAccess, kFolderSharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    return take_folder(handle, path, false, folder);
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
