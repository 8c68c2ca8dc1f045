#pragma once
// The steps of a sheet that differ by system, which the shared sequence
// (platform/sheet_file.cpp) calls, and what that file offers them in turn
// (directory_of, claim_temp_name); and an open file's reads and writes,
// which the shared comparison and writing of a sheet's bytes are built on.
// Internal to the platform layer.
#include <cstddef>
#include <cstdint>
#include <functional>
#ifndef _WIN32
#include <signal.h>
#endif
#include <string>
#include <string_view>

#include "platform/platform.hpp"

// Finds where the sheet `name` in `folder` is written: sheet.final_path
// (on POSIX relative to sheet.folder, the folder's descriptor, with the
// links the name starts followed; on Windows relative to sheet.folder, the
// folder's handle, where the name stays inside the folder, else the full
// path with sheet.folder -1). -1 where it cannot be had.
int resolve_sheet_name(const Folder& folder, const char* name, SheetFile& sheet);

// Checks what the name holds now: nothing, or a regular file we may write,
// which the sheet then replaces.
int inspect_existing(SheetFile& sheet);

// Whether a new file can be made in the directory of the sheet's name: 0
// or -1.
int takes_new_files(const SheetFile& sheet);

// The directory part of `path` with its separator ("a/b/" for "a/b/c.cue"),
// or "" for a plain name.
std::string directory_of(const std::string& path);

// The sheet's bytes as the system ends its lines (CR LF on Windows); may
// use `buffer`.
std::string_view bytes_on_disk(std::string_view text, std::string& buffer);

// Whether the name already holds exactly `bytes`: 1 when it does (and,
// where `sync` asks, is now synced to disk, file and directory), 0 when it
// does not (or cannot be read), -1 when it does but could not be synced.
int holds_same_bytes(SheetFile& sheet, std::string_view bytes, bool sync);

// Makes the temporary file and opens it in sheet.handle, with the
// permissions the sheet gets.
int create_temp(SheetFile& sheet);

// Gives the written sheet, still open, the temporary name it is moved from
// (a file that had none so far gets one now; on Windows a second one, which
// outlives the handle: the handle is closed here and the first name goes
// with it); its temp_path holds that name.
int give_hidden_name(SheetFile& sheet);

// Closes the temporary file's handle; -1 when closing reports an error.
int close_temp(SheetFile& sheet);

// Removes the temporary name, if it can.
void remove_temp(SheetFile& sheet);

// Moves the closed temporary file onto the sheet's name, replacing it, and
// makes that lasting. The temporary name is cleared once it is gone: a -1
// after that means the new sheet is in place but may not survive a power
// cut.
int move_into_place(SheetFile& sheet);

enum class Claim {
    made,
    taken,  // the name exists already: another is tried
    failed,
};

// Gives the sheet a fresh hidden name beside its own, ".velumir-" and six
// letters or digits, then `suffix`: `make` creates the name it is given.
// Once made, sheet.temp_path holds it and a stop removes it; 0, or -1 when
// `make` failed or every name tried was taken.
int claim_temp_name(SheetFile& sheet, const char* suffix, const std::function<Claim(const std::string&)>& make);

// ---- An open file's bytes ---------------------------------------------------
// A sheet is compared with the file on its name and written to its
// temporary file the same way on every system (platform/sheet_bytes.cpp),
// over these calls of each system's own. `file` is the system's handle of an
// open file: a descriptor on POSIX, a HANDLE on Windows.

// The size of the open file; -1 where it is no regular file or its size
// cannot be had.
int size_of_file(intptr_t file, uint64_t& size);

// Reads up to `length` bytes at `offset`: the count read, 0 at the end of
// the file, or -1.
long long read_file_at(intptr_t file, uint64_t offset, char* out, size_t length);

// Writes up to `length` bytes where the last write ended: the count
// written (0 where none could be), or -1.
long long write_file_part(intptr_t file, const char* bytes, size_t length);

// Forces what was written to the open file to the disk: 0 or -1.
int flush_file(intptr_t file);

// Whether the open file holds exactly `bytes`, read in bounded steps.
bool file_holds(intptr_t file, std::string_view bytes);

// Writes all of `bytes` to the temporary file and forces them to the disk.
int write_temp(SheetFile& sheet, std::string_view bytes);

// ---- Stopped runs -----------------------------------------------------------
// A run stopped from outside (a signal such as Ctrl-C, a termination
// request or a closed pipe, terminal or console) removes the temporary
// names that the threads have set here before it ends, and nothing else,
// once main has set up the handlers (set_up_stop_handlers).
// Each thread has a slot of its own and sets, clears, creates and moves its
// name only while a StopGuard holds stops back, so a stop never falls
// between a name's creation or move and its bookkeeping.

// The file a stop removes for this thread: `path` in `folder` (kept alive
// by the caller until cleared), or none.
void remove_on_stop(intptr_t folder, const char* path);

// Which slot the calling thread uses: 0 for the main thread, 1 to
// kMostWorkers for the workers.
void use_stop_slot(unsigned slot);

// What a thread put aside when it held stops back, and puts back when it
// lets them through: on POSIX its signal mask as it was; Windows holds
// stops back with a lock, and keeps nothing.
#ifdef _WIN32
struct StopMask {};
#else
using StopMask = sigset_t;
#endif

// Holds stops back for the calling thread, `previous` receiving what
// release_stops puts back.
void hold_stops(StopMask& previous);
void release_stops(const StopMask& previous);

// Called with true before the workers are started and with false after,
// with the same `previous`: the threads started in between leave stops to
// the main thread.
void prepare_worker_start(bool starting, StopMask& previous);

// How many of `wanted` workers the system can serve: on POSIX as many as
// the address space and the limit on open files leave room for, as the
// process has them (set_up_worker_limits raises the latter).
unsigned workers_the_system_allows(unsigned wanted);

// Stops held back for the life of the value, which carries what it puts
// back. Scopes never nest: an inner one would let stops through while the
// outer still counts on them held (checked in debug builds).
class StopGuard {
public:
    StopGuard();
    ~StopGuard();
    StopGuard(const StopGuard&) = delete;
    StopGuard& operator=(const StopGuard&) = delete;

private:
    StopMask previous_;
};
