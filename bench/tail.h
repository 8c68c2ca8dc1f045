/* What both I/O floors do with a file (floor.c, overlap_floor.c). */
#ifndef VELUMIR_BENCH_TAIL_H
#define VELUMIR_BENCH_TAIL_H

enum { TAIL_SIZE = 4096 };

/* Whether `name` ends in ".mpc", in any case. */
int is_track_name(const char* name);

/* Opens the file `name` in the directory `at` (or AT_FDCWD), reads its last
 * TAIL_SIZE bytes and closes it: open, lseek, pread, close. Returns the
 * bytes read, or -1 when the file cannot be opened. */
long read_tail(int at, const char* name);

#endif
