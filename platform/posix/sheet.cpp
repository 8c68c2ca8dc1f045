// Writing a sheet on POSIX systems. The sheet is written to a file in the
// directory of its name and renamed onto the name only after its last line
// is written, flushed to disk and closed; so whatever had the name before
// survives every failure. The directory is synced after the rename, so that
// the new sheet lasts. A name that is a symbolic link stays one: the sheet
// replaces the file the link points to.
//
// Where the file system allows it (Linux, O_TMPFILE) the file has no name
// until the commit links it to a hidden temporary name (".velumir-XXXXXX",
// which no scan pattern matches) just before the rename: a run stopped in
// any way before that leaves nothing. Elsewhere the file has that name from
// the start, and a stopped run removes it on the way out (SIGKILL excepted).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the chain of links that `name` starts, to the path the sheet must
// really be written to (which need not exist yet).
int follow_links(const std::string& name, std::string& path)
{
    path = name;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? 0 : -1;
        if (!S_ISLNK(status.st_mode))
            return 0;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            return -1;
        target.resize(static_cast<size_t>(length));
        path = target[0] == '/' ? target : directory_of(path) + "/" + target;
    }
    return -1;
}

// Checks what the name holds now: nothing, or a regular file we may write.
int inspect_existing(SheetFile& sheet, struct stat& status)
{
    if (stat(sheet.final_path.c_str(), &status) != 0)
        return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(status.st_mode))
        return -1;
    const int probe = open(sheet.final_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return -1;
    close(probe);
    sheet.existing = FileId{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
    sheet.replaces = true;
    return 0;
}

mode_t creation_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file without a name in `directory`, or -1 with errno; EOPNOTSUPP where
// the system has no such files.
int open_unnamed(const std::string& directory)
{
#ifdef O_TMPFILE
    return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
    (void)directory;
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

// A file under a fresh hidden name in `directory`, a stop removing it.
int open_named(const std::string& directory, SheetFile& sheet)
{
    std::string temp = directory + "/.velumir-XXXXXX";
    StopGuard guard;
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        sheet.temp_path = std::move(temp);
        remove_on_stop(sheet.temp_path.c_str());
    }
    return fd;
}

// A hidden name in `directory` like mkostemp's, for linking a file that has
// none; a taken name is tried again with the next.
std::string temp_name(const std::string& directory)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t state = 0;
    if (state == 0) {
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        state = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^ 0x9E3779B97F4A7C15u;
    }
    std::string name = directory + "/.velumir-";
    for (int i = 0; i < 6; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    return name;
}

// Links the open unnamed file `fd` as `path`: through /proc, or, where /proc
// is missing, by the descriptor itself (which needs more privilege).
int link_unnamed(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

int sync_directory(const std::string& directory)
{
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // EINVAL: this file system cannot sync a directory; the rename is then
    // as lasting as it can make it.
    const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
    close(fd);
    return result;
}

}  // namespace

int begin_sheet(const char* name, SheetFile& sheet)
{
    watch_for_stops();
    if (follow_links(name, sheet.final_path) != 0)
        return -1;
    const std::string base = base_of(sheet.final_path);
    if (base.empty() || base == "." || base == "..")
        return -1;
    struct stat status;
    if (inspect_existing(sheet, status) != 0)
        return -1;
    const std::string directory = directory_of(sheet.final_path);
    int fd = open_unnamed(directory);
    if (fd < 0 && unnamed_refused(errno))
        fd = open_named(directory, sheet);
    if (fd < 0)
        return -1;
    // A replaced sheet keeps its owner and permissions (the set-id bits only
    // if the owner could be kept too); a new one gets what any newly created
    // file would.
    if (sheet.replaces && fchown(fd, status.st_uid, status.st_gid) == 0)
        fchmod(fd, status.st_mode & 07777);
    else
        fchmod(fd, sheet.replaces ? status.st_mode & 0777 : creation_mode());
    sheet.stream = fdopen(fd, "w");
    if (sheet.stream == nullptr) {
        close(fd);
        discard_sheet(sheet);
        return -1;
    }
    return 0;
}

void remove_file(const char* path)
{
    unlink(path);
}

int sync_to_disk(std::FILE* stream)
{
    return fsync(fileno(stream));
}

int name_sheet(SheetFile& sheet)
{
    if (!sheet.temp_path.empty())
        return 0;
    const std::string directory = directory_of(sheet.final_path);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temp = temp_name(directory);
        StopGuard guard;
        if (link_unnamed(fileno(sheet.stream), temp) == 0) {
            sheet.temp_path = std::move(temp);
            remove_on_stop(sheet.temp_path.c_str());
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int move_into_place(SheetFile& sheet)
{
    {
        StopGuard guard;
        if (rename(sheet.temp_path.c_str(), sheet.final_path.c_str()) != 0)
            return -1;
        remove_on_stop(nullptr);
        sheet.temp_path.clear();
    }
    return sync_directory(directory_of(sheet.final_path));
}
