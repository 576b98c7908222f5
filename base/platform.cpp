#include "base/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// A fuzz run has no user at the console and must outlive every error stop: its key waits end at
// once and the end of the process is thrown as the exit status, which the fuzz target catches.
#ifdef ULVARO_FUZZ
constexpr bool fuzzBuild = true;
#else
constexpr bool fuzzBuild = false;
#endif

void secureStandardStreams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, as the lower ones are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    signal(SIGPIPE, SIG_IGN);
}

bool findExePath(char* out, size_t cap) {
    if (cap == 0) return false;
    const ssize_t n = readlink("/proc/self/exe", out, cap);
    if (n <= 0 || static_cast<size_t>(n) >= cap) return false;
    out[n] = '\0';
    return out[0] == '/';
}

bool findExeDir(char* out, size_t cap) {
    char path[PATH_MAX];
    if (!findExePath(path, sizeof path)) return false;
    char* slash = strrchr(path, '/');
    if (slash == nullptr) return false;
    size_t len = static_cast<size_t>(slash - path) + 1;
    if (len >= cap) return false;
    memcpy(out, path, len);
    out[len] = '\0';
    return true;
}

// The owner and the write permissions of one file or folder, as ownCodeProblem wants them.
static const char* ownedProblem(const struct stat& st, const char* what) {
    static char phrase[96];
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
        snprintf(phrase, sizeof phrase, "%s is owned by another user (uid %u)", what,
                 static_cast<unsigned>(st.st_uid));
        return phrase;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        snprintf(phrase, sizeof phrase, "%s is writable by other users (chmod go-w)", what);
        return phrase;
    }
    return nullptr;
}

const char* ownCodeProblem(const char* path) {
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr) return strerror(errno);
    struct stat st;
    if (lstat(real, &st) != 0) return strerror(errno);
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    const char* problem = ownedProblem(st, "it");
    if (problem != nullptr) return problem;
    char* slash = strrchr(real, '/');
    slash[slash == real ? 1 : 0] = '\0';
    if (lstat(real, &st) != 0) return strerror(errno);
    return ownedProblem(st, "its folder");
}

// Blocks until fd has something to read, has hung up or is invalid; false when timeoutMs ran
// out first (a negative timeout never does).
static bool pollReadable(int fd, int timeoutMs) {
    struct pollfd p = {fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

static ssize_t readByte(int fd, char* byte) {
    ssize_t n;
    while ((n = read(fd, byte, 1)) < 0 && errno == EINTR) {
    }
    return n;
}

// The terminal's modes from before a key wait, put back by the wait or by a signal ending it.
static struct termios savedModes;
static volatile sig_atomic_t inKeyMode = 0;

static void restoreModes() {
    // A process moved to the background meanwhile must still put the modes back, not stop.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous;
    sigaction(SIGTTOU, &ignore, &previous);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    sigaction(SIGTTOU, &previous, nullptr);
}

static void endFromKeyMode(int sig) {
    if (inKeyMode) restoreModes();
    signal(sig, SIG_DFL);
    raise(sig);
}

static void waitOnTerminal(int fd) {
    if (tcgetattr(fd, &savedModes) != 0) return;
    static const int endingSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction handler = {};
    handler.sa_handler = endFromKeyMode;
    sigemptyset(&handler.sa_mask);
    struct sigaction previous[3];
    for (int i = 0; i < 3; i++)
        sigaction(endingSignals[i], &handler, &previous[i]);

    // Non-canonical mode hands over a single key without waiting for Enter.
    struct termios raw = savedModes;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    inKeyMode = 1;
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        char key;
        if (readByte(fd, &key) == 1 && key == '\x1b') {
            // An arrow or function key is an escape sequence: its bytes arrive together, and
            // all of them belong to this one key.
            for (int i = 0; i < 16 && pollReadable(fd, 30); i++) {
                if (readByte(fd, &key) != 1) break;
            }
        }
    }
    restoreModes();
    inKeyMode = 0;
    for (int i = 0; i < 3; i++)
        sigaction(endingSignals[i], &previous[i], nullptr);
}

void waitForKey() {
    fflush(stdout);
    fflush(stderr);
    const int fd = STDIN_FILENO;
    if (fuzzBuild) return;
    if (isatty(fd)) {
        // Only the terminal's foreground group may change its modes and read it; anyone else
        // would be stopped by SIGTTOU or SIGTTIN, or wait for a key nobody can send it.
        if (tcgetpgrp(fd) == getpgrp()) waitOnTerminal(fd);
        return;
    }
    pollReadable(fd, -1);
    char key;
    readByte(fd, &key);
}

long wholeSeconds() {
    return static_cast<long>(time(nullptr));
}

// The two devices that read soundly in place of a file: nothing, and zeros without end.
static bool isNullOrZero(const struct stat& st) {
    if (!S_ISCHR(st.st_mode)) return false;
    static const char* const devices[2] = {"/dev/null", "/dev/zero"};
    for (const char* device : devices) {
        struct stat known;
        if (stat(device, &known) == 0 && S_ISCHR(known.st_mode) && known.st_rdev == st.st_rdev) {
            return true;
        }
    }
    return false;
}

static bool readable(const struct stat& st) {
    return S_ISREG(st.st_mode) || isNullOrZero(st);
}

FILE* openRegularFile(const char* path, const char* mode) {
    // Looked at before it is opened, so no device is opened at all, and again once open, in
    // case the name was swapped in between; O_NONBLOCK keeps a FIFO from blocking the open.
    struct stat named;
    if (stat(path, &named) != 0 || !readable(named)) return nullptr;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &opened) != 0 || !readable(opened) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

int createFileBeside(const char* path, char* tempPath, size_t cap) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 64; attempt++) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const int length =
            snprintf(tempPath, cap, "%s.%ld-%u-%lx.part", path, static_cast<long>(getpid()),
                     serial++, static_cast<unsigned long>(now.tv_nsec));
        if (length < 0 || static_cast<size_t>(length) >= cap) break;
        const int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // A name taken (by a link, say) is passed over; any other failure is final.
        if (errno != EEXIST) break;
    }
    if (cap > 0) tempPath[0] = '\0';
    return -1;
}

bool openFileBeside(const char* path, FileBeside* file) {
    file->fd = createFileBeside(path, file->tempPath, sizeof file->tempPath);
    file->error = file->fd < 0 ? errno : 0;
    return file->fd >= 0;
}

void writeFileBeside(FileBeside* file, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; file->error == 0 && done < size;) {
        const ssize_t n = write(file->fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) file->error = n < 0 ? errno : EIO;
        if (n > 0) done += static_cast<size_t>(n);
    }
}

bool finishFileBeside(FileBeside* file, const char* path) {
    if (file->fd < 0) {
        errno = file->error;
        return false;
    }
    if (close(file->fd) != 0 && file->error == 0) file->error = errno;
    file->fd = -1;
    // rename replaces whatever is at path, a symbolic link included, without following it.
    if (file->error == 0 && rename(file->tempPath, path) == 0) return true;
    if (file->error == 0) file->error = errno;
    unlink(file->tempPath);
    errno = file->error;
    return false;
}

bool replaceFile(const char* path, const void* data, size_t size) {
    FileBeside file;
    if (!openFileBeside(path, &file)) return false;
    writeFileBeside(&file, data, size);
    return finishFileBeside(&file, path);
}

bool nextFreeNumber(const char* folder, const char* stem, const char* const* extensions,
                    int extensionCount, int after, int last, char* path, size_t cap, int* number) {
    for (int n = after + 1; n <= last; n++) {
        *number = n;
        const int length = snprintf(path, cap, "%s%s%04d", folder, stem, n);
        if (length < 0 || static_cast<size_t>(length) >= cap) {
            errno = ENAMETOOLONG;
            return false;
        }
        bool free = true;
        for (int e = 0; free && e < extensionCount; e++) {
            char name[PATH_MAX_BESIDE];
            if (static_cast<size_t>(length) + strlen(extensions[e]) >= cap ||
                snprintf(name, sizeof name, "%s%s", path, extensions[e]) >=
                    static_cast<int>(sizeof name)) {
                errno = ENAMETOOLONG;
                return false;
            }
            struct stat st;
            free = lstat(name, &st) != 0 && errno == ENOENT;
        }
        if (free) return true;
    }
    errno = EEXIST;
    return false;
}

// Empties the folder open at fd, with depth levels of folders below it at most. A listing read
// while its entries go is not sure to name every one, nor one made meanwhile (an import still
// writing in another thread), so the folder is listed again until a pass finds nothing.
static void emptyFolder(int fd, int depth) {
    // A directory entry as getdents64 lays it out.
    struct Entry {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 4; pass++) {
        bool found = false;
        lseek(fd, 0, SEEK_SET);
        long n;
        while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < n;) {
                const Entry* entry = reinterpret_cast<const Entry*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                    continue;
                }
                found = true;
                bool folder = entry->type == DT_DIR;
                if (entry->type == DT_UNKNOWN) {
                    struct stat st;
                    folder =
                        fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
                }
                if (folder && depth > 0) {
                    const int child =
                        openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (child >= 0) {
                        emptyFolder(child, depth - 1);
                        close(child);
                    }
                }
                unlinkat(fd, name, folder ? AT_REMOVEDIR : 0);
            }
        }
        if (!found) return;
    }
}

bool removeFolderTree(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    emptyFolder(fd, 4);
    close(fd);
    return rmdir(path) == 0;
}

namespace {

thread_local bool joinedThread = false;

}  // namespace

void markJoinedThread() {
    joinedThread = true;
}

void endProcess(int status) {
    fflush(stdout);
    fflush(stderr);
    if (fuzzBuild) throw status;
    if (joinedThread) throw ThreadEnd{status};
    exit(status);
}
