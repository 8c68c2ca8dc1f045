// Stopped runs on POSIX systems: SIGINT, SIGTERM and SIGHUP remove the
// sheet's temporary name, if one stands, and then end the run as the signal
// would have, so the exit status stays the signal's. Signals the run was
// started with ignored (a hangup under nohup) stay ignored.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/sheet_steps.hpp"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: a lock-free atomic is safe to use there.
std::atomic<const char*> g_remove_on_stop{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kStopSignals)
        sigaddset(&set, signal_number);
    return set;
}

extern "C" void on_stop(int signal_number)
{
    const char* path = g_remove_on_stop.exchange(nullptr);
    if (path != nullptr)
        unlink(path);
    // SA_RESETHAND has put back the default action, and the signal stays
    // blocked until the handler returns: then it ends the process.
    raise(signal_number);
}

}  // namespace

void watch_for_stops()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    struct sigaction action = {};
    action.sa_handler = on_stop;
    action.sa_mask = stop_signals();  // one stop at a time
    action.sa_flags = SA_RESETHAND;
    for (const int signal_number : kStopSignals) {
        struct sigaction previous;
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
}

void remove_on_stop(const char* path)
{
    g_remove_on_stop.store(path);
}

void hold_stops()
{
    const sigset_t set = stop_signals();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void release_stops()
{
    const sigset_t set = stop_signals();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
