// A Folder's moves and end, the same on every system; only closing its
// handle differs.
#include <utility>

#include "platform/folder_handle.hpp"
#include "platform/platform.hpp"

Folder::Folder(Folder&& other) noexcept
    : handle(std::exchange(other.handle, -1)), path(std::move(other.path)), volume(other.volume), index(other.index)
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        close_folder_handle(handle);
        handle = std::exchange(other.handle, -1);
        path = std::move(other.path);
        volume = other.volume;
        index = other.index;
    }
    return *this;
}

Folder::~Folder()
{
    close_folder_handle(handle);
}
