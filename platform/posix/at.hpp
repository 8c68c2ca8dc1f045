#pragma once
// What the POSIX files share about folders: the descriptor the *at calls
// take. Internal to the platform layer.
#include <fcntl.h>

#include "platform/platform.hpp"

// The descriptor that names are relative to: the folder's, or the current
// directory's.
inline int at(const Folder& folder)
{
    return folder.handle >= 0 ? static_cast<int>(folder.handle) : AT_FDCWD;
}
