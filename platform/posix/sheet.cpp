// Writing a sheet on POSIX systems. The sheet is written to a file in the
// directory of its name and renamed onto the name only after its last line
// is written and flushed to disk; so whatever had the name before survives
// every failure. The directory is synced after the rename, so that the new
// sheet lasts. A name that is a symbolic link stays one: the sheet replaces
// the file the link points to. Every path is relative to the album's
// directory descriptor.
//
// Where the file system allows it (Linux, O_TMPFILE) the file has no name
// until the commit links it to a hidden temporary name (".velumir-XXXXXX",
// which no scan pattern matches) just before the rename: a run stopped in
// any way before that leaves nothing. Elsewhere the file has that name from
// the start, and a stopped run removes it on the way out (SIGKILL excepted).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "platform/posix/at.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kMaxLinkHops = 40;

// The directory itself, for the calls that open it.
std::string directory_path(const std::string& path)
{
    const std::string directory = directory_of(path);
    return directory.empty() ? "." : directory;
}

// Follows the chain of links that `name` starts, to the path the sheet must
// really be written to (which need not exist yet).
int follow_links(int folder, const std::string& name, std::string& path)
{
    path = name;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status;
        if (fstatat(folder, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : -1;
        if (!S_ISLNK(status.st_mode))
            return 0;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlinkat(folder, path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return -1;
        target.resize(static_cast<size_t>(length));
        path = target[0] == '/' ? target : directory_of(path) + target;
    }
    return -1;
}

// A file without a name in `directory`, or -1 with errno; EOPNOTSUPP where
// the system has no such files.
int open_unnamed(int folder, const std::string& directory, mode_t mode)
{
#ifdef O_TMPFILE
    return openat(folder, directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)directory;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// How the file systems that take no unnamed files refuse one: vfat and
// some network file systems, and kernels that predate them.
bool unnamed_refused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// How a call that creates a temporary name fared, by errno where it failed.
Claim claim_of(bool made)
{
    return made ? Claim::made : errno == EEXIST ? Claim::taken : Claim::failed;
}

// Links the open unnamed file `fd` as `path`: through /proc, or, where /proc
// is missing, by the descriptor itself (which needs more privilege).
int link_unnamed(int fd, int folder, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folder, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return linkat(fd, "", folder, path.c_str(), AT_EMPTY_PATH);
}

int sync_directory(int folder, const std::string& directory)
{
    const int fd = openat(folder, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // EINVAL: this file system cannot sync a directory; the rename is then
    // as lasting as it can make it.
    const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
    close(fd);
    return result;
}

}  // namespace

int size_of_file(intptr_t file, uint64_t& size)
{
    struct stat status;
    if (fstat(static_cast<int>(file), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    size = static_cast<uint64_t>(status.st_size);
    return 0;
}

long long read_file_at(intptr_t file, uint64_t offset, char* out, size_t length)
{
    ssize_t got;
    do
        got = pread(static_cast<int>(file), out, length, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

long long write_file_part(intptr_t file, const char* bytes, size_t length)
{
    ssize_t wrote;
    do
        wrote = write(static_cast<int>(file), bytes, length);
    while (wrote < 0 && errno == EINTR);
    return wrote;
}

int flush_file(intptr_t file)
{
    return fsync(static_cast<int>(file));
}

int resolve_sheet_name(const Folder& folder, const char* name, SheetFile& sheet)
{
    sheet.folder = at(folder);
    return follow_links(static_cast<int>(sheet.folder), name, sheet.final_path);
}

int inspect_existing(SheetFile& sheet)
{
    const int folder = static_cast<int>(sheet.folder);
    struct stat status;
    if (fstatat(folder, sheet.final_path.c_str(), &status, 0) != 0)
        return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(status.st_mode))
        return -1;
    const int probe = openat(folder, sheet.final_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return -1;
    close(probe);
    sheet.existing = FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
    sheet.replaces = true;
    sheet.owner = status.st_uid;
    sheet.group = status.st_gid;
    sheet.mode = status.st_mode & 07777;
    return 0;
}

int takes_new_files(const SheetFile& sheet)
{
    return faccessat(static_cast<int>(sheet.folder), directory_path(sheet.final_path).c_str(), W_OK | X_OK, AT_EACCESS);
}

std::string_view bytes_on_disk(std::string_view text, std::string&)
{
    return text;
}

int holds_same_bytes(SheetFile& sheet, std::string_view bytes, bool sync)
{
    const int folder = static_cast<int>(sheet.folder);
    const int fd = openat(folder, sheet.final_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool same = file_holds(fd, bytes);
    const bool synced = same && (!sync || fsync(fd) == 0);
    close(fd);
    if (!same)
        return 0;
    return synced && (!sync || sync_directory(folder, directory_path(sheet.final_path)) == 0) ? 1 : -1;
}

int create_temp(SheetFile& sheet)
{
    const int folder = static_cast<int>(sheet.folder);
    // A new sheet gets what any newly created file would (the umask
    // applied by the system); a replaced one starts private and then takes
    // the old one's owner and permissions (the set-id bits only if the
    // owner could be kept too).
    const mode_t mode = sheet.replaces ? 0600 : 0666;
    int fd = open_unnamed(folder, directory_path(sheet.final_path), mode);
    if (fd < 0 && unnamed_refused(errno))
        claim_temp_name(sheet, "", [&](const std::string& temp) {
            fd = openat(folder, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
            return claim_of(fd >= 0);
        });
    if (fd < 0)
        return -1;
    sheet.handle = fd;
    if (sheet.replaces && fchown(fd, sheet.owner, sheet.group) == 0)
        fchmod(fd, sheet.mode);
    else if (sheet.replaces)
        fchmod(fd, sheet.mode & 0777);
    return 0;
}

int give_hidden_name(SheetFile& sheet)
{
    if (!sheet.temp_path.empty())
        return 0;
    const int fd = static_cast<int>(sheet.handle);
    return claim_temp_name(sheet, "", [&](const std::string& temp) {
        return claim_of(link_unnamed(fd, static_cast<int>(sheet.folder), temp) == 0);
    });
}

int close_temp(SheetFile& sheet)
{
    if (sheet.handle < 0)
        return 0;
    const int fd = static_cast<int>(sheet.handle);
    sheet.handle = -1;
    return close(fd);
}

void remove_temp(SheetFile& sheet)
{
    unlinkat(static_cast<int>(sheet.folder), sheet.temp_path.c_str(), 0);
}

int move_into_place(SheetFile& sheet)
{
    const int folder = static_cast<int>(sheet.folder);
    {
        StopGuard guard;
        if (renameat(folder, sheet.temp_path.c_str(), folder, sheet.final_path.c_str()) != 0)
            return -1;
        remove_on_stop(sheet.folder, nullptr);
        sheet.temp_path.clear();
    }
    return sync_directory(folder, directory_path(sheet.final_path));
}
