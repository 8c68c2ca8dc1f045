// The limits a pool of workers lives within on Windows: none to raise, as
// handles are bounded by memory alone.
#include <windows.h>

#include <cstdint>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

void set_up_worker_limits(unsigned)
{
    // Nothing to raise: handles are bounded by memory alone.
}

unsigned workers_the_system_allows(unsigned wanted)
{
    return wanted;
}

void release_free_memory()
{
    HeapCompact(GetProcessHeap(), 0);
}

size_t folders_to_keep(unsigned)
{
    return SIZE_MAX;  // handles are bounded by memory alone
}
