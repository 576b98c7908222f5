#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/file_mode.h"
#include "app/user_folders.h"

namespace {

// argv as glutInit and the parser see it: writable pointers to writable texts.
struct Args {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    explicit Args(std::vector<std::string> given) : texts(std::move(given)) {
        for (std::string& t : texts)
            pointers.push_back(&t[0]);
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }
};

TEST(CommandLineTest, WithoutAFileArgvIsLeftAsItWas) {
    for (std::vector<std::string> given : std::vector<std::vector<std::string>>{
             {"ulvaro"},
             {"ulvaro", "-display", ":3"},
             {"ulvaro", "-geometry", "800x600+0+0", "-iconic", "-sync"},
             {"ulvaro", "--"}}) {
        Args args(given);
        std::vector<char*> before = args.pointers;
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, CommandAction::launchFile) << given.size();
        EXPECT_EQ(line.glutArgc, args.argc());
        EXPECT_EQ(args.pointers, before);
    }
}

TEST(CommandLineTest, AFileWithOptionsAndFreeglutsOwnAroundIt) {
    Args args({"ulvaro", "-display", ":3", "--size=700x350", "x.tif", "-x", "12", "--sea", "-50",
               "--thresholds", "1,2.5,9", "--flat", "--nodata", "-9999", "--area", "-10,10,5,-5",
               "--body", "moon", "-sync"});
    CommandLine line;
    parseCommandLine(args.argc(), args.argv(), &line);
    ASSERT_EQ(line.action, CommandAction::openFile) << line.problem;
    const ImportOptions& o = line.import;
    EXPECT_STREQ(o.source, "x.tif");
    EXPECT_EQ(o.cols, 700);
    EXPECT_EQ(o.rows, 350);
    EXPECT_EQ(o.exaggeration, 12);
    EXPECT_EQ(o.seaLevel, -50);
    EXPECT_TRUE(o.hasThresholds);
    EXPECT_DOUBLE_EQ(o.thresholds[1], 2.5);
    EXPECT_EQ(o.shape, 0);
    EXPECT_TRUE(o.hasNoData);
    EXPECT_DOUBLE_EQ(o.noData, -9999.0);
    EXPECT_TRUE(o.hasArea);
    EXPECT_DOUBLE_EQ(o.area[3], -5.0);
    EXPECT_TRUE(o.hasRadius);
    EXPECT_DOUBLE_EQ(o.radiusKm, 1737.4);
    EXPECT_STREQ(o.body, "Moon");
    // glutInit gets the program name and freeglut's options, in their order.
    ASSERT_EQ(line.glutArgc, 4);
    EXPECT_STREQ(args.argv()[1], "-display");
    EXPECT_STREQ(args.argv()[2], ":3");
    EXPECT_STREQ(args.argv()[3], "-sync");
}

TEST(CommandLineTest, HelpVersionAndAFileAfterTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandAction action;
    };
    const Case cases[] = {
        {{"ulvaro", "--help"}, CommandAction::help},
        {{"ulvaro", "x.tif", "-h"}, CommandAction::help},
        {{"ulvaro", "--version"}, CommandAction::version},
        {{"ulvaro", "--", "-odd.tif"}, CommandAction::openFile},
    };
    for (const Case& c : cases) {
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, c.action) << c.args.back() << ": " << line.problem;
    }
}

TEST(CommandLineTest, RefusalsNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    const Case cases[] = {
        {{"ulvaro", "--bogus", "x.tif"}, "unknown option --bogus"},
        {{"ulvaro", "--bogus=3"}, "unknown option --bogus"},
        {{"ulvaro", "a.tif", "b.tif"}, "give one terrain file, not \"a.tif\" and \"b.tif\""},
        {{"ulvaro", "--flat"}, "the options need a terrain FILE"},
        {{"ulvaro", "x.tif", "--size"}, "--size needs a value"},
        {{"ulvaro", "x.tif", "--size", "700"}, "--size wants COLSxROWS, not \"700\""},
        {{"ulvaro", "x.tif", "--size", "1405x20"}, "--size 1405x20 is outside 2 to 1404"},
        {{"ulvaro", "x.tif", "-x", "0"}, "-x 0 must be at least 1"},
        {{"ulvaro", "x.tif", "-x", "2.5"}, "-x wants a whole number, not \"2.5\""},
        {{"ulvaro", "x.tif", "--sea", "99999999999"}, "--sea wants a whole number"},
        {{"ulvaro", "x.tif", "--thresholds", "1,2"}, "--thresholds wants 3 numbers"},
        {{"ulvaro", "x.tif", "--thresholds", "3,2,1"}, "--thresholds must rise"},
        {{"ulvaro", "x.tif", "--nodata", "nan"}, "--nodata wants a number, not \"nan\""},
        {{"ulvaro", "x.tif", "--area", "10,-10,5,-5"}, "--area wants west < east"},
        {{"ulvaro", "x.tif", "--flat=1"}, "--flat takes no value"},
        {{"ulvaro", "x.tif", "-display"}, "-display needs a value"},
        {{"ulvaro", "x.tif", "--radius", "0"}, "--radius 0 is not a radius in km"},
        {{"ulvaro", "x.tif", "--radius", "6371km"}, "--radius wants a number"},
        {{"ulvaro", "x.tif", "--body", "Pluto"},
         "--body knows Mercury, Venus, Earth, Moon, Mars, not \"Pluto\""},
        {{"ulvaro", "x.tif", "--body", "Mars", "--radius", "3390"}, "give --radius or --body"},
    };
    for (const Case& c : cases) {
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, CommandAction::refuse) << c.problem;
        EXPECT_NE(strstr(line.problem, c.problem), nullptr) << line.problem;
    }
}

TEST(UserFolderTest, AbsoluteXdgValueElseHomeElseNone) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;  // nullptr: none
    };
    const Case cases[] = {
        {"/x/cache", "/home/u", "/x/cache/ulvaro/"},
        {"/x/cache//", "/home/u", "/x/cache/ulvaro/"},
        {nullptr, "/home/u/", "/home/u/.cache/ulvaro/"},
        {nullptr, "/", "/.cache/ulvaro/"},
        {"relative/cache", "/home/u", "/home/u/.cache/ulvaro/"},
        {"", "/home/u", "/home/u/.cache/ulvaro/"},
        {nullptr, "/home/u", "/home/u/.cache/ulvaro/"},
        {nullptr, nullptr, nullptr},
        {nullptr, "home", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        const bool found = userFolder(c.xdg, c.home, "/.cache", out, sizeof out);
        EXPECT_EQ(found, c.folder != nullptr) << (c.xdg ? c.xdg : "(unset)");
        if (found && c.folder != nullptr) {
            EXPECT_STREQ(out, c.folder);
        }
    }
    char small[16];
    EXPECT_FALSE(userFolder("/a/long/cache/folder", nullptr, "/.cache", small, sizeof small));
}

TEST(DatasetNameTest, TheFileNameUpToItsFirstDotWhenTheViewerCanTakeIt) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"/data/jacksboro.tif", "jacksboro"},
        {"/data/N36W085.SRTMGL1.hgt", "N36W085"},
        {"megt.lbl", "megt"},
        {"/data/Ulvaro.tif", "terrain"},  // would take the settings file's name
        {"/data/.hidden.tif", "terrain"},
        {"/data/it's.tif", "terrain"},
        {"/data/line\nend.tif", "terrain"},
    };
    for (const Case& c : cases) {
        char name[256];
        datasetNameFor(c.path, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

// A scratch folder with a source file and a cache, and an import that writes a launch file
// and counts its calls.
class CachedImportTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-file-mode-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        cache = dir + "cache/ulvaro/";
        source = dir + "dem.tif";
        write(source, "heights");
        imports = 0;
        lastName.clear();
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0); }

    static void write(const std::string& path, const std::string& text) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fputs(text.c_str(), f);
        fclose(f);
    }

    static void fakeImport(const ImportOptions& o) {
        imports++;
        lastName = o.name;
        write(std::string(o.viewerDir) + "Ulvaro.tmp", "launch");
    }

    // Opens the source through the cache and returns the entry folder.
    std::string open(const ImportOptions& o) {
        char entry[1024];
        openCachedImport(cache.c_str(), o, fakeImport, entry, sizeof entry);
        return entry;
    }

    ImportOptions options() {
        ImportOptions o = defaultImportOptions();
        o.source = source.c_str();
        return o;
    }

    std::string dir, cache, source;
    static int imports;
    static std::string lastName;
};

int CachedImportTest::imports = 0;
std::string CachedImportTest::lastName;

TEST_F(CachedImportTest, ASecondOpenOfTheSameFileFindsTheImport) {
    testing::internal::CaptureStdout();
    const std::string first = open(options());
    const std::string second = open(options());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.rfind(cache, 0), 0u) << first;
    EXPECT_EQ(lastName, "dem");
    EXPECT_NE(out.find("Importing  " + source + " into " + first), std::string::npos) << out;
    EXPECT_NE(out.find("Cached     " + source + ", imported before into " + first),
              std::string::npos)
        << out;
}

TEST_F(CachedImportTest, WhatChangesTheImportImportsAgain) {
    testing::internal::CaptureStdout();
    open(options());
    int expected = 1;

    // The same size, a later modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    open(options());
    EXPECT_EQ(imports, ++expected) << "modification time";

    write(source, "other heights");
    open(options());
    EXPECT_EQ(imports, ++expected) << "contents";

    ImportOptions flat = options();
    flat.shape = 0;
    open(flat);
    EXPECT_EQ(imports, ++expected) << "an option";
    ImportOptions moon = options();
    ASSERT_TRUE(setBodyRadius(&moon, "Moon"));
    open(moon);
    EXPECT_EQ(imports, ++expected) << "another body's radius";
    open(options());
    EXPECT_EQ(imports, expected) << "the first options' import is still there";

    // A file beside it that shares its name, as a label's image does.
    write(dir + "dem.img", "image");
    open(options());
    EXPECT_EQ(imports, ++expected) << "a file beside it";

    // GDAL's own notes beside a source say nothing about its heights.
    write(dir + "dem.tif.aux.xml", "<PAMDataset/>");
    write(dir + "demo.tif", "another source");
    open(options());
    EXPECT_EQ(imports, expected) << "unrelated files";

    // A cache entry without its completion key is an import cut short.
    const std::string entry = open(options());
    ASSERT_EQ(unlink((entry + "import.key").c_str()), 0);
    open(options());
    EXPECT_EQ(imports, ++expected) << "an import cut short";
    testing::internal::GetCapturedStdout();
}

TEST_F(CachedImportTest, MakeFoldersMakesEachMissingOneAndStopsAtAFile) {
    EXPECT_TRUE(makeFolders((dir + "a/b/c/").c_str()));
    struct stat info;
    ASSERT_EQ(stat((dir + "a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(makeFolders((dir + "a/b/c/").c_str())) << "already there";
    EXPECT_FALSE(makeFolders((source + "/below/").c_str()));
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
