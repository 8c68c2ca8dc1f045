#pragma once
// A directory search of the wide API, closed when it goes out of scope.
// Internal to the platform layer.
#include <windows.h>

struct FindHandle {
    FindHandle() = default;
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
};
