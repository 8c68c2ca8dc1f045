// Directory search on POSIX systems: one pass over the folder.
// Hidden means a name that starts with a dot.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/posix/at.hpp"
#include "text/ascii.hpp"

namespace {

// Names sort without regard to ASCII case, ties by bytes: a stable order,
// close to what a case-insensitive file system lists.
bool name_before(const FoundEntry& a, const FoundEntry& b)
{
    const std::string_view x = a.name, y = b.name;
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        const auto cx = static_cast<unsigned char>(ascii_lower(x[i]));
        const auto cy = static_cast<unsigned char>(ascii_lower(y[i]));
        if (cx != cy)
            return cx < cy;
    }
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

// Anything but a regular file is passed over like a directory; an entry
// that cannot be examined (a dangling link) is kept so that opening it
// reports the failure by name.
bool is_passed_over(int folder, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return false;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return true;
    struct stat status;
    if (fstatat(folder, entry.d_name, &status, 0) != 0)
        return false;
    return !S_ISREG(status.st_mode);
}

}  // namespace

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

SearchResult search_directory(const Folder& folder, const char* extension, std::vector<FoundEntry>& found,
                              TextArena& names)
{
    found.clear();
    DirectoryStream directory(open_listing(folder));
    if (!directory)
        return SearchResult::unreadable;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr && errno != 0)
            return SearchResult::failed;
        if (entry == nullptr)
            break;
        if (!ends_with_ignoring_ascii_case(entry->d_name, extension))
            continue;
        FoundEntry& item = found.emplace_back();
        item.name = names.copy(entry->d_name);
        item.hidden = entry->d_name[0] == '.';
        item.not_a_file = !item.hidden && is_passed_over(at(folder), *entry);
    }
    if (found.empty())
        return SearchResult::none;
    std::sort(found.begin(), found.end(), name_before);
    return SearchResult::matched;
}
