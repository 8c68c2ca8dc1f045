// Stopped runs on Windows: Ctrl-C, Ctrl-Break, closing the console, logging
// off and shutting down remove the temporary names that stand, and then
// end the run with the status the system would have given it. The system
// calls the handler on a thread of its own. Each thread changes its own slot, and
// creates or moves its name, while holding the lock shared; the handler
// takes it exclusively and keeps it, so that no thread can go on to move or
// create a name while the run ends.
#include <windows.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"
#include "platform/win32/nt_files.hpp"

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
// The names, made wide when a name is set, so that the handler only reads;
// each below its folder's handle, or a full path.
struct StopName {
    intptr_t folder = -1;
    std::wstring name;
};
StopName g_remove_on_stop[kMostWorkers + 1];
thread_local unsigned t_slot = 0;
constexpr UINT kStoppedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT
// What a stop writes to standard error first; set by the main thread
// under the lock shared.
std::string g_stop_text;

BOOL WINAPI on_stop(DWORD)
{
    AcquireSRWLockExclusive(&g_lock);
    DWORD written = 0;
    if (!g_stop_text.empty())
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_stop_text.data(), static_cast<DWORD>(g_stop_text.size()), &written,
                  nullptr);
    for (const StopName& slot : g_remove_on_stop)
        if (!slot.name.empty())
            remove_below(slot.folder, slot.name);
    // Ended here, with the status the default handler gives, rather than
    // by ExitProcess: that would stop the workers wherever they are (one
    // may hold the heap's or a stream's lock) and then run the run-time's
    // teardown, which would wait for that lock for ever.
    TerminateProcess(GetCurrentProcess(), kStoppedStatus);
    return TRUE;
}

}  // namespace

void set_up_stop_handlers()
{
    SetConsoleCtrlHandler(on_stop, TRUE);
}

void write_on_stop(std::string_view text)
{
    AcquireSRWLockShared(&g_lock);
    g_stop_text.assign(text);
    ReleaseSRWLockShared(&g_lock);
}

void remove_on_stop(intptr_t folder, const char* path)
{
    StopName& slot = g_remove_on_stop[t_slot];
    slot.name = path != nullptr ? name_below(folder, path) : std::wstring();
    slot.folder = folder;
}

void use_stop_slot(unsigned slot)
{
    t_slot = slot;
}

void hold_stops(StopMask&)
{
    AcquireSRWLockShared(&g_lock);
}

void release_stops(const StopMask&)
{
    ReleaseSRWLockShared(&g_lock);
}

void prepare_worker_start(bool, StopMask&)
{
    // The console handler runs on a thread of the system's own.
}
