/*
 * Picks out .mpc tracks and reads each file's last TAIL_SIZE bytes into a per-thread buffer, whose
 * content is then discarded.
 */
#include "tail.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

int is_track_name(const char* name)
{
    const size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".mpc") == 0;
}

long read_tail(int at, const char* name)
{
    static _Thread_local unsigned char tail[TAIL_SIZE];
    const int fd = openat(at, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const off_t size = lseek(fd, 0, SEEK_END);
    /* A 1000-byte file is read from offset 0, and a 10000-byte one from 5904. */
    const off_t start = size > TAIL_SIZE ? size - TAIL_SIZE : 0;
    const ssize_t got = size > 0 ? pread(fd, tail, TAIL_SIZE, start) : 0;
    close(fd);
    return got > 0 ? (long)got : 0;
}
