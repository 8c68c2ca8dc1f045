// Writing a sheet on POSIX systems. The sheet is written to a hidden
// temporary file in the directory of its name (".velumir-XXXXXX", which no
// scan pattern matches) and renamed onto the name only after its last line
// is written, flushed to disk and closed; so whatever had the name before
// survives every failure. A name that is a symbolic link stays one: the
// sheet replaces the file the link points to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

namespace {

constexpr int kMaxLinkHops = 40;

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

}  // namespace

int begin_sheet(const char* name, SheetFile& sheet)
{
    if (follow_links(name, sheet.final_path) != 0)
        return -1;
    const std::string base = base_of(sheet.final_path);
    if (base.empty() || base == "." || base == "..")
        return -1;
    struct stat status;
    if (inspect_existing(sheet, status) != 0)
        return -1;
    std::string temp = directory_of(sheet.final_path) + "/.velumir-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    sheet.temp_path = temp;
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

int sync_to_disk(std::FILE* stream)
{
    return fsync(fileno(stream));
}

int move_into_place(const SheetFile& sheet)
{
    return rename(sheet.temp_path.c_str(), sheet.final_path.c_str());
}
