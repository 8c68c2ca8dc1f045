// The limits a pool of workers lives within on POSIX: open files, which
// the run raises as far as the system lets and the pool needs, and
// address space (ulimit -v), which sizes the pool and the threads' stacks.
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

// An album's work (its scan, its sheet and the commit, with every option
// and in 8-bit locales) ran on workers with stacks of 24 KiB, measured by
// giving the pool that; a quarter of a MiB leaves ten times as much, also
// for a sanitized build's larger frames.
constexpr size_t kWorkerStack = 256 * 1024;
// Blocks from this size up are mapped on their own, and unmapped when
// freed, under a memory limit: else the allocator raises the size as big
// blocks are freed, and serves the next from a heap that gives no address
// space back.
constexpr int kMapped = 128 * 1024;

// What a run holds open besides its workers: standard input, output and
// error, and the folder a walk starts in. A worker holds at most a few
// files open at once (its folder, a listing, a track, the sheet, the
// sheet's directory, two folders on the way down to one let go of).
constexpr rlim_t kBase = 4, kPerWorker = 8;
// Folders a walk keeps for their subfolders, which it can do without, at
// a cost: a pool is shrunk before they go below this.
constexpr rlim_t kKept = 32;

// Address space, which a memory limit (ulimit -v) counts, the whole of
// each stack: the workers' stacks take at most a 64th of it, so that an
// album that ran out of memory in a busy pool finds nearly all of it when
// it is tried alone (the idle workers' stacks stay). Where that leaves
// room for one at most (below 32 MiB), none is started: the main thread
// walks alone, with the room a run inside one album has.
unsigned workers_in_address_space(unsigned wanted)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        wanted = std::min<rlim_t>(wanted, limit.rlim_cur / 64 / kWorkerStack);
    return wanted;
}

// The open files a walk with `workers` threads would have.
rlim_t files_needed(unsigned workers)
{
    return kBase + kKept + kPerWorker * workers;
}

}  // namespace

void set_up_worker_limits(unsigned workers)
{
    struct rlimit limit;
    const rlim_t needed = files_needed(workers_in_address_space(workers));
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max && limit.rlim_cur < needed) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, needed);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#ifdef __GLIBC__
    // Address space, which a memory limit (ulimit -v) counts: a worker
    // needs far less stack than the 8 MiB of the stack limit (see
    // kWorkerStack), and the allocator's arenas reserve 64 MiB each, one per busy
    // thread up to eight per processor. Two arenas cost some 6% on the
    // local 10,000-album library (1.92 s against 1.81 s with eight), and
    // with them a run under `ulimit -v 200000` writes what one with
    // `--jobs=1` writes. Under such a limit one arena: what a thread freed
    // in its own would stay out of reach of the album tried alone.
    struct rlimit space;
    const bool limited = getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY;
    mallopt(M_ARENA_MAX, limited ? 1 : 2);
    if (limited)
        mallopt(M_MMAP_THRESHOLD, kMapped);
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, kWorkerStack);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
#endif
}

unsigned workers_the_system_allows(unsigned wanted)
{
    wanted = workers_in_address_space(wanted);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    const rlim_t needed = files_needed(wanted);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return wanted;
    return std::min<unsigned>(wanted, limit.rlim_cur > kBase + kKept + kPerWorker
                                          ? static_cast<unsigned>((limit.rlim_cur - kBase - kKept) / kPerWorker)
                                          : 1);
}

void release_free_memory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

size_t folders_to_keep(unsigned workers)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    const rlim_t used = kBase + kPerWorker * workers;
    return limit.rlim_cur > used ? static_cast<size_t>(limit.rlim_cur - used) : 0;
}
