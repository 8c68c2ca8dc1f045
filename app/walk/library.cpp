#include "app/walk/library.hpp"

#include <string>

#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "app/track_list.hpp"
#include "app/walk/walk.hpp"
#include "platform/platform.hpp"

namespace {

// Names the folder in its messages, and gives it its full path for the
// FILE lines of -f and the {folder} of a pattern: only a folder with
// something to say pays for its path, so that a deep chain of folders
// costs time in proportion to its paths, not to their squares.
void name_folder(const FolderVisit& visit, Messages& messages, std::string& path)
{
    messages.prefix = shown_name(folder_path(visit)) + ": ";
    path = full_path(visit);
}

// A folder that could not be opened or listed: for want of memory, as a
// run inside it says, or for good.
void print_unreadable(Messages& messages, Failure failure)
{
    if (failure == Failure::memory)
        print_out_of_memory(messages);
    else
        print_message(messages, "Failed to read the directory.\n");
}

// The album in a folder of the walk, if it holds one, each sheet as a run
// inside the folder writes it: the walk's listing serves the first sheet
// name's scan, and each further one lists the folder afresh. A folder says
// "Failed to read the directory." once at most, and not after its album
// failed (its permissions changed, say): one line, as a run inside it
// gives; the failure counts all the same.
VisitResult visit_folder(FolderVisit& visit, Messages& messages, const std::vector<SheetName>& names,
                         const SheetOptions& options)
{
    VisitResult result;
    std::string path;
    if (visit.error == WalkError::not_opened) {
        name_folder(visit, messages, path);
        print_unreadable(messages, visit.failure);
        return {.status = -1, .short_of_resources = visit.failure != Failure::other};
    }
    if (holds_track_files(visit.listing)) {
        name_folder(visit, messages, path);
        result.found = true;
        for (const SheetName& name : names) {
            const Listing* listing = &name == &names.front() ? &visit.listing : nullptr;
            result.status |=
                write_cue_sheet(Album{visit.folder, messages, listing, path, &result.changed}, name, options);
        }
        result.short_of_resources =
            result.status != 0 && (messages.ran_short || last_failure() != Failure::other);
    }
    if (visit.error == WalkError::not_listed) {
        result.short_of_resources = result.short_of_resources || visit.failure != Failure::other;
        if (result.status == 0) {
            if (messages.prefix.empty())
                name_folder(visit, messages, path);
            print_unreadable(messages, visit.failure);
        }
        result.status = -1;
    }
    return result;
}

Tally tally_of(const WalkTotals& totals)
{
    return {totals.folders, totals.other_failed, totals.found, totals.found_changed, totals.found_failed};
}

}  // namespace

int write_library_sheets(const std::vector<SheetName>& names, const SheetOptions& options, unsigned jobs,
                         const RunReport& report)
{
    WalkTotals totals;
    const Visitor visitor = [&](FolderVisit& visit, Messages& messages) {
        return visit_folder(visit, messages, names, options);
    };
    Progress progress{.dry_run = options.dry_run, .live = report.progress};
    const Watcher watcher = [&](const WalkTotals& so_far) { show_progress(progress, tally_of(so_far)); };
    if (walk_folders(jobs, kTrackExtensions, visitor, totals, report.progress ? watcher : nullptr) != 0)
        print_message(Messages{nullptr, nullptr, ".: "}, "Failed to read the directory.\n");
    // A folder that ran short may have held albums: the run failed, but
    // did not find that there were none.
    if (totals.found == 0 && !totals.ran_short)
        print_message(Messages{}, "No albums found.\n");
    finish_progress(progress, tally_of(totals), report.summary);
    return totals.found == 0 ? -1 : totals.status;
}
