// The pool start_workers starts, as the limits of the process allow it:
// starting one changes no limit, and set_up_worker_limits, which a run
// calls first, raises the limit on open files as far as the pool needs and
// the hard limit lets. Each case runs in a process of its own, so that the
// tests' process keeps its limits. Windows bounds handles by memory alone.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

namespace {

rlim_t open_file_limit()
{
    struct rlimit limit;
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

// The stack size new threads get; 0 where the system does not say.
size_t default_stack_size()
{
    size_t size = 0;
#ifdef __GLIBC__
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
#endif
    return size;
}

size_t workers_started(unsigned wanted)
{
    Workers workers;
    start_workers(workers, wanted, [] {});
    return workers.threads.size();
}

// A walk's pool needs 36 open files (the standard streams, the start, 32
// kept folders) and 8 per worker: 100 for 8 workers.
struct PoolCase {
    const char* label;
    rlim_t soft, hard;
    size_t started;        // of 8, before the set-up
    rlim_t raised;         // the soft limit after it
    size_t started_after;  // of 8, after it
};

// What a pool under `c` does otherwise than it should, one phrase each.
std::string pool_mismatch(const PoolCase& c)
{
    const struct rlimit set = {c.soft, c.hard};
    std::string wrong = setrlimit(RLIMIT_NOFILE, &set) == 0 ? "" : "limit not set; ";
    const size_t stack = default_stack_size();
    if (workers_started(8) != c.started)
        wrong += "workers before the set-up; ";
    if (open_file_limit() != c.soft || default_stack_size() != stack)
        wrong += "start_workers changed a limit; ";
    set_up_worker_limits(8);
    if (open_file_limit() != c.raised)
        wrong += "the limit set up; ";
    if (workers_started(8) != c.started_after)
        wrong += "workers after the set-up; ";
    // What a walk may keep is read from the raised limit.
    if (folders_to_keep(static_cast<unsigned>(c.started_after)) != 32)
        wrong += "folders kept; ";
#ifdef __GLIBC__
    if (default_stack_size() != 256 * 1024)
        wrong += "stack size; ";
#endif
    return wrong;
}

TEST(WorkerLimits, PoolFollowsTheLimitOnOpenFilesThatTheSetUpRaises)
{
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 100)
        GTEST_SKIP() << "the hard limit on open files is " << limit.rlim_max << ", below 100";
    const PoolCase cases[] = {
        {"raised to what the pool needs", 60, limit.rlim_max, 3, 100, 8},
        {"held by the hard limit", 60, 60, 3, 60, 3},
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(
            {
                const std::string wrong = pool_mismatch(c);
                std::fputs(wrong.c_str(), stderr);
                std::exit(wrong.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
#endif  // _WIN32
