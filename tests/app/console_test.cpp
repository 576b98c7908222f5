/*
 * Tests the console side of the viewer: the progress spinner, finding the program's own folder,
 * waiting for a key and the two error stops. The spinner tests compare captured output and share
 * the global viewer, which they reset first. The key waits run in forked children whose standard
 * input is a pipe, a pseudo-terminal or nothing, so a wait that never ends is killed from outside
 * and cannot hang the test run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/console.h"
#include "app/platform.h"
#include "app/startup.h"
#include "app/viewer_state.h"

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
    // readlink writes no terminator, which is why one byte of the buffer was held back above.
    self[n] = '\0';
    size_t len = strlen(dir);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(dir[len - 1], '/');
    EXPECT_EQ(std::string(self).substr(0, len), dir);
    EXPECT_EQ(std::string(self).find('/', len), std::string::npos);
    // Two bytes hold at most "/" and its terminator, so a longer folder has to be refused, not cut
    // short.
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
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        _exit(0);
    }
    // Polls in steps of 10 ms, so a limit of 300 ms gives 30 looks at the child.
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
    // With its last writer closed, the pipe reports end of file instead of blocking.
    close(ended[1]);
    EXPECT_TRUE(keyWaitEndsWithin(ended[0], 2000)) << "pipe at end of file";
    close(ended[0]);
}

TEST(KeyWaitTest, WaitsForAByteOnAPipeAndLeavesItUnread) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    EXPECT_FALSE(keyWaitEndsWithin(p[0], 300)) << "ended with nothing to read";
    ASSERT_EQ(write(p[1], "k", 1), 1);
    EXPECT_TRUE(keyWaitEndsWithin(p[0], 2000));
    // The key is still pending, so a second wait ends at once.
    EXPECT_TRUE(keyWaitEndsWithin(p[0], 2000));
    char c;
    EXPECT_EQ(read(p[0], &c, 1), 1);
    close(p[0]);
    close(p[1]);
}

TEST(KeyWaitTest, OneKeyOnATerminalEndsItWithoutEnter) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        dup2(slave, STDIN_FILENO);
        waitForKey();
        _exit(0);
    }
    close(slave);
    usleep(200 * 1000);
    int status;
    // With WNOHANG, waitpid returns 0 while the child still runs, here 200 ms into its wait.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended before a key";
    ASSERT_EQ(write(master, "k", 1), 1);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; i++) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        usleep(10 * 1000);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(ended) << "a single key without Enter did not end the wait";
    close(master);
}

TEST(ErrorStopTest, FatalErrorPrintsWaitsAndExitsWithOne) {
    // The statement runs in a child process, as fatalError ends the program. The byte put in the
    // pipe beforehand ends the key wait at once, and the pattern is matched against standard
    // error.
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
