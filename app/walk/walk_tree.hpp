#pragma once
// The tree of a walk (app/walk/walk.hpp): a node per directory, in the walk's
// order, what the workers share under one lock, the folders the nodes keep
// open for their subfolders, or let go of and open again by name, so that
// the handles a walk holds stay within what the system allows however
// deep the library, and the printing of what the nodes said in that order.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/walk/walk.hpp"
#include "platform/platform.hpp"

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
    bool unsaid = false;  // failed with no memory left to say so
    bool finished = false;  // its work done and its children known
    std::vector<std::unique_ptr<Node>> children;
    size_t next_child = 0;  // the next to print
};

struct Walk {
    std::string start{};  // the start's full path
    const Visitor& visitor;
    const Watcher* watcher = nullptr;  // shown the totals by the printer, if any
    std::span<const std::string_view> opened{};  // the names whose links a listing follows
    Node* top = nullptr;  // the start's node
    unsigned threads = 1;  // that work on nodes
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
    WalkTotals totals{};
};

// The node's path below the start, as messages show it ("." for the start).
std::string relative_path(const Node& node);

// Lets go of a finished folder that no child needs any more; the walk's
// lock is held.
void let_go_if_done(Walk& walk, Node& node);

// Sizes the folders kept open for children by the limit on handles the
// process has now, which may have been lowered since the walk began, and
// lets go of those beyond it that no child is opening a folder through:
// what is tried alone then has the handles the run has. The walk's lock
// is held.
void keep_what_the_limit_allows(Walk& walk);

// Opens the node's folder through its parent's, which is opened again from
// the nearest open folder above where it was let go of. `counted` is set
// once the parent no longer waits for this child (the open worked, or
// failed for good); `short_of_handles` when it failed for want of memory
// or handles, and may work later.
int open_node(Walk& walk, Node& node, bool& counted, bool& short_of_handles);

// Prints the nodes' messages in the walk's order from `node` on, each as
// soon as it is said and all before it are printed, and moves `node` past
// what is printed: with `wait`, until every node is (null); else as far as
// the nodes' work is done. Shows the walk's watcher, if any, the totals.
void print_in_order(Walk& walk, Node*& node, bool wait);
