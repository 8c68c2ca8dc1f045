// Directory search on Windows: the system's wide wildcard search, with its
// own case-insensitive matching and order, and the attribute bits hidden
// and subdirectory. Names come as UTF-16, so every name is found as it is.
#include <windows.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/find_handle.hpp"
#include "platform/win32/wide.hpp"

namespace {

FoundEntry entry_of(const WIN32_FIND_DATAW& data, TextArena& names)
{
    FoundEntry entry;
    entry.name = names.copy(from_wide(data.cFileName, wcslen(data.cFileName)));
    entry.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.not_a_file = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return entry;
}

}  // namespace

SearchResult search_directory(const Folder& folder, const char* extension, std::vector<FoundEntry>& found,
                              TextArena& names)
{
    found.clear();
    const std::wstring pattern = wide_path(in_folder(folder, std::string("*") + extension));
    WIN32_FIND_DATAW data;
    FindHandle search;
    search.handle = FindFirstFileW(pattern.c_str(), &data);
    if (search.handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES ? SearchResult::none
                                                                                              : SearchResult::unreadable;
    do
        found.push_back(entry_of(data, names));
    while (FindNextFileW(search.handle, &data));
    // The search ends with "no more files"; anything else lost part of the
    // listing.
    return GetLastError() == ERROR_NO_MORE_FILES ? SearchResult::matched : SearchResult::failed;
}
