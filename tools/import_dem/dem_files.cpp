/*
 * Opens the path and judges the open descriptor, so the type reported is that of the file actually
 * opened.
 */
#include "tools/import_dem/dem_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char* inputFileProblem(const char* path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A later strerror call may overwrite this text, so the caller should use it at once.
    if (fd < 0) return errno == ENOENT ? nullptr : strerror(errno);
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    if (regular) return nullptr;
    if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(info.st_mode)) return "it is a FIFO, not a regular file";
    return "it is a device or socket, not a regular file";
}
