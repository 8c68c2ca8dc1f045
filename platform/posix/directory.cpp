// Directory search on POSIX systems: one pass over the current directory.
// Hidden means a name that starts with a dot.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>

#include "platform/platform.hpp"

namespace {

constexpr size_t kExpectedEntries = 1024;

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
bool name_before(const FoundEntry& a, const FoundEntry& b)
{
    const std::string_view x = a.name;
    const std::string_view y = b.name;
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

// Anything but a regular file is passed over like a directory; an entry
// that cannot be examined (a dangling link) is kept so that opening it
// reports the failure by name.
bool is_passed_over(const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return false;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return true;
    struct stat status;
    if (stat(entry.d_name, &status) != 0)
        return false;
    return !S_ISREG(status.st_mode);
}

}  // namespace

SearchResult search_directory(const char* extension, std::vector<FoundEntry>& found, TextArena& names)
{
    found.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("."), closedir);
    if (!directory)
        return SearchResult::none;
    bool matched = false;
    // Albums run to thousands of files; start with room for a large one.
    found.reserve(kExpectedEntries);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr && errno != 0)
            return SearchResult::failed;
        if (entry == nullptr)
            break;
        if (!ends_with_ignoring_case(entry->d_name, extension))
            continue;
        matched = true;
        FoundEntry item;
        item.name = names.copy(entry->d_name);
        item.hidden = entry->d_name[0] == '.';
        item.directory = !item.hidden && is_passed_over(*entry);
        found.push_back(std::move(item));
    }
    if (!matched)
        return SearchResult::none;
    std::sort(found.begin(), found.end(), [](const FoundEntry& a, const FoundEntry& b) { return name_before(a, b); });
    return SearchResult::matched;
}
