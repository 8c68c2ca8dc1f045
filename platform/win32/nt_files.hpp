#pragma once
// Files reached relative to an open folder's handle, through the native
// calls (ntdll), so that a folder renamed or swapped for a link after it
// was opened is never followed: every name below it is looked up in the
// directory the handle holds. A folder of -1 stands for no handle: the name
// is then a path, resolved as the Win32 calls resolve it. Internal to the
// platform layer.
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A handle closed when it goes out of scope.
struct OwnedHandle {
    OwnedHandle() = default;
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }

    HANDLE handle = INVALID_HANDLE_VALUE;
};

// How a file is opened: NtCreateFile's access, sharing, disposition
// (FILE_OPEN, FILE_CREATE) and options (FILE_DIRECTORY_FILE, ...), and the
// attributes of a file it creates.
struct NtOpen {
    ACCESS_MASK access = 0;
    ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ULONG disposition = FILE_OPEN;
    ULONG options = 0;
    ULONG attributes = FILE_ATTRIBUTE_NORMAL;
};

// `name` as the calls below take it: relative to a folder's handle, with
// "\" between its parts; without one, the path for the wide calls.
std::wstring name_below(intptr_t folder, std::string_view name);

// Opens `name` below `folder` (or the path `name` where folder is -1),
// synchronously. Returns the system's status, also as the thread's last
// error; `handle` is set where it succeeds.
NTSTATUS open_below(intptr_t folder, const std::wstring& name, const NtOpen& how, HANDLE& handle);

// Opens, as `how` says, what the name the system keeps for the open `file`
// leads to now, at any length (Wine's GetFinalPathNameByHandleW stops at
// 260 characters).
NTSTATUS open_by_kept_name(HANDLE file, const NtOpen& how, HANDLE& handle);

// Gives the open file `file` the name `name` below `folder`, replacing
// what has it. Returns the system's status, also as the thread's last
// error.
NTSTATUS rename_below(HANDLE file, intptr_t folder, const std::wstring& name);

// Gives the open file `file` the further name `name` below `folder` (a hard
// link), failing with STATUS_OBJECT_NAME_COLLISION where the name is
// taken. Returns the system's status, also as the thread's last error.
NTSTATUS link_below(HANDLE file, intptr_t folder, const std::wstring& name);

// Wine does some steps by the path a file or its folder was opened by, and
// fails them while that path leads elsewhere (the folder renamed away by
// another program). Calls `step` until it returns anything but kAgain, a
// millisecond apart, at most `attempts` times; kAgain where it never gave
// anything else.
constexpr int kAgain = 2;
int until_settled(int attempts, const std::function<int()>& step);

// Tries at a step that must not fail for a swap: more than such a swap
// lasts, also on a busy machine.
constexpr int kSwapAttempts = 200;

// Removes the file `name` below `folder`, not following a link, and makes
// sure that it is gone: 0, or -1 where it cannot be removed.

int remove_below(intptr_t folder, const std::wstring& name);

// Calls `take` with each entry of the folder `folder` whose name matches
// `mask` (every entry where it is empty), in the system's order, "." and
// ".." included, through a handle of its own (a search keeps its place in
// the handle it goes through). Returns the status that ended the search:
// STATUS_NO_MORE_FILES, or STATUS_NO_SUCH_FILE where nothing matched, when
// it was whole.
NTSTATUS search_below(intptr_t folder, const std::wstring& mask,
                      const std::function<void(const FILE_ID_BOTH_DIR_INFORMATION&)>& take);
