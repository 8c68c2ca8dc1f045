// Listing a folder on POSIX systems: one pass over its entries, each one's
// kind taken from the listing where it gives it, and looked up only where
// it is needed: an entry of a file system that does not say (it may be a
// subfolder), and a link whose name a scan may open. Hidden means a name
// that starts with a dot.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/platform.hpp"
#include "platform/posix/at.hpp"
#include "text/ascii.hpp"

namespace {

// What a link leads to: a regular file, or nowhere (kept, so that opening
// it reports the failure by name), is a file; anything else is passed over,
// as is, without a look-up, a link whose name no scan opens.
EntryKind kind_of_link(int folder, const char* name, std::span<const std::string_view> opened)
{
    if (!ends_with_any_ignoring_ascii_case(name, opened))
        return EntryKind::other;
    struct stat status;
    if (fstatat(folder, name, &status, 0) != 0)
        return EntryKind::file;
    return S_ISREG(status.st_mode) ? EntryKind::file : EntryKind::other;
}

EntryKind kind_of(int folder, const dirent& entry, std::span<const std::string_view> opened)
{
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::file;
    case DT_DIR:
        return EntryKind::directory;
    case DT_LNK:
        return kind_of_link(folder, entry.d_name, opened);
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::other;
    }
    struct stat status;
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::file;
    if (S_ISLNK(status.st_mode))
        return kind_of_link(folder, entry.d_name, opened);
    return S_ISREG(status.st_mode) ? EntryKind::file : S_ISDIR(status.st_mode) ? EntryKind::directory : EntryKind::other;
}

bool is_dot_or_dot_dot(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// A new stream over the folder's entries; null when it cannot be listed.
// Every listing opens the folder anew, so that two listings never share a
// position.
DIR* open_listing(const Folder& folder)
{
    const int fd = openat(at(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* directory = fdopendir(fd);
    if (directory == nullptr)
        close(fd);
    return directory;
}

}  // namespace

const bool kListingOrdered = false;

void list_folder(const Folder& folder, Listing& listing, TextArena& names, std::span<const std::string_view> opened)
{
    listing.entries.clear();
    DirectoryStream directory(open_listing(folder));
    if (!directory) {
        listing.result = ListResult::unreadable;
        listing.failure = last_failure();
        return;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr)
            break;
        if (is_dot_or_dot_dot(entry->d_name))
            continue;
        FolderEntry& item = listing.entries.emplace_back();
        item.name = names.copy(entry->d_name);
        item.hidden = entry->d_name[0] == '.';
        if (!item.hidden)
            item.kind = kind_of(at(folder), *entry, opened);
    }
    listing.result = errno == 0 ? ListResult::listed : ListResult::failed;
    listing.failure = errno == 0 ? Failure::other : last_failure();
}
