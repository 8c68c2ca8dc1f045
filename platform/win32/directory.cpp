// Listing a folder on Windows: the system's search over every entry of the
// folder's handle, in its own order, with the attribute bits hidden,
// directory and reparse point. Names come as UTF-16, so every name is
// found as it is.
#include <windows.h>

#include <ntstatus.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/nt_files.hpp"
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

bool is_dot_or_dot_dot(const std::wstring_view name)
{
    return name == L"." || name == L"..";
}

}  // namespace

const bool kListingOrdered = true;

// The attributes come with every entry: nothing is looked up, whatever its name.
void list_folder(const Folder& folder, Listing& listing, TextArena& names, std::span<const std::string_view>)
{
    listing.entries.clear();
    bool started = false;
    const NTSTATUS status = search_below(folder.handle, L"", [&](const FILE_ID_BOTH_DIR_INFORMATION& found) {
        const std::wstring_view name(found.FileName, found.FileNameLength / sizeof(wchar_t));
        started = true;
        if (is_dot_or_dot_dot(name))
            return;
        FolderEntry& entry = listing.entries.emplace_back();
        entry.name = names.copy(from_wide(name.data(), name.size()));
        entry.hidden = (found.FileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        entry.kind = kind_of(found.FileAttributes);
    });
    // The search ends with "no more files" (a folder without even ".", a
    // drive's root, with "no such file"); a search that could not start
    // lists nothing, and anything else lost part of the listing.
    const bool whole = status == STATUS_NO_MORE_FILES || status == STATUS_NO_SUCH_FILE;
    listing.result = whole ? ListResult::listed : !started ? ListResult::unreadable : ListResult::failed;
    listing.failure = whole ? Failure::other : last_failure();
}
