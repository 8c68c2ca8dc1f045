// What a scan and a walk take from a folder's listing, the same on every
// system: only the listing itself is the system's.
#include <algorithm>

#include "platform/platform.hpp"
#include "text/ascii.hpp"

namespace {

// Compares bytes with ASCII letters folded, and a folded prefix sorts first; names equal when
// folded fall back to raw bytes, so "A.mpc" precedes "a.mpc" and the order stays strict for
// std::sort.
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

}  // namespace

SearchResult search_listing(const Listing& listing, const char* extension, std::vector<FoundEntry>& found)
{
    found.clear();
    if (listing.result == ListResult::unreadable)
        return SearchResult::unreadable;
    if (listing.result == ListResult::failed)
        return SearchResult::failed;
    for (const FolderEntry& entry : listing.entries)
        if (ends_with_ignoring_ascii_case(entry.name, extension))
            found.push_back({entry.name, entry.hidden, !entry.hidden && entry.kind != EntryKind::file});
    if (found.empty())
        return SearchResult::none;
    // A listing the system already orders keeps that order; any other is sorted, so the result
    // does not depend on how the listing came out.
    if (!kListingOrdered)
        std::sort(found.begin(), found.end(), name_before);
    return SearchResult::matched;
}

SearchResult search_directory(const Folder& folder, const char* extension, std::vector<FoundEntry>& found,
                              TextArena& names)
{
    Listing listing;
    const std::string_view opened(extension);
    // Only links whose names end in the extension are looked up for their kind.
    list_folder(folder, listing, names, {&opened, 1});
    return search_listing(listing, extension, found);
}

void subdirectories_of(const Listing& listing, std::vector<std::string>& names)
{
    names.clear();
    for (const FolderEntry& entry : listing.entries)
        if (!entry.hidden && entry.kind == EntryKind::directory)
            names.emplace_back(entry.name);
    // Plain byte order here, unlike the case-folded order of the matches.
    std::sort(names.begin(), names.end());
}
