/* The I/O floor of a sheet writer: lists the current directory and, for
 * every name ending in ".mpc", opens the file, reads its last 4 KiB and
 * closes it. Nothing is parsed, sorted, kept or written; the only output is
 * one line with the number of files and bytes read, so that the reads cannot
 * be optimised away. Four system calls per file: open, lseek, pread, close. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>

#include "tail.h"

int main(void)
{
    DIR* directory = opendir(".");
    if (directory == NULL) {
        perror("opendir");
        return 1;
    }
    unsigned long files = 0;
    unsigned long long bytes = 0;
    const struct dirent* entry;
    while ((entry = readdir(directory)) != NULL) {
        if (!is_track_name(entry->d_name))
            continue;
        const long got = read_tail(AT_FDCWD, entry->d_name);
        if (got < 0)
            continue;
        bytes += (unsigned long long)got;
        ++files;
    }
    closedir(directory);
    printf("%lu files, %llu bytes\n", files, bytes);
    return 0;
}
