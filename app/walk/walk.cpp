#include "app/walk/walk.hpp"

#include <algorithm>
#include <cassert>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "app/walk/walk_tree.hpp"

namespace {

// An attempt's messages are held until it is known to stand.
void deliver(void* to, std::string_view line)
{
    static_cast<std::string*>(to)->append(line);
}

// What one attempt at a node found.
struct Attempt {
    VisitResult result;
    bool counted = false;  // see open_node
    std::string said;
    std::vector<std::string> names;  // of the subdirectories
};

// Opens and lists the node's folder and hands it to the visitor, with what
// failed on the way. The listing lives as long as the visit: the visitor
// may take it for its own (a scan).
void visit_node(Walk& walk, Node& node, Messages& messages, Attempt& attempt)
{
    TextArena names;
    Listing listing;
    FolderVisit visit{node, walk.start, node.folder, listing};
    bool short_of_handles = false;
    if (node.parent != nullptr && node.folder.handle == -1 &&
        open_node(walk, node, attempt.counted, short_of_handles) != 0) {
        visit.error = WalkError::not_opened;
        visit.failure = last_failure();
    } else {
        list_folder(node.folder, listing, names, walk.opened);
        visit.error = listing.result == ListResult::listed ? WalkError::none : WalkError::not_listed;
        visit.failure = listing.failure;
    }
    attempt.result = walk.visitor(visit, messages);
    // What a listing that broke off found is walked all the same.
    if (attempt.result.enter)
        subdirectories_of(listing, attempt.names);
}

void try_node(Walk& walk, Node& node, Attempt& attempt)
{
    attempt.said.clear();
    attempt.names.clear();
    attempt.result = VisitResult();
    Messages messages{deliver, &attempt.said, ""};
    try {
        visit_node(walk, node, messages, attempt);
    } catch (const std::bad_alloc&) {
        attempt.result = VisitResult{.status = -1, .short_of_resources = true};
        attempt.names.clear();
        attempt.said.clear();
    }
}

// A failure with nothing said ran out of memory on the way: the folder
// says so, now that the attempt's memory is free, or else when it is
// printed (see print_in_order); never nothing.
void say_out_of_memory(Node& node, Attempt& attempt)
{
    if (attempt.result.status == 0 || !attempt.said.empty())
        return;
    try {
        print_out_of_memory(Messages{deliver, &attempt.said, shown_name(relative_path(node)) + ": "});
    } catch (const std::bad_alloc&) {
        attempt.said.clear();
    }
}

// Waits until no other node is worked on, then holds the others back while
// this one is tried alone, with all the memory and handles the run has
// (also where its limit on open files was lowered while it ran).
void wait_to_be_alone(Walk& walk)
{
    std::unique_lock<std::mutex> guard(walk.lock);
    --walk.busy;
    ++walk.waiting;
    walk.work_changed.notify_all();
    walk.work_changed.wait(guard, [&] { return walk.busy == 0 && !walk.alone; });
    --walk.waiting;
    ++walk.busy;
    walk.alone = true;
    release_free_memory();
    keep_what_the_limit_allows(walk);
}

// The node's children, and room for them among the pending; an attempt
// that has no memory for them failed for want of it.
void make_children(Walk& walk, Node& node, Attempt& attempt, std::vector<std::unique_ptr<Node>>& children)
{
    try {
        for (std::string& name : attempt.names) {
            auto child = std::make_unique<Node>();
            child->parent = &node;
            child->name = std::move(name);
            children.push_back(std::move(child));
        }
        const std::lock_guard<std::mutex> guard(walk.lock);
        walk.pending.reserve(walk.pending.size() + children.size());
    } catch (const std::bad_alloc&) {
        children.clear();
        attempt.result.status = -1;
        attempt.result.short_of_resources = true;
        attempt.said.clear();
    }
}

// Hands the attempt's outcome and the node's children to the walk; the
// walk's lock is held.
void finish_node(Walk& walk, Node& node, Attempt& attempt, bool alone, std::vector<std::unique_ptr<Node>>& children)
{
    const VisitResult& result = attempt.result;
    walk.alone = walk.alone && !alone;
    walk.totals.status |= result.status;
    walk.totals.ran_short = walk.totals.ran_short || (result.status != 0 && result.short_of_resources);
    walk.totals.folders += 1;
    walk.totals.found += result.found ? 1 : 0;
    walk.totals.found_changed += result.found && result.changed && result.status == 0 ? 1 : 0;
    walk.totals.found_failed += result.found && result.status != 0 ? 1 : 0;
    walk.totals.other_failed += !result.found && result.status != 0 ? 1 : 0;
    node.said = std::move(attempt.said);
    node.unsaid = result.status != 0 && node.said.empty();
    if (!attempt.counted) {
        --node.parent->unopened;
        let_go_if_done(walk, *node.parent);
    }
    node.unopened = children.size();
    if (node.parent != nullptr) {
        if (children.empty() || walk.kept >= walk.most_kept)
            node.folder = Folder();
        else
            ++walk.kept;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        assert(walk.pending.size() < walk.pending.capacity());  // room was made above: never throws
        walk.pending.push_back(it->get());
    }
    node.children = std::move(children);
    node.finished = true;
    --walk.working;
    --walk.busy;
    walk.work_changed.notify_all();
    walk.output_changed.notify_one();
}

// One directory, from taking it to handing its children to the workers. A
// node that failed for want of memory or handles, which the other workers
// may have held, is tried again alone; only then its failure stands.
void work_on(Walk& walk, Node& node)
{
    Attempt attempt;
    attempt.counted = node.parent == nullptr;
    bool alone = false;
    std::vector<std::unique_ptr<Node>> children;
    for (;;) {
        try_node(walk, node, attempt);
        make_children(walk, node, attempt, children);
        if (attempt.result.status == 0 || !attempt.result.short_of_resources || alone)
            break;
        children.clear();
        wait_to_be_alone(walk);
        alone = true;
    }
    say_out_of_memory(node, attempt);
    const std::lock_guard<std::mutex> guard(walk.lock);
    finish_node(walk, node, attempt, alone, children);
}

// A worker: takes directories, the latest found first, until none is left
// and none is being worked on (which could find more). None is taken while
// one waits to be tried alone. The main thread, working alone, prints
// what it can after each (`printing`, see print_in_order).
void work(Walk& walk, Node** printing = nullptr)
{
    std::unique_lock<std::mutex> guard(walk.lock);
    for (;;) {
        walk.work_changed.wait(guard, [&] {
            return (!walk.pending.empty() && walk.waiting == 0 && !walk.alone) || walk.working == 0;
        });
        if (walk.pending.empty())
            return;
        Node* node = walk.pending.back();
        walk.pending.pop_back();
        ++walk.working;
        ++walk.busy;
        guard.unlock();
        work_on(walk, *node);
        if (printing != nullptr)
            print_in_order(walk, *printing, false);
        guard.lock();
    }
}

}  // namespace

std::string folder_path(const FolderVisit& visit)
{
    return relative_path(visit.node);
}

std::string full_path(const FolderVisit& visit)
{
    if (visit.node.parent == nullptr)
        return std::string(visit.start);
    const std::string relative = relative_path(visit.node);
    std::string path(visit.start);
    if (!path.ends_with(kPathSeparator))
        path += kPathSeparator;
    return path + relative;
}

int walk_folders(unsigned jobs, std::span<const std::string_view> opened, const Visitor& visitor, WalkTotals& totals,
                 const Watcher& watcher)
{
    Walk walk{.visitor = visitor, .watcher = watcher ? &watcher : nullptr, .opened = opened};
    Node start;
    walk.start = current_directory();
    if (walk.start.empty() || open_current_folder(start.folder) != 0)
        return -1;
    walk.pending.push_back(&start);
    walk.top = &start;
    {
        Workers workers;
        {
            // The workers wait for what the handles allow: one that went
            // first would let go of every folder it finished with.
            const std::lock_guard<std::mutex> guard(walk.lock);
            start_workers(workers, jobs, [&walk] { work(walk); });
            walk.threads = static_cast<unsigned>(std::max<size_t>(1, workers.threads.size()));
            walk.most_kept = folders_to_keep(walk.threads);
        }
        // Where no thread was started, the main one walks alone.
        Node* printing = &start;
        if (workers.threads.empty())
            work(walk, &printing);
        print_in_order(walk, printing, true);
    }
    totals = walk.totals;
    return 0;
}
