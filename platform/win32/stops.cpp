// Stopped runs on Windows: Ctrl-C, Ctrl-Break, closing the console, logging
// off and shutting down remove the sheet's temporary name, if one stands,
// and then let the system end the run as it would have. The system calls
// the handler on a thread of its own, so the name is read and changed only
// under a lock; the handler keeps that lock, so that the run cannot go on
// to move or create a name while it ends.
#include <windows.h>

#include "platform/sheet_steps.hpp"

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
const char* g_remove_on_stop = nullptr;

BOOL WINAPI on_stop(DWORD)
{
    AcquireSRWLockExclusive(&g_lock);
    if (g_remove_on_stop != nullptr)
        DeleteFileA(g_remove_on_stop);
    g_remove_on_stop = nullptr;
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
    g_remove_on_stop = path;
}

void hold_stops()
{
    AcquireSRWLockExclusive(&g_lock);
}

void release_stops()
{
    ReleaseSRWLockExclusive(&g_lock);
}
