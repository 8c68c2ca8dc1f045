/* The operations of latency_fs: each waits, then passes its request
 * through to the source directory (paths of the mount are taken relative
 * to it). */
#include "latency_fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

static int status(int result)
{
    return result < 0 ? -errno : result;
}

/* A path of the mount as one relative to the source directory. */
static const char* rel(const char* path)
{
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static void* lfs_init(struct fuse_conn_info* conn, struct fuse_config* cfg)
{
    /* A listing is names alone; each file's attributes cost requests of
     * their own, as nothing is cached. */
    conn->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    /* Look-ups in one directory overlap, as on a server. */
    conn->want |= conn->capable & FUSE_CAP_PARALLEL_DIROPS;
    /* The source's inode numbers: a sheet replaced shows a new one. */
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    /* Each open file holds a descriptor of the source: a file removed or
     * replaced while open needs no hidden name to stay readable. */
    cfg->hard_remove = 1;
    return NULL;
}

static int lfs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    if (!take_followed_up())
        wait_request();
    if (fi != NULL)
        return status(fstat((int)fi->fh, st));
    return status(fstatat(source_fd, rel(path), st, AT_SYMLINK_NOFOLLOW));
}

static int lfs_readlink(const char* path, char* buf, size_t size)
{
    wait_request();
    const ssize_t n = readlinkat(source_fd, rel(path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

static int lfs_unlink(const char* path)
{
    wait_request();
    return status(unlinkat(source_fd, rel(path), 0));
}

static int lfs_rename(const char* from, const char* to, unsigned int flags)
{
    wait_request();
    return status(renameat2(source_fd, rel(from), source_fd, rel(to), flags));
}

static int lfs_link(const char* from, const char* to)
{
    wait_request();
    return then_getattr(status(linkat(source_fd, rel(from), source_fd, rel(to), 0)));
}

/* The parts of a setattr request: each may follow another of the same
 * request, and the last is followed by a getattr. The kernel names the open
 * file of a setattr for a truncation alone. */
static int lfs_chmod(const char* path, mode_t mode, struct fuse_file_info* fi UNUSED)
{
    wait_first_half();
    return then_getattr(status(fchmodat(source_fd, rel(path), mode, 0)));
}

static int lfs_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi UNUSED)
{
    wait_first_half();
    return then_getattr(status(fchownat(source_fd, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW)));
}

static int lfs_truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    wait_first_half();
    if (fi != NULL)
        return then_getattr(status(ftruncate((int)fi->fh, size)));
    const int fd = openat(source_fd, rel(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int result = status(ftruncate(fd, size));
    close(fd);
    return then_getattr(result);
}

static int lfs_utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi UNUSED)
{
    wait_first_half();
    return then_getattr(status(utimensat(source_fd, rel(path), tv, AT_SYMLINK_NOFOLLOW)));
}

static int lfs_open(const char* path, struct fuse_file_info* fi)
{
    wait_request();
    const int fd = openat(source_fd, rel(path), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int lfs_create(const char* path, mode_t mode, struct fuse_file_info* fi)
{
    wait_request();
    const int fd = openat(source_fd, rel(path), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return then_getattr(0);
}

static int lfs_read(const char* path UNUSED, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    wait_request();
    return status((int)pread((int)fi->fh, buf, size, offset));
}

static int lfs_write(const char* path UNUSED, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    wait_request();
    return status((int)pwrite((int)fi->fh, buf, size, offset));
}

/* close() waits for this, as it waits for a server's answer on NFS
 * (close-to-open) and SMB. */
static int lfs_flush(const char* path UNUSED, struct fuse_file_info* fi)
{
    wait_request();
    return status(close(dup((int)fi->fh)));
}

static int lfs_release(const char* path UNUSED, struct fuse_file_info* fi)
{
    wait_request();
    close((int)fi->fh);
    return 0;
}

static int sync_fd(int fd, int datasync)
{
    wait_request();
    return status(datasync ? fdatasync(fd) : fsync(fd));
}

static int lfs_fsync(const char* path UNUSED, int datasync, struct fuse_file_info* fi)
{
    return sync_fd((int)fi->fh, datasync);
}

static int lfs_opendir(const char* path, struct fuse_file_info* fi)
{
    wait_request();
    const int fd = openat(source_fd, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR* dir = fdopendir(fd);
    if (dir == NULL) {
        const int error = errno;
        close(fd);
        return -error;
    }
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

/* Fills from the entry at `offset` on, each entry with the offset of the
 * next: so every listing request of the kernel is one call here, one wait. */
static int lfs_readdir(const char* path UNUSED, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                       enum fuse_readdir_flags flags UNUSED)
{
    wait_request();
    DIR* dir = (DIR*)(uintptr_t)fi->fh;
    seekdir(dir, offset);
    for (;;) {
        errno = 0;
        const struct dirent* entry = readdir(dir);
        if (entry == NULL)
            return -errno;
        struct stat st = {0};
        st.st_ino = entry->d_ino;
        st.st_mode = types_unknown() ? 0 : (mode_t)DTTOIF(entry->d_type);
        if (fill(buf, entry->d_name, &st, telldir(dir), 0) != 0)
            return 0;
    }
}

static int lfs_releasedir(const char* path UNUSED, struct fuse_file_info* fi)
{
    wait_request();
    closedir((DIR*)(uintptr_t)fi->fh);
    return 0;
}

static int lfs_fsyncdir(const char* path UNUSED, int datasync, struct fuse_file_info* fi)
{
    return sync_fd(dirfd((DIR*)(uintptr_t)fi->fh), datasync);
}

const struct fuse_operations latency_operations = {
    .init = lfs_init,
    .getattr = lfs_getattr,
    .readlink = lfs_readlink,
    .unlink = lfs_unlink,
    .rename = lfs_rename,
    .link = lfs_link,
    .chmod = lfs_chmod,
    .chown = lfs_chown,
    .truncate = lfs_truncate,
    .utimens = lfs_utimens,
    .open = lfs_open,
    .create = lfs_create,
    .read = lfs_read,
    .write = lfs_write,
    .flush = lfs_flush,
    .release = lfs_release,
    .fsync = lfs_fsync,
    .opendir = lfs_opendir,
    .readdir = lfs_readdir,
    .releasedir = lfs_releasedir,
    .fsyncdir = lfs_fsyncdir,
};

