// A sheet's bytes compared with an open file's and written to one, the same
// on every system; only the reads, writes and flushes differ
// (platform/sheet_steps.hpp).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/sheet_steps.hpp"

namespace {

// Read and written in steps, as a stream would write them: a sheet of a
// thousand tracks never asks the system for one read or write of megabytes.
constexpr size_t kStep = 64 * 1024;

}  // namespace

bool file_holds(intptr_t file, std::string_view bytes)
{
    uint64_t size = 0;
    if (size_of_file(file, size) != 0 || size != bytes.size())
        return false;
    char buffer[kStep];
    for (size_t done = 0; done < bytes.size();) {
        const long long got = read_file_at(file, done, buffer, std::min(kStep, bytes.size() - done));
        if (got <= 0 || std::memcmp(buffer, bytes.data() + done, static_cast<size_t>(got)) != 0)
            return false;
        done += static_cast<size_t>(got);
    }
    // A file that grew since its size was taken holds more.
    char beyond;
    return read_file_at(file, bytes.size(), &beyond, 1) == 0;
}

int write_temp(SheetFile& sheet, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const long long wrote = write_file_part(sheet.handle, bytes.data() + done, std::min(kStep, bytes.size() - done));
        if (wrote <= 0)
            return -1;
        done += static_cast<size_t>(wrote);
    }
    return flush_file(sheet.handle);
}
