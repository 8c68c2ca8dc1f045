/* The I/O floor of a sheet writer: lists the current directory and, for
 * every name ending in ".mpc", opens the file, reads its last 4 KiB and
 * closes it. Nothing is parsed, sorted, kept or written; the only output is
 * one line with the number of files and bytes read, so that the reads cannot
 * be optimised away. Four system calls per file: open, lseek, pread, close. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

enum { TAIL_SIZE = 4096 };

static int is_match(const char* name)
{
    const size_t length = strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".mpc") == 0;
}

int main(void)
{
    static unsigned char tail[TAIL_SIZE];
    DIR* directory = opendir(".");
    if (directory == NULL) {
        perror("opendir");
        return 1;
    }
    unsigned long files = 0;
    unsigned long long bytes = 0;
    const struct dirent* entry;
    while ((entry = readdir(directory)) != NULL) {
        if (!is_match(entry->d_name))
            continue;
        const int fd = open(entry->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const off_t size = lseek(fd, 0, SEEK_END);
        const off_t start = size > TAIL_SIZE ? size - TAIL_SIZE : 0;
        const ssize_t got = size > 0 ? pread(fd, tail, TAIL_SIZE, start) : 0;
        if (got > 0)
            bytes += (unsigned long long)got;
        close(fd);
        ++files;
    }
    closedir(directory);
    printf("%lu files, %llu bytes\n", files, bytes);
    return 0;
}
