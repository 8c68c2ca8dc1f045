// Directory search on POSIX systems: one pass over the current directory.
// Hidden means a name that starts with a dot.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/posix/at.hpp"

namespace {

constexpr size_t kExpectedEntries = 65536;

unsigned char ascii_lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool ends_with_ignoring_case(const char* name, const char* suffix)
{
    const size_t length = std::strlen(name);
    const size_t suffix_length = std::strlen(suffix);
    if (length < suffix_length)
        return false;
    const char* tail = name + length - suffix_length;
    for (size_t i = 0; i < suffix_length; ++i)
        if (ascii_lower(tail[i]) != ascii_lower(suffix[i]))
            return false;
    return true;
}

// Where two names first differ bytewise, within their first `common` bytes:
// album names share long prefixes, so this looks at eight bytes at a time.
size_t first_difference(std::string_view x, std::string_view y, size_t common)
{
    size_t same = 0;
    for (uint64_t u, v; same + 8 <= common; same += 8) {
        std::memcpy(&u, x.data() + same, 8);
        std::memcpy(&v, y.data() + same, 8);
        if (u != v) {
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(u ^ v) : std::countl_zero(u ^ v);
            return same + static_cast<size_t>(bits / 8);
        }
    }
    while (same < common && x[same] == y[same])
        ++same;
    return same;
}

// Names sort without regard to ASCII case, ties by bytes: a stable order,
// close to what a case-insensitive file system lists.
bool name_before(std::string_view x, std::string_view y)
{
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = first_difference(x, y, common); i < common; ++i) {
        const unsigned char cx = ascii_lower(x[i]), cy = ascii_lower(y[i]);
        if (cx != cy)
            return cx < cy;
    }
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

// An entry with the start of its name as a number: comparing the numbers
// orders names as name_before does as far as their first eight bytes go, so
// that most comparisons need not look at the names. The NULs that pad a
// short name sort before any byte a name can hold: shorter comes first.
struct Listed {
    uint64_t order;
    FoundEntry entry;
};

uint64_t order_of(std::string_view name)
{
    uint64_t order = 0;
    for (size_t i = 0; i < sizeof order; ++i)
        order = order << 8 | (i < name.size() ? ascii_lower(static_cast<unsigned char>(name[i])) : 0u);
    return order;
}

bool listed_before(const Listed& a, const Listed& b)
{
    return a.order != b.order ? a.order < b.order : name_before(a.entry.name, b.entry.name);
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
    std::vector<Listed> listed;
    // Albums run to thousands of files; start with room for the largest, so
    // that the list is never copied as it grows. Room that is not filled is
    // address space only: its pages are never touched.
    listed.reserve(kExpectedEntries);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr && errno != 0)
            return SearchResult::failed;
        if (entry == nullptr)
            break;
        if (!ends_with_ignoring_case(entry->d_name, extension))
            continue;
        FoundEntry item;
        item.name = names.copy(entry->d_name);
        item.hidden = entry->d_name[0] == '.';
        item.directory = !item.hidden && is_passed_over(at(folder), *entry);
        listed.push_back({order_of(item.name), item});
    }
    if (listed.empty())
        return SearchResult::none;
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return listed_before(a, b); });
    found.reserve(listed.size());
    for (const Listed& item : listed)
        found.push_back(item.entry);
    return SearchResult::matched;
}
