// The guard in front of GDAL's local files: while an import runs, GDAL opens only regular files
// and folders, says which other name it met, and changes nothing on the disk; afterwards it is
// GDAL's own handler again.
#include "tools/import_dem/gdal_guard.h"

#include <cpl_vsi.h>
#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Each test gets a fresh folder with one name of each kind: a regular file of three bytes, a FIFO,
// a link to a device and a folder.
class GdalGuardTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        FILE* f = fopen((dir + "plain").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("abc", f);
        fclose(f);
        ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink("/dev/zero", (dir + "zero").c_str()), 0);
        ASSERT_EQ(mkdir((dir + "folder").c_str(), 0700), 0);
        GDALAllRegister();
        char kept[256];
        // takeGuardedFile hands over a noted name and returns false once none is left. Emptying it
        // here keeps a name from an earlier test out of this one.
        while (takeGuardedFile(kept, sizeof kept)) {
        }
    }
    void TearDown() override {
        // This runs after a failed assertion too, so the guard never stays on for the next test.
        guardGdalFiles(false);
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    bool opens(const std::string& name, const char* access) {
        VSILFILE* f = VSIFOpenL((dir + name).c_str(), access);
        if (f != nullptr) VSIFCloseL(f);
        return f != nullptr;
    }
    std::string dir;
};

TEST_F(GdalGuardTest, DuringAnImportOnlyFilesAndFoldersOpenAndNothingChanges) {
    guardGdalFiles(true);
    char kept[256];
    EXPECT_TRUE(opens("plain", "rb"));
    // Whether the folder opens is left unchecked; what counts is that no name is noted for it.
    opens("folder", "rb");
    EXPECT_FALSE(takeGuardedFile(kept, sizeof kept)) << "a folder is GDAL's own affair";
    // A FIFO would block this open for ever without the guard.
    EXPECT_FALSE(opens("fifo", "rb"));
    ASSERT_TRUE(takeGuardedFile(kept, sizeof kept));
    EXPECT_EQ(std::string(kept),
              "GDAL reads " + dir + "fifo with it, and it is a FIFO, not a regular file");
    EXPECT_FALSE(opens("zero", "rb"));
    ASSERT_TRUE(takeGuardedFile(kept, sizeof kept));
    EXPECT_NE(std::string(kept).find("zero with it, and it is a device or socket"),
              std::string::npos);
    EXPECT_FALSE(takeGuardedFile(kept, sizeof kept)) << "taken once";

    // Writing is refused in each form: truncating, updating in place and creating.
    EXPECT_FALSE(opens("plain", "wb"));
    EXPECT_FALSE(opens("plain", "r+b"));
    EXPECT_FALSE(opens("new.aux.xml", "wb"));
    EXPECT_NE(VSIUnlink((dir + "plain").c_str()), 0);
    EXPECT_NE(VSIRename((dir + "plain").c_str(), (dir + "moved").c_str()), 0);
    EXPECT_NE(VSIMkdir((dir + "made").c_str(), 0700), 0);
    EXPECT_NE(VSIRmdir((dir + "folder").c_str()), 0);
    struct stat st;
    EXPECT_EQ(stat((dir + "plain").c_str(), &st), 0);
    // The three bytes are "abc"; a "wb" open that got through would have cut the file to 0.
    EXPECT_EQ(st.st_size, 3) << "untouched";
    EXPECT_NE(stat((dir + "new.aux.xml").c_str(), &st), 0);

    // The same create and delete now succeed, so the refusals above came from the guard and not
    // from the folder.
    guardGdalFiles(false);
    EXPECT_TRUE(opens("new.aux.xml", "wb"));
    EXPECT_EQ(VSIUnlink((dir + "new.aux.xml").c_str()), 0);
}

}  // namespace
