#pragma once
// A parallel walk over the tree below the current directory, apart from
// the work in each folder: every folder opened (never through a link) and
// listed once, handed to the visitor, and what it says printed in the
// walk's order, depth first and by name. A visit that ran short of memory
// or handles is tried again alone before its failure stands.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/messages.hpp"
#include "platform/platform.hpp"

struct Node;

// What kept a folder from being handed over whole, as a value.
enum class WalkError {
    none,
    not_opened,  // the folder could not be opened (`listing` is empty)
    not_listed,  // its listing broke off or could not be made
};

// One folder, as the walk hands it to the visitor.
struct FolderVisit {
    const Node& node;        // its place in the walk (see folder_path)
    std::string_view start;  // the start's full path
    Folder& folder;          // open where `error` is not not_opened
    const Listing& listing;  // made once, for the walk and the visitor alike
    WalkError error = WalkError::none;
    Failure failure = Failure::other;  // why, where `error` says one came
};

// The visitor's answer for one folder.
struct VisitResult {
    bool enter = true;   // continue into the subdirectories, or skip them
    int status = 0;      // -1: the folder's work failed
    bool short_of_resources = false;  // failed for want of memory or handles
    bool found = false;  // it held what the walk looks for (an album)
    bool changed = false;  // its work changed something (wrote a sheet)
};

// Called for each folder, on any of the walk's threads at once, so it keeps
// no state but what it is handed; what it prints to `messages` comes out in
// the walk's order. Throws std::bad_alloc when memory runs out.
using Visitor = std::function<VisitResult(FolderVisit& visit, Messages& messages)>;

// The sum of a walk, so far or in the end.
struct WalkTotals {
    int status = 0;          // -1 where any folder failed
    size_t folders = 0;      // folders visited
    size_t found = 0;        // of those, the ones that held what the walk looks for
    size_t found_changed = 0;  // of those found, the ones whose work changed something, and did not fail
    size_t found_failed = 0;   // of those found, the ones whose work failed
    size_t other_failed = 0;   // folders not found to hold anything that failed (unreadable)
    bool ran_short = false;  // a folder failed for want of memory or handles
};

// Shown the totals so far, from the thread that prints, now and then
// while the walk waits for a folder's work (a few times a second) and
// after each folder's lines.
using Watcher = std::function<void(const WalkTotals& totals)>;

// The folder's path below the start, as messages show it ("." for the
// start), and its full path.
std::string folder_path(const FolderVisit& visit);
std::string full_path(const FolderVisit& visit);

// Walks the tree below the current directory with `jobs` threads (the
// calling one alone where none could be started), each listing following
// the links whose names end in one of `opened` (see list_folder). Returns
// -1, after saying so, when the current directory cannot be opened.
int walk_folders(unsigned jobs, std::span<const std::string_view> opened, const Visitor& visitor, WalkTotals& totals,
                 const Watcher& watcher = nullptr);
