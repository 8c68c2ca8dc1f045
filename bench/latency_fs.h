/* What the operations of latency_fs (latency_ops.c) share with its main
 * program (latency_fs.c). */
#ifndef VELUMIR_BENCH_LATENCY_FS_H
#define VELUMIR_BENCH_LATENCY_FS_H

#define FUSE_USE_VERSION 312
#define _GNU_SOURCE
#include <fuse.h>

#define UNUSED __attribute__((unused))

/* The source directory that the mount mirrors. */
extern int source_fd;
extern const struct fuse_operations latency_operations;

/* Whether listings give every entry's kind as unknown (--unknown-types). */
int types_unknown(void);
/* Waits the set time of one request. */
void wait_request(void);
/* Waits unless this operation is the second half of a request. */
void wait_first_half(void);
/* The result of an operation that the library follows with a getattr. */
int then_getattr(int result);
/* Whether this getattr is that second half (and it is then used up). */
int take_followed_up(void);

#endif
