#include "tools/import_dem/dem_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* inputFileProblem(const char* path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? nullptr : strerror(errno);
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (regular) return nullptr;
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode)) return "it is a FIFO, not a regular file";
    return "it is a device or socket, not a regular file";
}

bool replaceFile(const char* path, const void* data, size_t size) {
    char temporary[4096];
    const char* slash = strrchr(path, '/');
    const int folderLength = slash != nullptr ? static_cast<int>(slash - path + 1) : 0;
    if (snprintf(temporary, sizeof temporary, "%.*s.import-XXXXXX", folderLength, path) >=
        static_cast<int>(sizeof temporary)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // mkstemp creates the file exclusively, so nothing at the temporary name is followed.
    const int fd = mkstemp(temporary);
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    // rename replaces whatever is at path, a symbolic link included, without following it.
    if (ok && rename(temporary, path) == 0) return true;
    const int saved = errno;
    unlink(temporary);
    errno = saved;
    return false;
}
