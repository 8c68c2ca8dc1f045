// Listing a folder on Windows: the system's wide search over every entry,
// in its own order, with the attribute bits hidden, directory and reparse
// point. Names come as UTF-16, so every name is found as it is.
#include <windows.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/find_handle.hpp"
#include "platform/win32/wide.hpp"

namespace {

// A reparse point that is a directory (a junction, a directory link) is
// never entered; one that is a file is opened like one.
EntryKind kind_of(DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return EntryKind::file;
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ? EntryKind::directory : EntryKind::other;
}

bool is_dot_or_dot_dot(const wchar_t* name)
{
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

}  // namespace

const bool kListingOrdered = true;

// The attributes come with every entry: nothing is looked up, whatever its name.
void list_folder(const Folder& folder, Listing& listing, TextArena& names, std::span<const std::string_view>)
{
    listing.entries.clear();
    WIN32_FIND_DATAW data;
    FindHandle search;
    search.handle = FindFirstFileW(wide_path(in_folder(folder, "*")).c_str(), &data);
    if (search.handle == INVALID_HANDLE_VALUE) {
        // A folder without even "." (a drive's root) is empty.
        const bool empty = GetLastError() == ERROR_FILE_NOT_FOUND;
        listing.result = empty ? ListResult::listed : ListResult::unreadable;
        listing.failure = empty ? Failure::other : last_failure();
        return;
    }
    do {
        if (is_dot_or_dot_dot(data.cFileName))
            continue;
        FolderEntry& entry = listing.entries.emplace_back();
        entry.name = names.copy(from_wide(data.cFileName, wcslen(data.cFileName)));
        entry.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        entry.kind = kind_of(data.dwFileAttributes);
    } while (FindNextFileW(search.handle, &data));
    // The search ends with "no more files"; anything else lost part of the
    // listing.
    const bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    listing.result = whole ? ListResult::listed : ListResult::failed;
    listing.failure = whole ? Failure::other : last_failure();
}
