// Preloaded into the server by readonly.test.mjs: while the file named by BILUMO_READONLY_FLAG
// exists, every write under the folder BILUMO_READONLY_DIR fails the way a file system remounted
// read-only fails it (EROFS), including writes to files the server opened long before. Reads go
// on as usual. Build: cc -shared -fPIC -O2 -o readonly_shim.so readonly_shim.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Looked up afresh on every call, so a test switches the fault on and off in a running server by
// creating and removing the file. errno is put back because access() sets it when the file is
// absent, and the caller's own call may then succeed.
static int faulted(void) {
    const char* flag = getenv("BILUMO_READONLY_FLAG");
    if (flag == NULL || *flag == '\0') return 0;
    const int saved = errno;
    const int exists = access(flag, F_OK) == 0;
    errno = saved;
    return exists;
}

// The character after the prefix must be a slash or the end: with the folder /data, both /data and
// /data/a.db match but /database does not. The comparison is plain text, so the folder has to be
// an absolute path without a trailing slash.
static int below_folder(const char* path) {
    const char* folder = getenv("BILUMO_READONLY_DIR");
    if (folder == NULL || *folder == '\0' || path == NULL) return 0;
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

// The fault applies to a path given relative to the working folder too.
static int path_is_faulted(int dirfd, const char* path) {
    if (!faulted() || path == NULL) return 0;
    // An absolute path ignores the directory descriptor, as it does in openat itself.
    if (path[0] == '/') return below_folder(path);
    char base[4096];
    const int saved = errno;
    // Builds the full path the kernel would start from: a descriptor open on /data with the name
    // a.db gives /data/a.db.
    if (dirfd == AT_FDCWD) {
        if (getcwd(base, sizeof base) == NULL) base[0] = '\0';
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        // readlink() adds no terminator, which is why one byte was held back above. A failure
        // leaves the base empty.
        base[n > 0 ? n : 0] = '\0';
    }
    errno = saved;
    char full[8192];
    snprintf(full, sizeof full, "%s/%s", base, path);
    return below_folder(full);
}

// Asks /proc for the path behind the descriptor on every call, which is how files opened before
// the fault are caught. Sockets and pipes have names such as socket:[123], which are not below the
// folder, so they keep working.
static int fd_is_faulted(int fd) {
    if (!faulted()) return 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int saved = errno;
    const ssize_t n = readlink(link, target, sizeof target - 1);
    errno = saved;
    if (n <= 0) return 0;
    target[n] = '\0';
    return below_folder(target);
}

// Finds the next definition after this library, normally the one in libc. Calling the function by
// its plain name would come straight back here and recurse without end.
#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
// Returns from the function that uses it, so it fits only those that report failure as -1 with
// errno set.
#define REFUSE()                                                                                   \
    do {                                                                                           \
        errno = EROFS;                                                                             \
        return -1;                                                                                 \
    } while (0)

// O_RDONLY is zero, so a plain open for reading has none of these bits and passes through.
static int writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    if (writes(flags) && path_is_faulted(AT_FDCWD, path)) REFUSE();
    return NEXT(open)(path, flags, mode);
}

// The 64-bit names are separate symbols, and a program built for large files may call them, so
// each needs its own wrapper.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    if (writes(flags) && path_is_faulted(AT_FDCWD, path)) REFUSE();
    return NEXT(open64)(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    if (writes(flags) && path_is_faulted(dirfd, path)) REFUSE();
    return NEXT(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = va_arg(args, mode_t);
    va_end(args);
    if (writes(flags) && path_is_faulted(dirfd, path)) REFUSE();
    return NEXT(openat64)(dirfd, path, flags, mode);
}

// The helpers call neither write() nor anything else wrapped here, so the check cannot re-enter
// itself.
ssize_t write(int fd, const void* buffer, size_t count) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(write)(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(writev)(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(pwritev)(fd, iov, count, offset);
}

int ftruncate(int fd, off_t length) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(ftruncate64)(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(fallocate)(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length) {
    if (fd_is_faulted(fd)) REFUSE();
    return NEXT(fallocate64)(fd, mode, offset, length);
}

// Unlike the others, this function returns the error number itself and does not report through
// errno, so REFUSE() would give the wrong result.
int posix_fallocate(int fd, off_t offset, off_t length) {
    if (fd_is_faulted(fd)) return EROFS;
    return NEXT(posix_fallocate)(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length) {
    if (fd_is_faulted(fd)) return EROFS;
    return NEXT(posix_fallocate64)(fd, offset, length);
}

// Removing a name changes the folder, not an open file, so the path is checked instead of a
// descriptor.
int unlink(const char* path) {
    if (path_is_faulted(AT_FDCWD, path)) REFUSE();
    return NEXT(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
    if (path_is_faulted(dirfd, path)) REFUSE();
    return NEXT(unlinkat)(dirfd, path, flags);
}

// One side below the folder is enough: moving a file out removes an entry there, and moving one in
// adds one.
int rename(const char* from, const char* to) {
    if (path_is_faulted(AT_FDCWD, from) || path_is_faulted(AT_FDCWD, to)) REFUSE();
    return NEXT(rename)(from, to);
}
