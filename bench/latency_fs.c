/* A simulated network share: a FUSE file system that mirrors a source
 * directory and waits a set time before answering each request, as a file
 * server one round trip away would. The kernel caches nothing of it (no
 * entry, attribute or negative-lookup caching, direct I/O, no readdirplus),
 * so every lookup, open, read, close and listing that a program makes is a
 * request that pays the wait. Requests are served by up to --threads
 * threads at once, so that a program with many requests in flight sees
 * them overlap, as it would against a real server. With --unknown-types
 * its listings give no entry's kind (DT_UNKNOWN), as some shares and older
 * file systems do, so that a program must look up each entry it needs the
 * kind of.
 *
 *   latency_fs --delay-us=1000 [--threads=256] [--unknown-types] SOURCE MOUNTPOINT [-f] [-o opt]
 *
 * Unmount with `fusermount3 -u MOUNTPOINT`. It serves what a program that
 * reads and writes files needs (look-ups, listings, open, create, read,
 * write, close, fsync of files and directories, rename, link, unlink,
 * setattr); files opened without a name (O_TMPFILE) are refused, as on NFS
 * and SMB. The FUSE library follows create, link and setattr with a
 * look-up of their own: the wait is paid once for the request. */
#include "latency_fs.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

struct settings {
    unsigned delay_us;
    unsigned threads;
    int unknown_types;
    char* source;
};

static struct settings settings = {0, 256, 0, NULL};
int source_fd = -1;

int types_unknown(void)
{
    return settings.unknown_types;
}

/* Set by an operation that the FUSE library follows with a getattr within
 * the same request on the same thread: that getattr waits no more. */
static _Thread_local int followed_up;

int take_followed_up(void)
{
    const int was = followed_up;
    followed_up = 0;
    return was;
}

void wait_request(void)
{
    struct timespec wait = {settings.delay_us / 1000000, (long)(settings.delay_us % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
}

void wait_first_half(void)
{
    if (!followed_up)
        wait_request();
}

int then_getattr(int result)
{
    if (result == 0)
        followed_up = 1;
    return result;
}

static const struct fuse_opt options[] = {
    {"--delay-us=%u", offsetof(struct settings, delay_us), 0},
    {"--threads=%u", offsetof(struct settings, threads), 0},
    {"--unknown-types", offsetof(struct settings, unknown_types), 1},
    FUSE_OPT_END,
};

/* The first argument that is no option is the source; the rest go to FUSE. */
static int take_source(void* data, const char* arg, int key, struct fuse_args* args UNUSED)
{
    struct settings* s = data;
    if (key == FUSE_OPT_KEY_NONOPT && s->source == NULL) {
        s->source = realpath(arg, NULL);
        return 0;
    }
    return 1;
}

int main(int argc, char* argv[])
{
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &settings, options, take_source) != 0)
        return 1;
    if (settings.source == NULL || settings.threads == 0) {
        fprintf(stderr, "usage: %s --delay-us=N [--threads=N] [--unknown-types] SOURCE MOUNTPOINT [FUSE options]\n",
                argv[0]);
        return 1;
    }
    source_fd = open(settings.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source_fd < 0) {
        perror(settings.source);
        return 1;
    }
    /* As many threads kept waiting as may run, so that no burst of
     * requests pays for starting threads. */
    char threads[80];
    snprintf(threads, sizeof threads, "-omax_threads=%u,max_idle_threads=%u", settings.threads, settings.threads);
    if (fuse_opt_add_arg(&args, threads) != 0)
        return 1;
    /* The modes of created files come from the caller, its umask applied. */
    umask(0);
    const int result = fuse_main(args.argc, args.argv, &latency_operations, NULL);
    fuse_opt_free_args(&args);
    return result;
}
