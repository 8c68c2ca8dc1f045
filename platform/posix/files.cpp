// Reading files and naming them by full path on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/platform.hpp"
#include "platform/posix/at.hpp"

namespace {

FileId id_of(const struct stat& status)
{
    return FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
}

}  // namespace

InputFile::~InputFile()
{
    if (handle >= 0)
        close(static_cast<int>(handle));
}

int open_input_file(const Folder& folder, const char* name, InputFile& file)
{
    // Non-blocking, so that a FIFO swapped in after the listing cannot hang us.
    const int fd = openat(at(folder), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    file.handle = fd;
    struct stat status;
    if (fstat(fd, &status) != 0)
        return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;  // a failure for what it is, never a shortage
        return -1;
    }
    file.size = static_cast<uint64_t>(status.st_size);
    file.id = id_of(status);
    return 0;
}

long long read_input_at(InputFile& file, uint64_t offset, uint8_t* out, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(static_cast<int>(file.handle), out + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

int open_standard_streams()
{
    bool output_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is `fd`; where the null device is
        // missing (a bare chroot), the root, which cannot be written.
        if (open("/dev/null", O_RDWR) < 0)
            open("/", O_RDONLY);
        output_closed = output_closed || fd == 1;
    }
    if (!output_closed)
        return 0;
    errno = EBADF;
    return -1;
}

int make_full_path(std::string_view directory, std::string_view name, size_t limit, std::string& full)
{
    const std::string cwd = directory.empty() ? current_directory() : std::string(directory);
    if (cwd.empty())
        return -1;
    full.assign(cwd);
    if (cwd.back() != '/')
        full += '/';
    full += name;
    return full.size() + 1 > limit ? -1 : 0;
}
