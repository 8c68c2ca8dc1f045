#include "app/walk/walk_tree.hpp"

#include <chrono>
#include <new>
#include <utility>

#include "app/messages.hpp"

namespace {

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

}  // namespace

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

void let_go_if_done(Walk& walk, Node& node)
{
    if (node.parent != nullptr && node.finished && node.unopened == 0 && node.users == 0 &&
        node.folder.handle != -1) {
        node.folder = Folder();
        --walk.kept;
    }
}

void keep_what_the_limit_allows(Walk& walk)
{
    walk.most_kept = folders_to_keep(walk.threads);
    std::vector<Node*> left{walk.top};
    while (!left.empty() && walk.kept > walk.most_kept) {
        Node& node = *left.back();
        left.pop_back();
        if (node.parent != nullptr && node.finished && node.users == 0 && node.folder.handle != -1) {
            node.folder = Folder();
            --walk.kept;
        }
        for (const std::unique_ptr<Node>& child : node.children)
            if (child != nullptr)
                left.push_back(child.get());
    }
}

int open_node(Walk& walk, Node& node, bool& counted, bool& short_of_handles)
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
    short_of_handles = result != 0 && last_failure() != Failure::other;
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

void print_in_order(Walk& walk, Node*& node, bool wait)
{
    // Often enough for a line that looks alive, rarely enough to cost
    // nothing beside the work.
    constexpr auto kWatchEvery = std::chrono::milliseconds(100);
    const Watcher* watcher = walk.watcher;
    std::unique_lock<std::mutex> guard(walk.lock);
    while (node != nullptr) {
        while (!node->finished) {
            if (watcher != nullptr)
                (*watcher)(walk.totals);
            if (!wait)
                return;
            if (watcher != nullptr)
                walk.output_changed.wait_for(guard, kWatchEvery);
            else
                walk.output_changed.wait(guard);
        }
        // Printed in place, with no copy that memory could refuse; a
        // worker with a message to add waits meanwhile.
        print_text(node->said);
        if (node->unsaid)
            print_unsaid(*node);
        if (watcher != nullptr)
            (*watcher)(walk.totals);
        node = node->next_child < node->children.size() ? node->children[node->next_child++].get() : next_after(node);
    }
}
