/*
 * Runs the file-opening, file-creating and name-numbering functions against real objects in a
 * temporary folder. The fixture makes a fresh folder before each test and deletes it afterwards,
 * so fixed names such as "plain" or "M0001.stl" cannot collide between tests. The tests put files,
 * links, a FIFO and a socket there, call the function, and judge its result, the path it wrote
 * back and, for the number search, errno.
 */
#include "base/platform.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class OpenRegularFileTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-open-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and holds the
        // real folder name after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The trailing slash lets tests append a bare name, and nextFreeNumber is handed the
        // folder in this form too.
        dir = std::string(pattern) + "/";
    }
    void TearDown() override {
        // rm removes links themselves and does not follow them, so a link's target outside the
        // folder would survive.
        const std::string command = "rm -rf '" + dir + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << command;
    }
    std::string dir;
};

// Everything but a regular file (or /dev/null, /dev/zero) is refused as a missing file is, and
// at once: a FIFO without a writer would block an ordinary open for ever.
TEST_F(OpenRegularFileTest, OpensOnlyWhatReadsLikeAFile) {
    FILE* f = fopen((dir + "plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("abc", f);
    fclose(f);
    ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir + "plain").c_str(), (dir + "link to plain").c_str()), 0);
    ASSERT_EQ(symlink((dir + "fifo").c_str(), (dir + "link to fifo").c_str()), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%ssocket", dir.c_str());
    // bind is what creates the socket's name in the folder; without it the "socket" case would
    // merely repeat the missing file.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        const char* firstBytes;  // nullptr: refused
    } cases[] = {
        {dir + "plain", "abc"},          {dir + "link to plain", "abc"}, {"/dev/null", ""},
        {"/dev/zero", "\0\0\0"},         {dir + "missing", nullptr},     {dir + "fifo", nullptr},
        {dir + "link to fifo", nullptr}, {dir + "folder", nullptr},      {dir + "socket", nullptr},
        {"/dev/full", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FILE* file = openRegularFile(c.path.c_str(), "rb");
        if (c.firstBytes == nullptr) {
            EXPECT_EQ(file, nullptr);
            if (file != nullptr) fclose(file);
            continue;
        }
        ASSERT_NE(file, nullptr);
        // Filled with 'x' so that the zeros expected from /dev/zero can only come from the read.
        char bytes[3] = {'x', 'x', 'x'};
        const size_t n = fread(bytes, 1, 3, file);
        // strlen cannot supply this length: the three zero bytes expected of /dev/zero would count
        // as an empty string.
        const size_t expected = c.path == "/dev/null" ? 0 : 3;
        EXPECT_EQ(n, expected);
        EXPECT_EQ(memcmp(bytes, c.firstBytes, n), 0);
        fclose(file);
    }
    close(sock);
}

TEST_F(OpenRegularFileTest, CreatesANewFileBesideThePathEachTime) {
    const std::string path = dir + "table.bin";
    // The path itself is a dangling link, so an open that went through it would create
    // "elsewhere".
    ASSERT_EQ(symlink((dir + "elsewhere").c_str(), path.c_str()), 0);
    char first[PATH_MAX];
    char second[PATH_MAX];
    const int a = createFileBeside(path.c_str(), first, sizeof first);
    const int b = createFileBeside(path.c_str(), second, sizeof second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_STRNE(first, second);
    for (const char* made : {first, second}) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(std::string(made).rfind(path + ".", 0), 0u) << made << " is not beside it";
        struct stat st;
        ASSERT_EQ(lstat(made, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
    }
    struct stat st;
    EXPECT_NE(lstat((dir + "elsewhere").c_str(), &st), 0) << "the link was followed";
    close(a);
    close(b);

    // Eight bytes cannot hold even the folder's name, so the call must fail instead of returning a
    // cut path.
    char tooSmall[8];
    EXPECT_EQ(createFileBeside(path.c_str(), tooSmall, sizeof tooSmall), -1);
    EXPECT_EQ(createFileBeside((dir + "absent/x").c_str(), first, sizeof first), -1);
}

// A number is free only when every name of its set is, a dangling link counting as taken; the
// look starts past the last number used and stops at the last one allowed.
TEST_F(OpenRegularFileTest, NextFreeNumberSkipsEveryNameOfTheSetThatIsTaken) {
    static const char* const pair[] = {".stl", ".glb"};
    FILE* f = fopen((dir + "M0001.stl").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(symlink((dir + "gone").c_str(), (dir + "M0002.glb").c_str()), 0);
    // M0001.stl and M0002.glb are taken. With both extensions the search passes 1 and 2 and finds
    // 3; with .stl alone 2 is free. A last number of 2 leaves nothing, hence EEXIST.
    const struct {
        int extensions;
        int after;
        int last;
        int number;  // 0: none found
        int error;
    } cases[] = {
        {2, 0, 99, 3, 0},
        {1, 0, 99, 2, 0},
        {2, 3, 99, 4, 0},
        {2, 0, 2, 0, EEXIST},
        {2, 99998, 99999, 99999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        char path[PATH_MAX];
        int number = 0;
        // Cleared so that an error left by an earlier call cannot pass for the expected one.
        errno = 0;
        const bool found = nextFreeNumber(dir.c_str(), "M", pair, c.extensions, c.after, c.last,
                                          path, sizeof path, &number);
        EXPECT_EQ(found, c.number != 0);
        if (found) {
            EXPECT_EQ(number, c.number);
            char expected[PATH_MAX];
            // The path comes back without an extension. %04d is a minimum width, so 99999 is
            // written with all five digits.
            snprintf(expected, sizeof expected, "%sM%04d", dir.c_str(), c.number);
            EXPECT_STREQ(path, expected);
        } else {
            EXPECT_EQ(errno, c.error);
        }
    }
    char small[16];
    int number = 0;
    EXPECT_FALSE(nextFreeNumber(dir.c_str(), "M", pair, 2, 0, 99, small, sizeof small, &number));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
