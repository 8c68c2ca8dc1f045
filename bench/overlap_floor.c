/* The I/O floor of a library run with many requests in flight: THREADS
 * threads (default 64; 1 gives the serial floor) share one stack of work,
 * each item either listing a directory or reading a file. A listing pushes
 * the directory's subdirectories (not hidden, not reached through a link,
 * as velumir's walk takes them) and its files ending in ".mpc"; a file is
 * opened relative to its directory's descriptor, its last 4 KiB read, and
 * closed. Nothing is parsed, kept or written. One line of output counts
 * the directories, files and bytes, so that the reads cannot be optimised
 * away.
 *
 *   overlap_floor [THREADS]     (walks the current directory) */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tail.h"

/* A listed directory, open while any of its entries is still to do. */
struct directory {
    DIR* handle;
    atomic_int holders;
};

struct task {
    struct directory* at;  /* NULL: the current directory */
    char* name;
    int is_directory;
};

static struct {
    pthread_mutex_t lock;
    pthread_cond_t changed;
    struct task* tasks;
    size_t count, capacity;
    int busy;  /* threads doing a task, which may push more */
} work = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, NULL, 0, 0, 0};

static atomic_ulong directories, files;
static atomic_ullong bytes;

static void push(struct directory* at, const char* name, int is_directory)
{
    if (at != NULL)
        atomic_fetch_add(&at->holders, 1);
    pthread_mutex_lock(&work.lock);
    if (work.count == work.capacity) {
        work.capacity = work.capacity ? 2 * work.capacity : 1024;
        work.tasks = realloc(work.tasks, work.capacity * sizeof *work.tasks);
        if (work.tasks == NULL)
            abort();
    }
    work.tasks[work.count++] = (struct task){at, strdup(name), is_directory};
    pthread_cond_signal(&work.changed);
    pthread_mutex_unlock(&work.lock);
}

static void let_go(struct directory* directory)
{
    if (directory != NULL && atomic_fetch_sub(&directory->holders, 1) == 1) {
        closedir(directory->handle);
        free(directory);
    }
}

static int at_fd(const struct directory* at)
{
    return at == NULL ? AT_FDCWD : dirfd(at->handle);
}

static int is_real_directory(int at, const struct dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat status;
    return fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

static void list(const struct task* task)
{
    const int fd = openat(at_fd(task->at), task->name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct directory* directory = malloc(sizeof *directory);
    if (directory == NULL || (directory->handle = fdopendir(fd)) == NULL)
        abort();
    atomic_init(&directory->holders, 1);
    const struct dirent* entry;
    while ((entry = readdir(directory->handle)) != NULL) {
        if (entry->d_name[0] != '.' && is_real_directory(fd, entry))
            push(directory, entry->d_name, 1);
        else if (is_track_name(entry->d_name))
            push(directory, entry->d_name, 0);
    }
    atomic_fetch_add(&directories, 1);
    let_go(directory);
}

static void read_file(const struct task* task)
{
    const long got = read_tail(at_fd(task->at), task->name);
    if (got < 0)
        return;
    atomic_fetch_add(&bytes, (unsigned long long)got);
    atomic_fetch_add(&files, 1);
}

/* Takes tasks until the stack is empty and no thread can push more. */
static void* worker(void* unused)
{
    (void)unused;
    pthread_mutex_lock(&work.lock);
    for (;;) {
        while (work.count == 0 && work.busy > 0)
            pthread_cond_wait(&work.changed, &work.lock);
        if (work.count == 0)
            break;
        const struct task task = work.tasks[--work.count];
        ++work.busy;
        pthread_mutex_unlock(&work.lock);
        if (task.is_directory)
            list(&task);
        else
            read_file(&task);
        free(task.name);
        let_go(task.at);
        pthread_mutex_lock(&work.lock);
        if (--work.busy == 0 && work.count == 0)
            pthread_cond_broadcast(&work.changed);
    }
    pthread_mutex_unlock(&work.lock);
    return NULL;
}

int main(int argc, char* argv[])
{
    const long threads = argc > 1 ? strtol(argv[1], NULL, 10) : 64;
    if (argc > 2 || threads < 1 || threads > 4096) {
        fprintf(stderr, "usage: %s [THREADS]\n", argv[0]);
        return 1;
    }
    /* Directories stay open while their files wait: room for many. */
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    push(NULL, ".", 1);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    if (ids == NULL)
        return 1;
    for (long i = 0; i < threads; ++i)
        if (pthread_create(&ids[i], NULL, worker, NULL) != 0)
            return 1;
    for (long i = 0; i < threads; ++i)
        pthread_join(ids[i], NULL);
    free(ids);
    free(work.tasks);
    printf("%lu directories, %lu files, %llu bytes\n", atomic_load(&directories), atomic_load(&files),
           atomic_load(&bytes));
    return 0;
}
