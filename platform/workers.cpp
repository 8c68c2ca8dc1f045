// Worker threads, the same on every system: each has its own slot for the
// temporary name a stop must remove, and leaves stops to the main thread.
#include <new>
#include <system_error>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

Workers::~Workers()
{
    for (std::thread& thread : threads)
        thread.join();
}

int start_workers(Workers& workers, unsigned count, const std::function<void()>& work)
{
    count = workers_the_system_allows(count);
    // A pool of one is the caller's own thread, whose stack the work of a
    // run inside one album has too: a worker's would cost address space
    // beside it (a memory limit counts its whole stack).
    if (count <= 1)
        return 0;
    StopMask previous;
    prepare_worker_start(true, previous);
    int result = 0;
    try {
        for (unsigned slot = 1; slot <= count && slot <= kMostWorkers; ++slot)
            workers.threads.emplace_back([slot, work] {
                use_stop_slot(slot);
                work();
            });
    } catch (const std::system_error&) {
        // The system starts no more threads: those started do the work.
        result = -1;
    } catch (const std::bad_alloc&) {
        // Nor is there memory for another: the same.
        result = -1;
    }
    prepare_worker_start(false, previous);
    return result;
}
