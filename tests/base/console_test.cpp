#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"

namespace {

TEST(ProgressTest, SpinnerTurnsAndDotsGrowEveryThirdStep) {
    resetProgramState();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 6; i++)
        showProgress();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "-\b\\\b.|\b/\b-\b.\\\b");
    EXPECT_EQ(viewer.progressCount, 6);
}

TEST(ProgressTest, EighteenStepsPrintSixDots) {
    resetProgramState();
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 18; i++)
        showProgress();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '.'), 6);
}

TEST(ExeDirTest, IsTheFolderOfThisProgramWithItsSeparator) {
    char dir[PATH_CAP];
    ASSERT_TRUE(findExeDir(dir, sizeof dir));
    char self[PATH_CAP];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    size_t len = strlen(dir);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(dir[len - 1], '/');
    EXPECT_EQ(std::string(self).substr(0, len), dir);
    EXPECT_EQ(std::string(self).find('/', len), std::string::npos);
    EXPECT_FALSE(findExeDir(dir, 2));
}

// Runs waitForKey in a child whose standard input is `fd` (or closed when fd < 0) and reports
// whether it returned within `ms` milliseconds. The child is killed if it did not.
bool keyWaitEndsWithin(int fd, int ms) {
    pid_t pid = fork();
    if (pid == 0) {
        if (fd >= 0) {
            dup2(fd, STDIN_FILENO);
        } else {
            close(STDIN_FILENO);
        }
        waitForKey();
        _exit(0);
    }
    for (int waited = 0; waited < ms; waited += 10) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

TEST(KeyWaitTest, NeverHangsWithoutAUser) {
    int devnull = open("/dev/null", O_RDONLY);
    EXPECT_TRUE(keyWaitEndsWithin(devnull, 2000)) << "/dev/null";
    close(devnull);

    EXPECT_TRUE(keyWaitEndsWithin(-1, 2000)) << "closed descriptor";

    int ended[2];
    ASSERT_EQ(pipe(ended), 0);
    close(ended[1]);
    EXPECT_TRUE(keyWaitEndsWithin(ended[0], 2000)) << "pipe at end of file";
    close(ended[0]);
}

TEST(KeyWaitTest, WaitsForAByteOnAPipeAndTakesIt) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(keyWaitEndsWithin(p[0], 300)) << "ended with nothing to read";
    ASSERT_EQ(write(p[1], "kk", 2), 2);
    EXPECT_TRUE(keyWaitEndsWithin(p[0], 2000));
    EXPECT_TRUE(keyWaitEndsWithin(p[0], 2000)) << "the second key";
    EXPECT_FALSE(keyWaitEndsWithin(p[0], 300)) << "one key ended two waits";
    close(p[0]);
    close(p[1]);
}

// A pseudo-terminal whose slave a child takes as its controlling terminal, as a shell's
// foreground job does.
struct Terminal {
    int master = -1;
    int slave = -1;
    struct termios before;

    Terminal() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) abort();
        tcgetattr(slave, &before);
    }
    ~Terminal() {
        close(master);
        close(slave);
    }
    // In the child: the terminal becomes standard input and, when owned, the controlling
    // terminal of a new session whose only group is in the foreground.
    void takeAsStdin(bool owned) const {
        if (owned && (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)) _exit(90);
        dup2(slave, STDIN_FILENO);
        close(master);
    }
    bool inKeyMode() const {
        struct termios now;
        return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }
    bool modesAsBefore() const {
        struct termios now;
        return tcgetattr(slave, &now) == 0 && now.c_lflag == before.c_lflag &&
               now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
               memcmp(now.c_cc, before.c_cc, sizeof now.c_cc) == 0;
    }
};

// Waits up to ms for the child to end; true with its status when it did, else kills it.
bool endsWithin(pid_t pid, int ms, int* status) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// In the child: one wait, then exit 0 when the wait took every byte of the key, 3 when some
// were left for whoever reads the terminal next.
[[noreturn]] void waitAndReportLeftovers() {
    waitForKey();
    usleep(100 * 1000);
    // A canonical terminal counts only whole lines as pending, so count in non-canonical mode.
    struct termios after;
    tcgetattr(STDIN_FILENO, &after);
    struct termios counting = after;
    counting.c_lflag &= static_cast<tcflag_t>(~ICANON);
    tcsetattr(STDIN_FILENO, TCSANOW, &counting);
    int pending = 0;
    ioctl(STDIN_FILENO, FIONREAD, &pending);
    tcsetattr(STDIN_FILENO, TCSANOW, &after);
    _exit(pending == 0 ? 0 : 3);
}

TEST(KeyWaitTest, OneKeyOnItsTerminalEndsItAndIsTaken) {
    const struct {
        const char* what;
        const char* bytes;
        size_t length;
    } keys[] = {
        {"a letter", "k", 1},
        {"an arrow key's escape sequence", "\x1b[A", 3},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.what);
        Terminal terminal;
        pid_t pid = fork();
        if (pid == 0) {
            terminal.takeAsStdin(true);
            waitAndReportLeftovers();
        }
        for (int i = 0; i < 200 && !terminal.inKeyMode(); i++)
            usleep(10 * 1000);
        EXPECT_TRUE(terminal.inKeyMode()) << "the wait never put the terminal in key mode";
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended before a key";
        ASSERT_EQ(write(terminal.master, key.bytes, key.length), static_cast<ssize_t>(key.length));
        ASSERT_TRUE(endsWithin(pid, 2000, &status)) << "a single key did not end the wait";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "bytes left unread";
        EXPECT_TRUE(terminal.modesAsBefore());
    }
}

// A terminal this process does not own as a foreground job: waiting on it would stop the
// process (SIGTTOU, SIGTTIN) or wait for a key nobody can send, so the wait ends at once and
// leaves the terminal alone.
TEST(KeyWaitTest, EndsAtOnceOnATerminalItDoesNotOwn) {
    {
        SCOPED_TRACE("another session's terminal");
        Terminal terminal;
        pid_t pid = fork();
        if (pid == 0) {
            terminal.takeAsStdin(false);
            waitForKey();
            _exit(0);
        }
        int status = 0;
        EXPECT_TRUE(endsWithin(pid, 2000, &status));
        EXPECT_TRUE(terminal.modesAsBefore());
    }
    {
        SCOPED_TRACE("a background job");
        Terminal terminal;
        pid_t leader = fork();
        if (leader == 0) {
            terminal.takeAsStdin(true);
            pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                waitForKey();
                _exit(0);
            }
            setpgid(job, job);
            int status = 0;
            // Stopped by SIGTTOU shows as a stop; a hang as a timeout.
            for (int waited = 0; waited < 2000; waited += 10) {
                pid_t seen = waitpid(job, &status, WNOHANG | WUNTRACED);
                if (seen == job) _exit(WIFEXITED(status) ? 0 : 4);
                usleep(10 * 1000);
            }
            kill(job, SIGKILL);
            _exit(5);
        }
        int status = 0;
        ASSERT_TRUE(endsWithin(leader, 5000, &status));
        EXPECT_TRUE(WIFEXITED(status)) << "the session leader died";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "4: the job was stopped, 5: it hung";
        EXPECT_TRUE(terminal.modesAsBefore());
    }
}

TEST(KeyWaitTest, SignalsEndingAWaitPutTheTerminalBackFirst) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Terminal terminal;
        pid_t pid = fork();
        if (pid == 0) {
            terminal.takeAsStdin(true);
            waitForKey();
            _exit(0);
        }
        for (int i = 0; i < 200 && !terminal.inKeyMode(); i++)
            usleep(10 * 1000);
        ASSERT_TRUE(terminal.inKeyMode());
        kill(pid, sig);
        int status = 0;
        ASSERT_TRUE(endsWithin(pid, 2000, &status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "not ended by the signal";
        EXPECT_TRUE(terminal.modesAsBefore());
    }
}

TEST(ErrorStopTest, FatalErrorPrintsWaitsAndExitsWithOne) {
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0 || write(p[1], "k", 1) != 1) abort();
            dup2(p[0], STDIN_FILENO);
            fatalError("\n<ERROR> BMP file %d bits, it must be either 8 or 24 - Press any key", 4);
        },
        ::testing::ExitedWithCode(1), "\n<ERROR> BMP file 4 bits, it must be either 8 or 24");
}

TEST(ErrorStopTest, WarnAndWaitReturns) {
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    ::testing::internal::CaptureStderr();
    warnAndWait("\n<ERROR> Cannot open file - Press any key to continue");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n<ERROR> Cannot open file - Press any key to continue");
}

}  // namespace
