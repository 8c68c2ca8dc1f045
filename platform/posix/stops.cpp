// Stopped runs on POSIX systems: every signal that would end the run and
// can be caught (an interrupt, a termination request, a hangup, a closed
// pipe, a timer, a limit) removes the temporary names that stand, and then
// ends the run as the signal would have, so the exit status stays the
// signal's. Signals the run was started with ignored (a hangup under nohup,
// a closed pipe under some shells) stay ignored, and those the process
// already handles keep their handlers. Faults of the program's
// own (SIGSEGV, SIGABRT and the like) are left to their defaults.
//
// Worker threads take no stop signal but SIGXFSZ, which the system sends
// to the thread whose write outgrew the limit: the main thread handles
// every other one for all. The handler cannot take a lock, so each
// thread's slot says whether the thread is between creating or moving its
// name and recording that ("busy"); the handler first says it is stopping,
// then waits for every busy slot and removes the names recorded. A thread that finds the run
// stopping when it wants to start such a step waits for the end instead.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kStopSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                                SIGUSR2,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
                                SIGPOLL,
#endif
#ifdef SIGPWR
                                SIGPWR,
#endif
#ifdef SIGSTKFLT
                                SIGSTKFLT,
#endif
};

struct Slot {
    std::atomic<bool> busy{false};
    std::atomic<int> folder{-1};
    std::atomic<const char*> path{nullptr};
};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

Slot g_slots[kMostWorkers + 1];
std::atomic<bool> g_stopping{false};
thread_local unsigned t_slot = 0;
// What a stop writes to standard error first; its length is set last, so
// that the handler never reads a text half set.
char g_stop_text[4096];
std::atomic<size_t> g_stop_length{0};

// The signals that stop a run: those above, and the real-time signals,
// which end a run by default too.
sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kStopSignals)
        sigaddset(&set, signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        sigaddset(&set, signal_number);
    return set;
}

extern "C" void on_stop(int signal_number)
{
    g_stopping.store(true);
    // Nothing more can be done for the terminal where this fails.
    if (const size_t length = g_stop_length.exchange(0); length > 0)
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_stop_text, length);

    for (Slot& slot : g_slots) {
        while (slot.busy.load())
            ;  // a thread is creating or moving its name: a few system calls
        const char* path = slot.path.exchange(nullptr);
        if (path != nullptr)
            unlinkat(slot.folder.load(), path, 0);
    }
    // SA_RESETHAND has put back the default action, and the signal stays
    // blocked until the handler returns: then it ends the process.
    raise(signal_number);
}

// Ctrl-Z: what a stop writes (the status line's eraser) is written, and
// the run is suspended as it would have been; once it goes on (SIGCONT),
// the next Ctrl-Z is met the same way.
extern "C" void on_suspend(int)
{
    if (const size_t length = g_stop_length.load(); length > 0)
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_stop_text, length);
    raise(SIGTSTP);  // SA_RESETHAND has put back the default: it suspends
}

void arm_suspend()
{
    struct sigaction action = {};
    action.sa_handler = on_suspend;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
}

extern "C" void on_continue(int)
{
    arm_suspend();
}

}  // namespace

void set_up_stop_handlers()
{
    struct sigaction action = {};
    action.sa_handler = on_stop;
    action.sa_mask = stop_signals();  // one stop at a time
    action.sa_flags = SA_RESETHAND;
    const sigset_t set = action.sa_mask;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction previous;
        // Only what would end the run: a signal ignored (a hangup under
        // nohup) or handled by someone else (a test harness's timer)
        // keeps its disposition.
        if (sigismember(&set, signal_number) == 1 && sigaction(signal_number, nullptr, &previous) == 0 &&
            (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL)
            sigaction(signal_number, &action, nullptr);
    }
    struct sigaction previous;
    if (sigaction(SIGTSTP, nullptr, &previous) == 0 && (previous.sa_flags & SA_SIGINFO) == 0 &&
        previous.sa_handler == SIG_DFL) {
        struct sigaction resume = {};
        resume.sa_handler = on_continue;
        resume.sa_flags = SA_RESTART;
        sigaction(SIGCONT, &resume, nullptr);
        arm_suspend();
    }
}

void write_on_stop(std::string_view text)
{
    g_stop_length.store(0);
    const size_t length = std::min(text.size(), sizeof g_stop_text);
    if (length > 0)
        std::memcpy(g_stop_text, text.data(), length);
    g_stop_length.store(length);
}

void remove_on_stop(intptr_t folder, const char* path)
{
    Slot& slot = g_slots[t_slot];
    slot.folder.store(static_cast<int>(folder));
    slot.path.store(path);
}

void use_stop_slot(unsigned slot)
{
    t_slot = slot;
}

// What a thread had before is put back as it was: workers keep stop
// signals blocked for good.
void hold_stops(StopMask& previous)
{
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    Slot& slot = g_slots[t_slot];
    slot.busy.store(true);
    // The handler sets g_stopping before it looks at the slots, and this
    // thread set busy before looking at g_stopping: one of the two sees
    // the other. A stopping run ends without this thread.
    if (g_stopping.load()) {
        slot.busy.store(false);
        for (;;)
            pause();
    }
}

void release_stops(const StopMask& previous)
{
    g_slots[t_slot].busy.store(false);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void prepare_worker_start(bool starting, StopMask& previous)
{
    // New threads start with the mask of the thread that makes them. A
    // sheet that outgrows the file size limit sends SIGXFSZ to the thread
    // that writes it, and nowhere else: a worker takes that one itself, so
    // that it ends the run as it ends a run of one album.
    if (!starting) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return;
    }
    sigset_t set = stop_signals();
    sigdelset(&set, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
}
