// Directories on POSIX systems: each is an open descriptor, and every call
// inside it is relative to that (the *at calls), so that nothing changes the
// current directory and albums can be worked on side by side. A walk enters
// a directory only by its name in its parent and never through a symbolic
// link, also one swapped in after the listing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/folder_handle.hpp"
#include "platform/platform.hpp"
#include "platform/posix/at.hpp"

namespace {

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
    return open_searchable(at(parent), name, O_NOFOLLOW, child) < 0 ? -1 : 0;
}

int open_current_folder(Folder& folder)
{
    return open_searchable(AT_FDCWD, ".", 0, folder) < 0 ? -1 : 0;
}

Failure last_failure()
{
    if (errno == ENOMEM)
        return Failure::memory;
    return errno == EMFILE || errno == ENFILE ? Failure::handles : Failure::other;
}

std::string current_directory()
{
    std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    return path ? std::string(path.get()) : std::string();
}
