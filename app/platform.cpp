#include "app/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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

bool findExeDir(char* out, size_t cap) {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (slash == nullptr) return false;
    size_t len = static_cast<size_t>(slash - path) + 1;
    if (len >= cap) return false;
    memcpy(out, path, len);
    out[len] = '\0';
    return true;
}

// Blocks until fd has something to read, has hung up or is invalid.
static void pollReadable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

void waitForKey() {
    fflush(stdout);
    fflush(stderr);
    const int fd = STDIN_FILENO;
    if (fuzzBuild || fcntl(fd, F_GETFD) == -1) return;
    struct termios saved;
    if (isatty(fd) && tcgetattr(fd, &saved) == 0) {
        // Non-canonical mode hands over a single key without waiting for Enter.
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
        pollReadable(fd);
        tcsetattr(fd, TCSANOW, &saved);
        return;
    }
    pollReadable(fd);
}

long wholeSeconds() {
    return static_cast<long>(time(nullptr));
}

void endProcess(int status) {
    fflush(stdout);
    fflush(stderr);
    if (fuzzBuild) throw status;
    exit(status);
}
