/*
 * A full disk without root, as a module loaded with LD_PRELOAD: writes that
 * would make a regular file below QDB_FULL_DISK_DIR larger fail with ENOSPC
 * once QDB_FULL_DISK_BYTES bytes of growth have been used (unset: no limit).
 * Writes within a file's present size always succeed, as on a real full
 * disk, whose blocks are already allocated. QDB_FULL_DISK_REPORT names a file
 * that receives, at exit, the bytes of growth used.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long long g_budget = -1; /* bytes of growth left; -1: no limit */
static long long g_used = 0;
static const char *g_folder = NULL;
static size_t g_folderLength = 0;

__attribute__((constructor)) static void Start(void)
{
    const char *budget = getenv("QDB_FULL_DISK_BYTES");
    if (budget != NULL && *budget != '\0')
        g_budget = atoll(budget);
    g_folder = getenv("QDB_FULL_DISK_DIR");
    g_folderLength = g_folder != NULL ? strlen(g_folder) : 0;
}

__attribute__((destructor)) static void Report(void)
{
    const char *report = getenv("QDB_FULL_DISK_REPORT");
    FILE *file = report != NULL ? fopen(report, "w") : NULL;
    if (file != NULL) {
        fprintf(file, "%lld\n", g_used);
        fclose(file);
    }
}

/* The growth of fd's file by a write of length bytes at offset (-1: at the
 * file's position); 0 for anything but a regular file below the folder. */
static long long Growth(int fd, off_t offset, size_t length)
{
    if (g_folder == NULL)
        return 0;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0 || (size_t)n < g_folderLength || strncmp(path, g_folder, g_folderLength) != 0)
        return 0;
    if (offset < 0) {
        const int flags = fcntl(fd, F_GETFL);
        offset = (flags >= 0 && (flags & O_APPEND)) ? status.st_size : lseek(fd, 0, SEEK_CUR);
    }
    const long long end = (long long)offset + (long long)length;
    return end > status.st_size ? end - status.st_size : 0;
}

/* Whether the growth fits the budget; takes it from the budget when it does. */
static int Take(long long growth)
{
    if (growth == 0)
        return 1;
    if (g_budget >= 0 && growth > g_budget) {
        errno = ENOSPC;
        return 0;
    }
    if (g_budget >= 0)
        g_budget -= growth;
    g_used += growth;
    return 1;
}

static size_t VectorLength(const struct iovec *iov, int count)
{
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += iov[i].iov_len;
    return length;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

ssize_t write(int fd, const void *buffer, size_t length)
{
    if (!Take(Growth(fd, -1, length)))
        return -1;
    return REAL("write", ssize_t(*)(int, const void *, size_t))(fd, buffer, length);
}

ssize_t pwrite(int fd, const void *buffer, size_t length, off_t offset)
{
    if (!Take(Growth(fd, offset, length)))
        return -1;
    return REAL("pwrite", ssize_t(*)(int, const void *, size_t, off_t))(fd, buffer, length, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t length, off_t offset)
{
    if (!Take(Growth(fd, offset, length)))
        return -1;
    return REAL("pwrite64", ssize_t(*)(int, const void *, size_t, off_t))(fd, buffer, length, offset);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    if (!Take(Growth(fd, -1, VectorLength(iov, count))))
        return -1;
    return REAL("writev", ssize_t(*)(int, const struct iovec *, int))(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec *iov, int count, off_t offset)
{
    if (!Take(Growth(fd, offset, VectorLength(iov, count))))
        return -1;
    return REAL("pwritev", ssize_t(*)(int, const struct iovec *, int, off_t))(fd, iov, count, offset);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    if (!Take(Growth(fd, offset, (size_t)length)))
        return -1;
    return REAL("fallocate", int (*)(int, int, off_t, off_t))(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    /* Returns the error instead of setting errno. */
    if (!Take(Growth(fd, offset, (size_t)length)))
        return ENOSPC;
    return REAL("posix_fallocate", int (*)(int, off_t, off_t))(fd, offset, length);
}
