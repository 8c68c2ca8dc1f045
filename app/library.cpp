#include "app/library.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "app/cue_writer.hpp"
#include "app/messages.hpp"
#include "platform/platform.hpp"

namespace {

// A directory of the library. Nodes make a tree in the walk's order; a
// node lives until its messages and those of everything below it are
// printed, and holds only its name, so that a deep tree costs memory in
// proportion to its paths, not to their squares.
struct Node {
    Node* parent = nullptr;
    std::string name;  // in the parent; empty for the start
    // Open from the node's own work until its last child has opened its
    // own folder through it, where the walk has handles to spare (see
    // Walk::most_kept); else let go of, and opened again by the children
    // that need it. The start's stays open for the whole walk.
    Folder folder;
    uint64_t volume = 0, index = 0;  // which directory it is, once opened
    size_t unopened = 0;  // children that have yet to open their folder
    size_t users = 0;     // children opening a folder through this one now
    std::string said;     // its messages, once its work is done
    size_t printed = 0;   // of `said`
    bool finished = false;  // its work done and its children known
    std::vector<std::unique_ptr<Node>> children;
    size_t next_child = 0;  // the next to print
};

struct Walk {
    std::string start{};  // the start's full path
    const std::vector<SheetName>& names;
    const SheetOptions& options;
    std::mutex lock{};
    std::condition_variable work_changed{};   // for the workers
    std::condition_variable output_changed{};  // for the printer
    std::vector<Node*> pending{};  // the last in, the next out: depth first
    size_t working = 0;          // nodes taken and not yet finished
    size_t busy = 0;             // of those, not waiting to be tried alone
    size_t waiting = 0;          // waiting to be tried alone
    bool alone = false;          // one is being tried alone
    size_t kept = 0;             // finished folders kept open for children
    size_t most_kept = 0;        // what the system's handles leave for them
    size_t albums = 0;
    int status = 0;
};

// The node's path below the start, as messages show it ("." for the start).
std::string relative_path(const Node& node)
{
    std::vector<const Node*> chain;
    for (const Node* at = &node; at->parent != nullptr; at = at->parent)
        chain.push_back(at);
    if (chain.empty())
        return ".";
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += kPathSeparator;
        path += (*it)->name;
    }
    return path;
}

// An attempt's messages are held until it is known to stand.
void deliver(void* to, std::string_view line)
{
    static_cast<std::string*>(to)->append(line);
}

// Lets go of a finished folder that no child needs any more; the walk's
// lock is held.
void let_go_if_done(Walk& walk, Node& node)
{
    if (node.parent != nullptr && node.finished && node.unopened == 0 && node.users == 0 &&
        node.folder.handle != -1) {
        node.folder = Folder();
        --walk.kept;
    }
}

// Opens `to`'s folder again from the open folder of `from`, above it, by
// the names between: each step without following a link, and each the
// very directory that was opened there first, so that a folder renamed or
// swapped for another since is refused, never entered.
int reopen(const Node& from, const Node& to, Folder& folder)
{
    std::vector<const Node*> way;
    for (const Node* at = &to; at != &from; at = at->parent)
        way.push_back(at);
    Folder step;
    for (auto it = way.rbegin(); it != way.rend(); ++it) {
        Folder next;
        if (open_folder(it == way.rbegin() ? from.folder : step, (*it)->name.c_str(), next) != 0 ||
            next.volume != (*it)->volume || next.index != (*it)->index)
            return -1;
        step = std::move(next);
    }
    folder = std::move(step);
    return 0;
}

// Opens the node's folder through its parent's, opened again from the
// nearest open folder above where it was let go of; `counted` is set once
// the parent no longer waits for this child.
int open_node(Walk& walk, Node& node, bool& counted)
{
    Node& parent = *node.parent;
    Node* from = &parent;
    {
        const std::lock_guard<std::mutex> guard(walk.lock);
        while (from->folder.handle == -1)
            from = from->parent;  // the start's is always open
        ++from->users;
    }
    Folder reopened;
    int result = from == &parent ? 0 : reopen(*from, parent, reopened);
    if (result == 0)
        result = open_folder(from == &parent ? parent.folder : reopened, node.name.c_str(), node.folder);
    const bool short_of_handles = result != 0 && short_of_resources();
    node.volume = node.folder.volume;
    node.index = node.folder.index;
    const std::lock_guard<std::mutex> guard(walk.lock);
    --from->users;
    if (!short_of_handles) {
        counted = true;
        --parent.unopened;
    }
    if (reopened.handle != -1 && parent.folder.handle == -1 && parent.unopened > 0 && walk.kept < walk.most_kept) {
        parent.folder = std::move(reopened);
        ++walk.kept;
    }
    let_go_if_done(walk, *from);
    let_go_if_done(walk, parent);
    return result;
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

// The album in the node's folder, if it holds one, and the subdirectories.
// A folder says "Failed to read the directory." once at most, and not
// after its album failed (its permissions changed, say): one line, as a
// run inside it gives; the failure counts all the same.
int handle_folder(Walk& walk, Node& node, Messages& messages, Attempt& attempt)
{
    if (node.parent != nullptr && node.folder.handle == -1 && open_node(walk, node, attempt.counted) != 0) {
        attempt.short_of_resources = short_of_resources();
        name_node(walk, node, messages);
        print_message(messages, "Failed to read the directory.\n");
        return -1;
    }
    int status = 0;
    if (holds_track_files(node.folder)) {
        name_node(walk, node, messages);
        attempt.album = true;
        for (const SheetName& name : walk.names)
            status |= write_cue_sheet(Album{node.folder, messages}, name, walk.options);
        attempt.short_of_resources = status != 0 && (messages.ran_short || short_of_resources());
    }
    if (list_subdirectories(node.folder, attempt.names) != 0) {
        attempt.short_of_resources = attempt.short_of_resources || short_of_resources();
        if (status == 0) {
            if (messages.prefix.empty())
                name_node(walk, node, messages);
            print_message(messages, "Failed to read the directory.\n");
        }
        status = -1;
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
        try {
            attempt.said.clear();
            name_node(walk, node, messages);
            print_message(messages, "Memory allocation failed.\n");
        } catch (const std::bad_alloc&) {
        }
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
        }
        if (attempt.status == 0 || !attempt.short_of_resources || alone)
            break;
        children.clear();
        wait_to_be_alone(walk);
        alone = true;
    }
    const std::lock_guard<std::mutex> guard(walk.lock);
    walk.alone = walk.alone && !alone;
    walk.status |= attempt.status;
    walk.albums += attempt.album ? 1 : 0;
    node.said = std::move(attempt.said);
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
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        walk.pending.push_back(it->get());  // room was made above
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
        start_workers(workers, jobs, [&walk] { work(walk); });
        {
            const std::lock_guard<std::mutex> guard(walk.lock);
            walk.most_kept = folders_to_keep(static_cast<unsigned>(std::max<size_t>(1, workers.threads.size())));
        }
        // Where no thread could be started, the main one walks alone first.
        if (workers.threads.empty())
            work(walk);
        print_in_order(walk, start);
    }
    if (walk.albums == 0) {
        print_message(Messages{}, "No albums found.\n");
        return -1;
    }
    return walk.status;
}
