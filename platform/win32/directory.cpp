// Directory search on Windows: the run-time's wildcard search, with its own
// case-insensitive matching and order, and the attribute bits hidden (0x02)
// and subdirectory (0x10).
#include <io.h>

#include <cerrno>

#include <string>

#include "platform/platform.hpp"

namespace {

constexpr unsigned kHidden = 0x02;
constexpr unsigned kSubdirectory = 0x10;

struct Search {
    intptr_t handle = -1;
    ~Search()
    {
        if (handle != -1)
            _findclose(handle);
    }
};

FoundEntry entry_of(const _finddata_t& data, TextArena& names)
{
    FoundEntry entry;
    entry.name = names.copy(data.name);
    entry.hidden = (data.attrib & kHidden) != 0;
    entry.directory = (data.attrib & kSubdirectory) != 0;
    return entry;
}

}  // namespace

SearchResult search_directory(const char* extension, std::vector<FoundEntry>& found, TextArena& names)
{
    found.clear();
    const std::string pattern = std::string("*") + extension;
    _finddata_t data;
    Search search;
    search.handle = _findfirst(pattern.c_str(), &data);
    if (search.handle == -1)
        return SearchResult::none;
    do
        found.push_back(entry_of(data, names));
    while (_findnext(search.handle, &data) == 0);
    // The search ends with ENOENT; anything else lost part of the listing.
    return errno == ENOENT ? SearchResult::matched : SearchResult::failed;
}
