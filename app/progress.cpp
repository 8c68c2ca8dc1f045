/*
 * Turns a tally into one line of text and shows it while a run goes. show_progress redraws the
 * line at most every 250 ms, and only while it is live. finish_progress erases the line, then
 * prints the line as a summary where that is asked for. Times count from the Progress's start.
 */
#include "app/progress.hpp"

#include <cstdio>

#include "app/messages.hpp"

namespace {

// A few times a second: a line that looks alive, at no cost to the run.
constexpr auto kDrawEvery = std::chrono::milliseconds(250);

std::string counted(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

double seconds_since(std::chrono::steady_clock::time_point started)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

std::string tally_line(const Tally& tally, bool dry_run, double seconds, bool done)
{
    std::string line = counted(tally.folders, "folder", "folders");
    if (tally.unreadable > 0)
        line += " (" + std::to_string(tally.unreadable) + " unreadable)";
    // The unchanged count is not kept but worked out: albums less written less failed, as in 331 -
    // 3 - 1 = 327.
    line += ", " + counted(tally.albums, "album", "albums") + ": " + std::to_string(tally.written) +
            (dry_run ? " would be written, " : " written, ") +
            std::to_string(tally.albums - tally.written - tally.failed) + " unchanged, " +
            std::to_string(tally.failed) + " failed, ";
    char time[32];
    // `done` adds "in ": "1.2 s" while the run goes, and "in 1.2 s" in the summary.
    std::snprintf(time, sizeof time, "%s%.1f s", done ? "in " : "", seconds);
    return line + time;
}

void show_progress(Progress& progress, const Tally& tally)
{
    const auto now = std::chrono::steady_clock::now();
    // With no terminal, or with a line drawn less than 250 ms ago, nothing is drawn, so a fast
    // loop costs only a clock read.
    if (!progress.live || now - progress.drawn < kDrawEvery)
        return;
    progress.drawn = now;
    show_status(tally_line(tally, progress.dry_run, seconds_since(progress.started), false));
}

void finish_progress(const Progress& progress, const Tally& tally, bool summary)
{
    // The line is erased even where no summary follows, so none of it is left on the terminal.
    clear_status();
    if (summary)
        print_error_line(tally_line(tally, progress.dry_run, seconds_since(progress.started), true) + "\n");
}
