// Directories on POSIX systems: each is an open descriptor, and every call
// inside it is relative to that (the *at calls), so that nothing changes the
// current directory and albums can be worked on side by side. A walk enters
// a directory only by its name in its parent and never through a symbolic
// link, also one swapped in after the listing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/folder_handle.hpp"
#include "platform/platform.hpp"
#include "platform/posix/at.hpp"

namespace {

bool is_real_directory(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// A directory one may open but not search (read but no execute permission)
// cannot be worked in: it counts as one that cannot be read.
int open_searchable(int parent, const char* name, int flags, Folder& folder)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstatat(fd, ".", &status, 0) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    folder = Folder();
    folder.handle = fd;
    folder.volume = static_cast<uint64_t>(status.st_dev);
    folder.index = static_cast<uint64_t>(status.st_ino);
    return fd;
}

}  // namespace

const char kPathSeparator = '/';

void close_folder_handle(intptr_t handle)
{
    if (handle >= 0)
        close(static_cast<int>(handle));
}

int open_folder(const Folder& parent, const char* name, Folder& child)
{
    if (open_searchable(at(parent), name, O_NOFOLLOW, child) < 0)
        return -1;
    // Below a folder the caller knows the path, and pays for it only where
    // it is needed; each level copying its parent's would make a deep
    // chain cost the square of its length.
    if (parent.handle >= 0)
        return 0;
    child.path = name[0] == '/' ? std::string() : parent.path.empty() ? current_directory() : parent.path;
    if (!child.path.empty() && child.path.back() != '/')
        child.path += '/';
    child.path += name;
    return 0;
}

int open_current_folder(Folder& folder)
{
    if (open_searchable(AT_FDCWD, ".", 0, folder) < 0)
        return -1;
    folder.path = current_directory();
    return folder.path.empty() ? -1 : 0;
}

int list_subdirectories(const Folder& folder, std::vector<std::string>& names)
{
    names.clear();
    DirectoryStream directory(open_listing(folder));
    if (!directory)
        return -1;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] != '.' && is_real_directory(at(folder), *entry))
            names.emplace_back(entry->d_name);
    }
    if (errno != 0)
        return -1;
    std::sort(names.begin(), names.end());
    return 0;
}

bool short_of_resources()
{
    return errno == EMFILE || errno == ENFILE || errno == ENOMEM;
}

bool out_of_memory()
{
    return errno == ENOMEM;
}

std::string current_directory()
{
    std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    return path ? std::string(path.get()) : std::string();
}
