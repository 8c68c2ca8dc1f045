#pragma once
// What the POSIX files share about folders: the descriptor the *at calls
// take, and a listing opened afresh. Internal to the platform layer.
#include <dirent.h>
#include <fcntl.h>

#include <memory>

#include "platform/platform.hpp"

// The descriptor that names are relative to: the folder's, or the current
// directory's.
inline int at(const Folder& folder)
{
    return folder.handle >= 0 ? static_cast<int>(folder.handle) : AT_FDCWD;
}

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// A new stream over the folder's entries; null when it cannot be listed.
// Every listing opens the folder anew, so that two listings never share a
// position.
DIR* open_listing(const Folder& folder);
