// Walking a library on POSIX systems: a directory's subdirectories, not
// hidden (no leading dot), not reached through a symbolic link.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/platform.hpp"

namespace {

// The current directory, looked up once per change: full paths of FILE
// lines are made from it for every track.
std::string& cached_directory()
{
    static std::string path;
    return path;
}

bool is_real_directory(const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return lstat(entry.d_name, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

const char kPathSeparator = '/';

int list_subdirectories(std::vector<std::string>& names)
{
    names.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir("."), closedir);
    if (!directory)
        return -1;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory.get());
        if (entry == nullptr)
            break;
        if (entry->d_name[0] != '.' && is_real_directory(*entry))
            names.emplace_back(entry->d_name);
    }
    if (errno != 0)
        return -1;
    std::sort(names.begin(), names.end());
    return 0;
}

std::string current_directory()
{
    std::string& cached = cached_directory();
    if (cached.empty()) {
        std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
        if (path)
            cached = path.get();
    }
    return cached;
}

int change_directory(const std::string& path)
{
    cached_directory().clear();
    return chdir(path.c_str()) == 0 ? 0 : -1;
}
