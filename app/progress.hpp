#pragma once
// What a run says of itself on standard error: while a library run goes,
// a line on a terminal rewritten in place, and at its end one summary
// line ("362 folders, 331 albums: 3 written, 327 unchanged, 1 failed, in
// 1.2 s"). Standard output never carries either.
#include <chrono>
#include <cstddef>
#include <string>

struct Tally {
    size_t folders = 0;
    size_t unreadable = 0;  // folders that could not be read
    size_t albums = 0;
    size_t written = 0;  // albums with a sheet written (in a dry run: to be)
    size_t failed = 0;   // albums; the rest are unchanged
};

// The tally as one line, the time taken last; `done` says it is the
// summary ("in 1.2 s"), not the progress so far ("1.2 s").
std::string tally_line(const Tally& tally, bool dry_run, double seconds, bool done);

// What a run says of itself: the line while it goes, and the summary.
struct RunReport {
    bool progress = false;
    bool summary = false;
};

struct Progress {
    bool dry_run = false;
    bool live = false;  // the line is drawn: standard error is a terminal
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn{};
};

// Draws the tally so far, where the line is live and it was last drawn a
// while ago.
void show_progress(Progress& progress, const Tally& tally);

// Erases the line, then prints the summary where `summary` asks for it.
void finish_progress(const Progress& progress, const Tally& tally, bool summary);
