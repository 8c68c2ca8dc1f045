#pragma once
// Closing a Folder's handle, the one step of its moves and end
// (platform/folder.cpp) that differs by system. Internal to the platform
// layer.
#include <cstdint>

// Closes the system's handle of a folder (a descriptor on POSIX, a HANDLE
// on Windows); -1 holds none.
void close_folder_handle(intptr_t handle);
