// Walking a library on Windows: a directory's subdirectories by their wide
// names, without those marked hidden and without reparse points (junctions,
// directory links), which could lead the walk in a loop or out of the tree.
#include <windows.h>

#include <algorithm>

#include "platform/platform.hpp"
#include "platform/win32/find_handle.hpp"
#include "platform/win32/wide.hpp"

namespace {

bool is_entered(const WIN32_FIND_DATAW& data)
{
    const DWORD attributes = data.dwFileAttributes;
    const std::wstring name = data.cFileName;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && name != L"." && name != L"..";
}

}  // namespace

const char kPathSeparator = '\\';

int list_subdirectories(std::vector<std::string>& names)
{
    names.clear();
    WIN32_FIND_DATAW data;
    FindHandle search;
    search.handle = FindFirstFileW(L"*", &data);
    if (search.handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
    do
        if (is_entered(data))
            names.push_back(from_wide(data.cFileName, wcslen(data.cFileName)));
    while (FindNextFileW(search.handle, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        return -1;
    std::sort(names.begin(), names.end());
    return 0;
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

int change_directory(const std::string& path)
{
    return SetCurrentDirectoryW(to_wide(path).c_str()) ? 0 : -1;
}
