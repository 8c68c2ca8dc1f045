// Stopped runs on Windows: Ctrl-C, Ctrl-Break, closing the console, logging
// off and shutting down remove the sheet's temporary name, if one stands,
// and then let the system end the run as it would have. The system calls
// the handler on a thread of its own, so the name is read and changed only
// under a lock; the handler keeps that lock, so that the run cannot go on
// to move or create a name while it ends.
#include <windows.h>

#include <string>

#include "platform/sheet_steps.hpp"
#include "platform/win32/wide.hpp"

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
// The wide name, made when the name is set, so that the handler only reads.
std::wstring g_remove_on_stop;

BOOL WINAPI on_stop(DWORD)
{
    AcquireSRWLockExclusive(&g_lock);
    if (!g_remove_on_stop.empty())
        DeleteFileW(g_remove_on_stop.c_str());
    g_remove_on_stop.clear();
    return FALSE;  // on to the default handler, which ends the process
}

}  // namespace

void watch_for_stops()
{
    static bool watching = false;
    if (!watching)
        watching = SetConsoleCtrlHandler(on_stop, TRUE) != 0;
}

void remove_on_stop(const char* path)
{
    g_remove_on_stop = path != nullptr ? wide_path(path) : std::wstring();
}

void hold_stops()
{
    AcquireSRWLockExclusive(&g_lock);
}

void release_stops()
{
    ReleaseSRWLockExclusive(&g_lock);
}
