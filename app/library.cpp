#include "app/library.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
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
    // own folder through it: one open folder per level at most in a chain.
    Folder folder;
    size_t unopened = 0;  // children that have yet to open their folder
    std::string said;     // its messages so far
    size_t printed = 0;   // of `said`
    bool finished = false;  // its work done and its children known
    std::vector<std::unique_ptr<Node>> children;
    size_t next_child = 0;  // the next to print
};

struct Walk {
    std::string start;  // the start's full path
    const std::vector<SheetName>& names;
    const SheetOptions& options;
    std::mutex lock;
    std::condition_variable work_changed;   // for the workers
    std::condition_variable output_changed;  // for the printer
    std::vector<Node*> pending;  // the last in, the next out: depth first
    size_t working = 0;          // nodes taken and not yet finished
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

struct Delivery {
    Walk& walk;
    Node& node;
};

void deliver(void* to, std::string_view line)
{
    auto& delivery = *static_cast<Delivery*>(to);
    const std::lock_guard<std::mutex> guard(delivery.walk.lock);
    delivery.node.said += line;
    delivery.walk.output_changed.notify_one();
}

// Opens the node's folder through its parent's, which the last child to
// open its own lets go of.
int open_node(Walk& walk, Node& node)
{
    Node& parent = *node.parent;
    const int result = open_folder(parent.folder, node.name.c_str(), node.folder);
    const std::lock_guard<std::mutex> guard(walk.lock);
    if (--parent.unopened == 0)
        parent.folder = Folder();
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

// The album in the node's folder, if it holds one, and the subdirectories,
// in `names`; -1 when something failed.
int handle_folder(Walk& walk, Node& node, Messages& messages, std::vector<std::string>& names)
{
    if (node.parent != nullptr && open_node(walk, node) != 0) {
        name_node(walk, node, messages);
        print_message(messages, "Failed to read the directory.\n");
        return -1;
    }
    int status = 0;
    if (holds_track_files(node.folder)) {
        name_node(walk, node, messages);
        {
            const std::lock_guard<std::mutex> guard(walk.lock);
            ++walk.albums;
        }
        for (const SheetName& name : walk.names)
            status |= write_cue_sheet(Album{node.folder, messages}, name, walk.options);
    }
    if (list_subdirectories(node.folder, names) != 0) {
        if (messages.prefix.empty())
            name_node(walk, node, messages);
        print_message(messages, "Failed to read the directory.\n");
        status = -1;
    }
    return status;
}

// One directory, from taking it to handing its children to the workers.
void work_on(Walk& walk, Node& node)
{
    Delivery delivery{walk, node};
    Messages messages{deliver, &delivery, ""};
    int status = -1;
    std::vector<std::unique_ptr<Node>> children;
    std::unique_lock<std::mutex> guard(walk.lock, std::defer_lock);
    try {
        std::vector<std::string> names;
        status = handle_folder(walk, node, messages, names);
        for (std::string& name : names) {
            auto child = std::make_unique<Node>();
            child->parent = &node;
            child->name = std::move(name);
            children.push_back(std::move(child));
        }
        guard.lock();
        walk.pending.reserve(walk.pending.size() + children.size());
    } catch (...) {
        if (guard.owns_lock())
            guard.unlock();
        // The subdirectories are lost with the memory: the node says so
        // under its own path, if even that can be had.
        children.clear();
        status = -1;
        try {
            name_node(walk, node, messages);
            print_message(messages, "Memory allocation failed.\n");
        } catch (...) {
        }
        guard.lock();
    }
    walk.status |= status;
    node.unopened = children.size();
    if (children.empty())
        node.folder = Folder();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        walk.pending.push_back(it->get());  // room was made above
    node.children = std::move(children);
    node.finished = true;
    --walk.working;
    walk.work_changed.notify_all();
    walk.output_changed.notify_one();
}

// A worker: takes directories, the latest found first, until none is left
// and none is being worked on (which could find more).
void work(Walk& walk)
{
    std::unique_lock<std::mutex> guard(walk.lock);
    for (;;) {
        walk.work_changed.wait(guard, [&] { return !walk.pending.empty() || walk.working == 0; });
        if (walk.pending.empty())
            return;
        Node* node = walk.pending.back();
        walk.pending.pop_back();
        ++walk.working;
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
    Walk walk{"", names, options, {}, {}, {}, {}, 0, 0, 0};
    Node start;
    if (open_current_folder(start.folder) != 0) {
        print_message(Messages{nullptr, nullptr, ".: "}, "Failed to read the directory.\n");
    } else {
        walk.start = start.folder.path;
        walk.pending.push_back(&start);
        Workers workers;
        if (start_workers(workers, jobs, [&walk] { work(walk); }) != 0 && workers.threads.empty()) {
            print_message(Messages{}, "Memory allocation failed.\n");
            return -1;
        }
        print_in_order(walk, start);
    }
    if (walk.albums == 0) {
        print_message(Messages{}, "No albums found.\n");
        return -1;
    }
    return walk.status;
}
