// Writing or abandoning a sheet, the same on every system: the name is only
// ever replaced by a complete, flushed and closed file, and a name that
// already holds the sheet is left alone, so that a rerun over an unchanged
// library rewrites nothing (backups and players that watch file times see
// no change).
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

SheetFile::~SheetFile()
{
    discard_sheet(*this);
}

SheetCommit commit_sheet(SheetFile& sheet, std::string_view text)
{
    std::string buffer;
    const std::string_view bytes = bytes_on_disk(text, buffer);
    if (sheet.replaces) {
        const int same = holds_same_bytes(sheet, bytes);
        if (same != 0)
            return same > 0 ? SheetCommit::done : SheetCommit::not_written;
    }
    if (create_temp(sheet) != 0) {
        discard_sheet(sheet);
        return SheetCommit::not_created;
    }
    bool ok = write_temp(sheet, bytes) == 0;
    ok = ok && name_sheet(sheet) == 0;
    ok = close_temp(sheet) == 0 && ok;
    if (!ok || move_into_place(sheet) != 0) {
        discard_sheet(sheet);
        return SheetCommit::not_written;
    }
    return SheetCommit::done;
}

void discard_sheet(SheetFile& sheet)
{
    close_temp(sheet);
    StopGuard guard;
    if (!sheet.temp_path.empty())
        remove_temp(sheet);
    remove_on_stop(sheet.folder, nullptr);
    sheet.temp_path.clear();
}

std::string temp_name(const std::string& directory, const char* suffix)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One sequence for all threads, started from the time and from where
    // the system placed it, so that runs and threads rarely try the same
    // name (a taken one is tried again).
    static std::atomic<uint64_t> counter{
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<uintptr_t>(&counter)};
    uint64_t state = (counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15u;
    std::string name = directory + ".velumir-";
    for (int i = 0; i < 6; ++i) {
        state ^= state >> 29;
        state *= 0xBF58476D1CE4E5B9u;
        name += kLetters[(state >> 32) % (sizeof kLetters - 1)];
    }
    return name + suffix;
}
