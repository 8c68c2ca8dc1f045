#include "app/library.hpp"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "app/walk_tree.hpp"
#include "platform/platform.hpp"

namespace {

// An attempt's messages are held until it is known to stand.
void deliver(void* to, std::string_view line)
{
    static_cast<std::string*>(to)->append(line);
}

// Names the node in its messages: only a node with something to say pays
// for its path, so that a deep chain of folders costs time in proportion
// to its paths, not to their squares.
void name_node(Walk& walk, Node& node, Messages& messages)
{
    const std::string relative = relative_path(node);
    messages.prefix = shown_name(relative) + ": ";
    if (node.parent != nullptr)
        node.folder.path = walk.start.ends_with(kPathSeparator) ? walk.start + relative
                                                                : walk.start + kPathSeparator + relative;
}

// What one attempt at a node found.
struct Attempt {
    int status = -1;
    bool album = false;
    bool short_of_resources = false;  // failed for want of memory or handles
    bool counted = false;             // see open_node
    std::string said;
    std::vector<std::string> names;   // of the subdirectories
};

// A folder that could not be opened or listed: for want of memory, as a
// run inside it says, or for good.
void print_unreadable(Messages& messages, Failure failure)
{
    if (failure == Failure::memory)
        print_out_of_memory(messages);
    else
        print_message(messages, "Failed to read the directory.\n");
}

// The album in the node's folder, if it holds one, and the subdirectories,
// from one listing that also serves the first sheet's scan; each further
// sheet's scan lists the folder afresh. A folder says "Failed to read the
// directory." once at most, and not after its album failed (its
// permissions changed, say): one line, as a run inside it gives; the
// failure counts all the same.
int handle_folder(Walk& walk, Node& node, Messages& messages, Attempt& attempt)
{
    if (node.parent != nullptr && node.folder.handle == -1 &&
        open_node(walk, node, attempt.counted, attempt.short_of_resources) != 0) {
        name_node(walk, node, messages);
        print_unreadable(messages, last_failure());
        return -1;
    }
    TextArena names;
    Listing listing;
    list_folder(node.folder, listing, names);
    int status = 0;
    if (holds_track_files(listing)) {
        name_node(walk, node, messages);
        attempt.album = true;
        for (const SheetName& name : walk.names)
            status |= write_cue_sheet(Album{node.folder, messages, &name == &walk.names.front() ? &listing : nullptr},
                                      name, walk.options);
        attempt.short_of_resources = status != 0 && (messages.ran_short || last_failure() != Failure::other);
    }
    // What a listing that broke off found is walked all the same.
    subdirectories_of(listing, attempt.names);
    if (listing.result != ListResult::listed) {
        attempt.short_of_resources = attempt.short_of_resources || listing.failure != Failure::other;
        if (status == 0) {
            if (messages.prefix.empty())
                name_node(walk, node, messages);
            print_unreadable(messages, listing.failure);
        }
        return -1;
    }
    return status;
}

void try_node(Walk& walk, Node& node, Attempt& attempt)
{
    attempt.said.clear();
    attempt.names.clear();
    attempt.album = false;
    attempt.short_of_resources = false;
    Messages messages{deliver, &attempt.said, ""};
    try {
        attempt.status = handle_folder(walk, node, messages, attempt);
    } catch (const std::bad_alloc&) {
        attempt.status = -1;
        attempt.short_of_resources = true;
        attempt.names.clear();
        attempt.said.clear();
    }
}

// A failure with nothing said ran out of memory on the way: the folder
// says so, now that the attempt's memory is free, or else when it is
// printed (see print_in_order); never nothing.
void say_out_of_memory(Walk& walk, Node& node, Attempt& attempt)
{
    if (attempt.status == 0 || !attempt.said.empty())
        return;
    try {
        Messages messages{deliver, &attempt.said, ""};
        name_node(walk, node, messages);
        print_out_of_memory(messages);
    } catch (const std::bad_alloc&) {
        attempt.said.clear();
    }
}

// Waits until no other node is worked on, then holds the others back while
// this one is tried alone, with all the memory and handles the run has.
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
            attempt.status = -1;
            attempt.short_of_resources = true;
            attempt.said.clear();
        }
        if (attempt.status == 0 || !attempt.short_of_resources || alone)
            break;
        children.clear();
        wait_to_be_alone(walk);
        alone = true;
    }
    say_out_of_memory(walk, node, attempt);
    const std::lock_guard<std::mutex> guard(walk.lock);
    walk.alone = walk.alone && !alone;
    walk.status |= attempt.status;
    walk.ran_short = walk.ran_short || (attempt.status != 0 && attempt.short_of_resources);
    walk.albums += attempt.album ? 1 : 0;
    node.said = std::move(attempt.said);
    node.unsaid = attempt.status != 0 && node.said.empty();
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

// A worker: takes directories, the latest found first, until none is left
// and none is being worked on (which could find more). None is taken while
// one waits to be tried alone.
void work(Walk& walk)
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
        guard.lock();
    }
}

// The next node in the walk's order after `node`, whose messages and
// children are all printed; those finished with are let go.
Node* next_after(Node* node)
{
    while (node->parent != nullptr) {
        Node* parent = node->parent;
        parent->children[parent->next_child - 1].reset();
        if (parent->next_child < parent->children.size())
            return parent->children[parent->next_child++].get();
        node = parent;
    }
    return nullptr;
}

// The line of a folder whose worker had no memory left to say why it
// failed; without memory for its name either, the line stands alone.
void print_unsaid(const Node& node)
{
    try {
        print_out_of_memory(Messages{nullptr, nullptr, shown_name(relative_path(node)) + ": "});
    } catch (const std::bad_alloc&) {
        print_text("Memory allocation failed.\n");
    }
}

// Prints every node's messages in the walk's order, each as soon as it is
// said and all before it are printed.
void print_in_order(Walk& walk, Node& start)
{
    Node* node = &start;
    std::unique_lock<std::mutex> guard(walk.lock);
    while (node != nullptr) {
        walk.output_changed.wait(guard, [&] { return node->printed < node->said.size() || node->finished; });
        // Printed in place, with no copy that memory could refuse; a
        // worker with a message to add waits meanwhile.
        print_text(std::string_view(node->said).substr(node->printed));
        node->printed = node->said.size();
        if (!node->finished)
            continue;
        if (node->unsaid)
            print_unsaid(*node);
        node = node->next_child < node->children.size() ? node->children[node->next_child++].get() : next_after(node);
    }
}

}  // namespace

int write_library_sheets(const std::vector<SheetName>& names, const SheetOptions& options, unsigned jobs)
{
    Walk walk{.names = names, .options = options};
    Node start;
    if (open_current_folder(start.folder) != 0) {
        print_message(Messages{nullptr, nullptr, ".: "}, "Failed to read the directory.\n");
    } else {
        walk.start = start.folder.path;
        walk.pending.push_back(&start);
        Workers workers;
        {
            // The workers wait for what the handles allow: one that went
            // first would let go of every folder it finished with.
            const std::lock_guard<std::mutex> guard(walk.lock);
            start_workers(workers, jobs, [&walk] { work(walk); });
            walk.most_kept = folders_to_keep(static_cast<unsigned>(std::max<size_t>(1, workers.threads.size())));
        }
        // Where no thread could be started, the main one walks alone first.
        if (workers.threads.empty())
            work(walk);
        print_in_order(walk, start);
    }
    // A folder that ran short may have held albums: the run failed, but
    // did not find that there were none.
    if (walk.albums == 0) {
        if (!walk.ran_short)
            print_message(Messages{}, "No albums found.\n");
        return -1;
    }
    return walk.status;
}
