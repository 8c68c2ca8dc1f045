// Beginning, writing or abandoning a sheet, the same on every system: the
// system's own steps are in platform/sheet_steps.hpp. The name is only
// ever replaced by a complete, flushed and closed file, and a name that
// already holds the sheet is left alone, so that a rerun over an unchanged
// library rewrites nothing (backups and players that watch file times see
// no change).
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kNameAttempts = 100;

// Where the last part of `path` starts: after its last separator.
size_t base_start(std::string_view path)
{
    size_t start = path.size();
    while (start > 0 && path[start - 1] != '/' && path[start - 1] != kPathSeparator)
        --start;
    return start;
}

// Whether the last part of `path` can name a file: "." and ".." name
// directories, and a path that ends in a separator names none.
bool names_a_file(std::string_view path)
{
    const std::string_view base = path.substr(base_start(path));
    return !base.empty() && base != "." && base != "..";
}

// A fresh hidden name in `directory`; each call gives another.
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

}  // namespace

SheetFile::~SheetFile()
{
    discard_sheet(*this);
}

int begin_sheet(const Folder& folder, const char* name, SheetFile& sheet)
{
    // Checked as given too: Windows resolves "new\." to the file "new".
    if (!names_a_file(name) || resolve_sheet_name(folder, name, sheet) != 0 || !names_a_file(sheet.final_path))
        return -1;
    if (inspect_existing(sheet) != 0)
        return -1;
    // The temporary file is made only once the sheet's text is known; that
    // it can be made is checked now, before the album is scanned.
    return takes_new_files(sheet);
}

std::string directory_of(const std::string& path)
{
    return path.substr(0, base_start(path));
}

SheetCommit commit_sheet(SheetFile& sheet, std::string_view text)
{
    std::string buffer;
    const std::string_view bytes = bytes_on_disk(text, buffer);
    if (sheet.replaces) {
        const int same = holds_same_bytes(sheet, bytes, true);
        if (same != 0)
            return same > 0 ? SheetCommit::unchanged : SheetCommit::not_written;
    }
    if (create_temp(sheet) != 0) {
        discard_sheet(sheet);
        return SheetCommit::not_created;
    }
    bool ok = write_temp(sheet, bytes) == 0;
    ok = ok && give_hidden_name(sheet) == 0;
    ok = close_temp(sheet) == 0 && ok;
    if (!ok || move_into_place(sheet) != 0) {
        discard_sheet(sheet);
        return SheetCommit::not_written;
    }
    return SheetCommit::written;
}

bool sheet_is_current(SheetFile& sheet, std::string_view text)
{
    std::string buffer;
    return sheet.replaces && holds_same_bytes(sheet, bytes_on_disk(text, buffer), false) > 0;
}

namespace {

#ifndef NDEBUG
thread_local bool t_stops_held = false;
#endif

}  // namespace

StopGuard::StopGuard()
{
#ifndef NDEBUG
    assert(!t_stops_held);
    t_stops_held = true;
#endif
    hold_stops(previous_);
}

StopGuard::~StopGuard()
{
    release_stops(previous_);
#ifndef NDEBUG
    t_stops_held = false;
#endif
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

int claim_temp_name(SheetFile& sheet, const char* suffix, const std::function<Claim(const std::string&)>& make)
{
    const std::string directory = directory_of(sheet.final_path);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temp = temp_name(directory, suffix);
        StopGuard guard;
        const Claim claim = make(temp);
        if (claim == Claim::made) {
            sheet.temp_path = std::move(temp);
            remove_on_stop(sheet.folder, sheet.temp_path.c_str());
            return 0;
        }
        if (claim == Claim::failed)
            return -1;
    }
    return -1;
}
