/*
 * Tests the path from a command line to a dataset in the cache: parsing the arguments, finding the
 * importer module, choosing the cache folder and dataset name, then opening, reusing, evicting and
 * clearing imports. The parser and naming tests are tables of cases without files. The others work
 * in a scratch folder, where a fake import stands in for the importer and counts its calls, so a
 * count that stays the same proves that the cache answered. Because that fake keeps its state in
 * static members, the fixture sets them again before each test.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/file_mode.h"
#include "app/import_call.h"
#include "app/user_folders.h"
#include "data/file_stamps.h"

namespace {

// argv as glutInit and the parser see it: writable pointers to writable texts.
struct Args {
    // The pointers aim into these strings, so texts must be complete before they are taken and
    // must not change in number afterwards. A copy of an Args would still point into the original.
    std::vector<std::string> texts;
    std::vector<char*> pointers;
    explicit Args(std::vector<std::string> given) : texts(std::move(given)) {
        for (std::string& t : texts)
            pointers.push_back(&t[0]);
        // argv ends in a null pointer by the rules of C. It is not counted by argc, which goes by
        // texts.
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
        // The parser may reorder the pointers in place, so the order is kept here to show that a
        // line without a file leaves it alone, even one that holds a bare "--".
        std::vector<char*> before = args.pointers;
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, CommandAction::launchFile) << given.size();
        EXPECT_EQ(line.glutArgc, args.argc());
        EXPECT_EQ(args.pointers, before);
    }
}

TEST(CommandLineTest, AFileWithOptionsAndFreeglutsOwnAroundIt) {
    // Mixes the forms the parser takes: a value after "=" or as the next argument, options before
    // and after the file, and values such as -50 and -9999 that begin with a dash yet are not
    // options.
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
    // The area is kept in the order it was given, west, east, north, south, so index 3 is the -5
    // at the end.
    EXPECT_DOUBLE_EQ(o.area[3], -5.0);
    EXPECT_TRUE(o.hasRadius);
    // "moon" is matched without regard to case. It supplies the radius in km and is stored under
    // its proper spelling, "Moon".
    EXPECT_DOUBLE_EQ(o.radiusKm, 1737.4);
    EXPECT_STREQ(o.body, "Moon");
    // glutInit gets the program name and freeglut's options, in their order.
    ASSERT_EQ(line.glutArgc, 4);
    EXPECT_STREQ(args.argv()[1], "-display");
    EXPECT_STREQ(args.argv()[2], ":3");
    EXPECT_STREQ(args.argv()[3], "-sync");
}

TEST(CommandLineTest, SeveralFilesShareTheOptions) {
    // Options may stand between files and hold for all of them. After "--" nothing is an option,
    // which is how -c.hgt can be a file name.
    Args args({"ulvaro", "a.tif", "-x", "3", "b.vrt", "--", "-c.hgt"});
    CommandLine line;
    parseCommandLine(args.argc(), args.argv(), &line);
    ASSERT_EQ(line.action, CommandAction::openFile) << line.problem;
    ASSERT_EQ(line.fileCount, 3);
    EXPECT_STREQ(line.files[0], "a.tif");
    EXPECT_STREQ(line.files[1], "b.vrt");
    EXPECT_STREQ(line.files[2], "-c.hgt");
    // The import starts out with the first file as its source. The others are reached through
    // line.files.
    EXPECT_STREQ(line.import.source, "a.tif");
    EXPECT_EQ(line.import.exaggeration, 3);
}

TEST(CommandLineTest, TheCacheLimitComesFromTheOptionElseTheVariableElseTheDefault) {
    struct Case {
        std::vector<std::string> args;
        const char* variable;
        double megabytes;     // -1: refused
        const char* problem;  // what the refusal says
    };
    // The option beats the variable, which beats the default of 2048. A limit of 0 is a valid one
    // and not the same as none given, and a refusal names the variable as the place the bad value
    // came from.
    const Case cases[] = {
        {{"ulvaro", "x.tif"}, nullptr, 2048.0, ""},
        {{"ulvaro", "x.tif"}, "500", 500.0, ""},
        {{"ulvaro", "x.tif", "--cache-size", "0.5"}, "500", 0.5, ""},
        {{"ulvaro", "x.tif", "--cache-size=0"}, nullptr, 0.0, ""},
        {{"ulvaro", "x.tif"}, "2G", -1, "ULVARO_CACHE_SIZE wants a number, not \"2G\""},
        {{"ulvaro", "x.tif"}, "-3", -1, "ULVARO_CACHE_SIZE -3 must be 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        // A bad value in the variable does not make the parse fail. It is refused by
        // cacheLimitMegabytes, which gets the variable's text as a parameter, so the test need not
        // touch the environment.
        ASSERT_EQ(line.action, CommandAction::openFile) << line.problem;
        double megabytes = 0.0;
        char problem[320] = "";
        const bool set = cacheLimitMegabytes(line, c.variable, &megabytes, problem, sizeof problem);
        EXPECT_EQ(set, c.megabytes >= 0.0);
        if (set) {
            EXPECT_DOUBLE_EQ(megabytes, c.megabytes);
        }
        EXPECT_STREQ(problem, c.problem);
    }
}

TEST(CommandLineTest, HelpVersionAndAFileAfterTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        CommandAction action;
    };
    // Help wins wherever it stands, behind a file or behind --clear-cache, which would otherwise
    // refuse company.
    const Case cases[] = {
        {{"ulvaro", "--help"}, CommandAction::help},
        {{"ulvaro", "x.tif", "-h"}, CommandAction::help},
        {{"ulvaro", "--version"}, CommandAction::version},
        {{"ulvaro", "--", "-odd.tif"}, CommandAction::openFile},
        {{"ulvaro", "--clear-cache"}, CommandAction::clearCache},
        {{"ulvaro", "--clear-cache", "--help"}, CommandAction::help},
    };
    for (const Case& c : cases) {
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, c.action) << c.args.back() << ": " << line.problem;
    }
}

// --export needs a file and names the model by its extension; the model size goes with it or
// with a plain open, for the E key.
TEST(CommandLineTest, ExportWritesAModelOfTheFileByItsExtension) {
    struct Case {
        std::vector<std::string> args;
        CommandAction action;
        const char* exportPath;
        double modelSizeMm;
    };
    const Case cases[] = {
        {{"ulvaro", "--export", "out.stl", "x.tif"}, CommandAction::exportModel, "out.stl", 0.0},
        {{"ulvaro", "x.tif", "--export=M.GLB", "-x", "4"},
         CommandAction::exportModel,
         "M.GLB",
         0.0},
        {{"ulvaro", "--model-size", "150", "--export", "a/b.stl", "x.tif"},
         CommandAction::exportModel,
         "a/b.stl",
         150.0},
        {{"ulvaro", "x.tif", "--model-size=0.5"}, CommandAction::openFile, nullptr, 0.5},
    };
    // M.GLB shows that the extension is matched without regard to case while the path is kept as
    // typed. A model size of 0.0 means that none was given, which is why an explicit 0 is refused
    // in the table of refusals.
    for (const Case& c : cases) {
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        ASSERT_EQ(line.action, c.action) << line.problem;
        if (c.exportPath == nullptr) {
            EXPECT_EQ(line.exportPath, nullptr);
        } else {
            EXPECT_STREQ(line.exportPath, c.exportPath);
        }
        EXPECT_EQ(line.modelSizeMm, c.modelSizeMm);
        EXPECT_STREQ(line.import.source, "x.tif");
    }
}

TEST(CommandLineTest, RefusalsNameTheArgument) {
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    };
    // The numbers are chosen at the edges. 1405 is one more than the largest size. 4294967306 is 2
    // to the power 32 plus 10, so cutting it to 32 bits would turn it into a valid 10. " 5", "+3x
    // 3", "0x10" and "nan" are forms the C number functions accept, so the parser has to turn them
    // away itself.
    const Case cases[] = {
        {{"ulvaro", "--bogus", "x.tif"}, "unknown option --bogus"},
        {{"ulvaro", "--bogus=3"}, "unknown option --bogus"},
        {{"ulvaro", "--clear-cache", "x.tif"}, "--clear-cache takes no file and no option"},
        {{"ulvaro", "--clear-cache", "--flat"}, "--clear-cache takes no file and no option"},
        {{"ulvaro", "x.tif", "--cache-size", "-1"}, "--cache-size -1 must be 0 or more"},
        {{"ulvaro", "x.tif", "--cache-size", "2G"}, "--cache-size wants a number, not \"2G\""},
        {{"ulvaro", "--flat"}, "the options need a terrain FILE"},
        {{"ulvaro", "x.tif", "--size"}, "--size needs a value"},
        {{"ulvaro", "x.tif", "--size", "700"}, "--size wants COLSxROWS, not \"700\""},
        {{"ulvaro", "x.tif", "--size", "1405x20"}, "--size 1405x20 is outside 2 to 1404"},
        {{"ulvaro", "x.tif", "-x", "0"}, "-x 0 must be at least 1"},
        {{"ulvaro", "x.tif", "-x", "2.5"}, "-x wants a whole number, not \"2.5\""},
        {{"ulvaro", "x.tif", "--sea", "99999999999"}, "--sea 99999999999 is out of range"},
        {{"ulvaro", "x.tif", "-s", "4294967306x10"}, "-s 4294967306x10 is outside 2 to 1404"},
        {{"ulvaro", "x.tif", "--size=0x0"}, "--size 0x0 is outside 2 to 1404"},
        {{"ulvaro", "x.tif", "--size", "+3x 3"}, "--size wants COLSxROWS, not \"+3x 3\""},
        {{"ulvaro", "x.tif", "-x", " 5"}, "-x wants a whole number, not \" 5\""},
        {{"ulvaro", "x.tif", "--nodata", "0x10"}, "--nodata wants a number, not \"0x10\""},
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
        {{"ulvaro", "--export", "out.stl"}, "the options need a terrain FILE"},
        {{"ulvaro", "x.tif", "--export", "out.obj"}, "--export out.obj must end in .stl or .glb"},
        {{"ulvaro", "x.tif", "--export"}, "--export needs a value"},
        {{"ulvaro", "x.tif", "--model-size", "0"}, "--model-size 0 must be above 0"},
        {{"ulvaro", "x.tif", "--model-size", "1e6"},
         "--model-size 1e6 must be above 0 and at most"},
        {{"ulvaro", "x.tif", "--model-size", "big"}, "--model-size wants a number, not \"big\""},
    };
    for (const Case& c : cases) {
        Args args(c.args);
        CommandLine line;
        parseCommandLine(args.argc(), args.argv(), &line);
        EXPECT_EQ(line.action, CommandAction::refuse) << c.problem;
        // Looks for the text anywhere in the message, so a case may give just the part that
        // matters.
        EXPECT_NE(strstr(line.problem, c.problem), nullptr) << line.problem;
    }
}

// A scratch folder, removed afterwards.
class ScratchTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-file-mode-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        // mkdtemp makes a folder with mode 0700. Here others may read it but not write to it, a
        // fixed start for the tests that check permissions.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    static void write(const std::string& path, const std::string& text) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fputs(text.c_str(), f);
        fclose(f);
        // Sets the mode outright, so that the umask of whoever runs the tests does not decide
        // whether a file counts as writable by others.
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }

    std::string dir;
};

using ImportModuleTest = ScratchTest;

// Only the places fixed beside the executable count, and only a file that nobody but root and
// this user can have put there; anything else is named, never passed over for a later place.
TEST_F(ImportModuleTest, FoundOnlyBesideTheRealExecutableAndOnlyWhenItIsTheUsersOwn) {
    const std::string bin = dir + "bin/";
    const std::string lib = dir + "lib/ulvaro/";
    ASSERT_EQ(system(("mkdir -p '" + bin + "' '" + lib + "'").c_str()), 0);
    const std::string exe = bin + "ulvaro";
    const std::string beside = bin + "ulvaro_import.so";
    const std::string installed = bin + "../lib/ulvaro/ulvaro_import.so";
    char found[4096];
    char problem[8192];
    auto find = [&](const char* exePath) {
        // Empties both buffers before each search, so that a path or message from the previous one
        // cannot satisfy a later check.
        found[0] = problem[0] = '\0';
        return findImportModule(exePath, found, sizeof found, problem, sizeof problem);
    };

    EXPECT_FALSE(find(exe.c_str()));
    EXPECT_NE(strstr(problem, ("Cannot find the importer ulvaro_import.so beside " + exe +
                               " or in " + bin + "../lib/ulvaro/")
                                  .c_str()),
              nullptr)
        << problem;

    // First just the installed place holds a module, then both do. The one beside the executable
    // wins as soon as it exists.
    write(lib + "ulvaro_import.so", "installed");
    ASSERT_TRUE(find(exe.c_str())) << problem;
    EXPECT_EQ(found, installed);
    write(beside, "build tree");
    ASSERT_TRUE(find(exe.c_str())) << problem;
    EXPECT_EQ(found, beside);

    struct Case {
        const char* what;
        std::string command;  // makes the module beside the executable what the case says
        const char* problem;
    };
    // The installed module stays in place through all these cases. A failed search therefore also
    // shows that a bad file beside the executable is reported and not skipped in favour of the
    // good one.
    const Case cases[] = {
        {"writable by all", "chmod 0646 '" + beside + "'", "it is writable by other users"},
        {"writable by its group", "chmod 0664 '" + beside + "'", "it is writable by other users"},
        {"a folder anyone may write", "chmod 0777 '" + bin + "'",
         "its folder is writable by other users"},
        {"a FIFO", "rm '" + beside + "' && mkfifo '" + beside + "'", "is not a regular file"},
        {"a folder", "rm '" + beside + "' && mkdir '" + beside + "'", "is not a regular file"},
        {"a link to a file anyone may write",
         "rm '" + beside + "' && echo x > '" + dir + "open' && chmod 0666 '" + dir +
             "open' && ln -s '" + dir + "open' '" + beside + "'",
         "it is writable by other users"},
        {"a dangling link", "rm '" + beside + "' && ln -s '" + dir + "gone' '" + beside + "'",
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(c.command.c_str()), 0);
        EXPECT_FALSE(find(exe.c_str()));
        EXPECT_NE(strstr(problem, ("The importer " + beside + " is not loaded: ").c_str()), nullptr)
            << problem;
        EXPECT_NE(strstr(problem, c.problem), nullptr) << problem;
        // Puts back the state each case starts from: the folder closed to other writers again, and
        // an ordinary file in place of whatever the case made there, be it a folder, a FIFO or a
        // link.
        ASSERT_EQ(system(("chmod 0755 '" + bin + "' && rm -rf '" + beside + "' && echo x > '" +
                          beside + "' && chmod 0644 '" + beside + "'")
                             .c_str()),
                  0);
    }
    // Giving a file to another user takes root, so this check is left out for anyone else.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(beside.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(find(exe.c_str()));
        EXPECT_NE(strstr(problem, "it is owned by another user (uid 65534)"), nullptr) << problem;
    }

    // Without the executable's path only the install prefix counts, never the current folder.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The current folder now holds a file with the module's name, and a search that looked there
    // would find it.
    ASSERT_EQ(chdir(bin.c_str()), 0);
    const bool withoutPath = find(nullptr);
    ASSERT_EQ(chdir(here), 0);
    // Whether a module is installed on this machine is not known here, so both outcomes are
    // accepted. If one is found, its path must be absolute and must not lie in the scratch folder.
    if (withoutPath) {
        EXPECT_EQ(found[0], '/') << found;
        EXPECT_EQ(std::string(found).rfind(bin, 0), std::string::npos) << found;
    } else {
        EXPECT_NE(strstr(problem, "the system does not say where the viewer is"), nullptr)
            << problem;
    }
}

TEST(UserFolderTest, AbsoluteXdgValueElseHomeElseASentenceNamingTheVariable) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;  // nullptr: none, and the problem says why
    };
    // The lengths follow from the 32 bytes of out. Without the terminator and the 8 characters of
    // "/ulvaro/", 23 are left for XDG_CACHE_HOME. "/.cache" takes 7 more, which leaves 16 for
    // HOME. A relative or empty XDG value counts as unset and HOME is used, but one that is too
    // long is refused although HOME would fit.
    const Case cases[] = {
        {"/x/cache", "/home/u", "/x/cache/ulvaro/"},
        {"/x/cache//", "/home/u", "/x/cache/ulvaro/"},
        {nullptr, "/home/u/", "/home/u/.cache/ulvaro/"},
        {nullptr, "/", "/.cache/ulvaro/"},
        {"relative/cache", "/home/u", "/home/u/.cache/ulvaro/"},
        {"", "/home/u", "/home/u/.cache/ulvaro/"},
        {"/o'brien/\n/cache", nullptr, "/o'brien/\n/cache/ulvaro/"},
        {nullptr, nullptr, "neither XDG_CACHE_HOME nor HOME is set to an absolute folder"},
        {"relative", "", "neither XDG_CACHE_HOME nor HOME is set to an absolute folder"},
        {nullptr, "home",
         "HOME is \"home\", not an absolute path, and XDG_CACHE_HOME names no absolute folder "
         "either; set XDG_CACHE_HOME to one"},
        {"/a/cache/folder/too/long/for/the/room", "/home/u",
         "XDG_CACHE_HOME is 37 characters long, more than the 23 the viewer can take with its "
         "files below it; set XDG_CACHE_HOME to a shorter folder"},
        {nullptr, "/home/a/very/long/home/folder",
         "HOME is 29 characters long, more than the 16 the viewer can take with its files below "
         "it; set XDG_CACHE_HOME to a shorter folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        char out[32];
        char problem[256] = "";
        const FolderVariables variables = {"XDG_CACHE_HOME", c.xdg, c.home, "/.cache"};
        const bool found = userFolder(variables, out, sizeof out, problem, sizeof problem);
        // One field serves both outcomes: an expected folder begins with a slash and an expected
        // message does not.
        EXPECT_EQ(found, c.folder[0] == '/') << problem;
        EXPECT_STREQ(found ? out : problem, c.folder);
    }
}

TEST(DatasetNameTest, TheFileNameUpToItsFirstDotWhenTheViewerCanTakeIt) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The cut is at the first dot, so N36W085.SRTMGL1.hgt loses both endings, and .hidden.tif has
    // nothing left before it. That empty name, a quote, a line end or the name of the settings
    // file in any case all give way to "terrain".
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

// A scratch folder with a source file and a cache, and an import that writes the dataset's
// launch file where the importer puts it, lists the files it read as the importer does, and
// counts its calls.
class CachedImportTest : public ScratchTest {
   protected:
    // The static members outlive the fixture object, so what one test counted or listed has to be
    // cleared here. The cache folder is just named and not created, which leaves making it to the
    // code under test.
    void SetUp() override {
        ScratchTest::SetUp();
        cache = dir + "cache/ulvaro/";
        source = dir + "dem.tif";
        write(source, "heights");
        imports = 0;
        lastName.clear();
        inMemory = false;
        readAlso.clear();
        padding = 0;
    }

    // Static, as are the members it uses, so that it can be passed as an ImportFunction without a
    // fixture object. The tests learn what it was asked to do from those members.
    static bool fakeImport(const ImportOptions& o) {
        imports++;
        lastName = o.name;
        inMemory = o.folderInMemory;
        const std::string data = std::string(o.viewerDir) + o.name + "/";
        // mkdir fails on a folder that exists. An entry left half made must therefore have been
        // emptied before the import is run again, or this check fails.
        EXPECT_EQ(mkdir(data.c_str(), 0700), 0);
        write(data + o.name + ".tmp", "launch");
        EXPECT_EQ(chmod((data + o.name + ".tmp").c_str(), 0600), 0);
        // Heights that take room on the disk, for the size limit.
        if (padding > 0) {
            write(data + o.name + ".i16", std::string(padding, 'h'));
            EXPECT_EQ(chmod((data + o.name + ".i16").c_str(), 0600), 0);
        }
        char list[4096] = "";
        size_t used = 0;
        EXPECT_NE(o.fileListPath, nullptr);
        for (const std::string& file : readAlso)
            EXPECT_TRUE(appendFileStamp(file.c_str(), list, sizeof list, &used));
        // The list is written even when no file was added to it, so the caller finds a file at
        // this path after each successful import.
        write(o.fileListPath, list);
        EXPECT_EQ(chmod(o.fileListPath, 0600), 0);
        return true;
    }

    // The default limit of 1e12 bytes is far above what the tests write, so nothing is evicted
    // unless a test gives a smaller one.
    FileSession session(ImportFunction import = fakeImport, int wait = 5,
                        double limitBytes = 1e12) {
        FileSession s = {};
        s.options = options();
        s.import = import;
        snprintf(s.cacheDir, sizeof s.cacheDir, "%s", cache.c_str());
        s.waitSeconds = wait;
        s.limitBytes = limitBytes;
        return s;
    }

    // Opens the source through the cache and returns the entry folder.
    std::string open(const ImportOptions& o, ImportFunction import = fakeImport, int wait = 5,
                     double limitBytes = 1e12) {
        // Fails the test if the open is refused, so callers can use the returned folder without
        // checking it. The entry's name comes from dem.tif whatever the options are.
        CacheEntry entry;
        EXPECT_TRUE(openCachedImport(session(import, wait, limitBytes), o, &entry));
        EXPECT_STREQ(entry.name, "dem");
        return entry.folder;
    }

    // An open that fails, with what it said on standard error.
    std::string openFails(const ImportOptions& o, ImportFunction import = fakeImport,
                          int wait = 5) {
        CacheEntry entry;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(openCachedImport(session(import, wait), o, &entry));
        return testing::internal::GetCapturedStderr();
    }

    ImportOptions options() {
        // source is handed over as a pointer into the fixture's string, so the options are good
        // only while that string lives and is not assigned anew.
        ImportOptions o = defaultImportOptions();
        o.source = source.c_str();
        return o;
    }
    // Another viewer importing: every byte of the cache's lock file held, until the returned
    // descriptor is closed.
    int holdEveryLock() {
        // The leading colons are needed, as the fixture's own open would hide the system call. The
        // cache folder has to exist already, since O_CREAT makes the file but not its folder.
        const int held = ::open((cache + "lock").c_str(), O_RDWR | O_CREAT, 0600);
        EXPECT_GE(held, 0);
        // A length of zero from the start means up to the end of the file and beyond, so each byte
        // a viewer could ask for is taken, whichever one belongs to its entry.
        struct flock all = {};
        all.l_type = F_WRLCK;
        all.l_whence = SEEK_SET;
        // A lock of this kind belongs to the open file description and not to the process. It
        // therefore conflicts with a lock that the code under test takes through its own
        // descriptor in this same process, which an ordinary fcntl lock would not do.
        EXPECT_EQ(fcntl(held, F_OFD_SETLK, &all), 0);
        return held;
    }
    ImportOptions flatOptions() {
        ImportOptions o = options();
        o.shape = 0;
        return o;
    }

    std::string cache, source;
    static int imports;
    static std::string lastName;
    static bool inMemory;
    static std::vector<std::string> readAlso;  // files the fake importer lists as read
    static size_t padding;                     // bytes of heights it writes
};

int CachedImportTest::imports = 0;
std::string CachedImportTest::lastName;
bool CachedImportTest::inMemory = false;
std::vector<std::string> CachedImportTest::readAlso;
size_t CachedImportTest::padding = 0;

TEST_F(CachedImportTest, ASecondOpenOfTheSameFileFindsTheImport) {
    testing::internal::CaptureStdout();
    const std::string first = open(options());
    const std::string second = open(options());
    const std::string out = testing::internal::GetCapturedStdout();
    // Two opens and one call of the importer: the second was answered from the cache, in the same
    // folder.
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.rfind(cache, 0), 0u) << first;
    EXPECT_EQ(lastName, "dem");
    EXPECT_TRUE(inMemory) << "the viewer is handed the folder, not a launch file's text";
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
    // UTIME_OMIT leaves the access time alone, and the contents keep their 7 bytes. The
    // modification time is thus all that distinguishes this open from the first.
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
    // Imports with other options have their own entries and do not replace this one, so going back
    // to the first options costs nothing.
    open(options());
    EXPECT_EQ(imports, expected) << "the first options' import is still there";

    // A closer look at a part of the source is an import of its own.
    ImportOptions part = options();
    part.hasWindow = true;
    part.window[0] = 1.0;
    part.window[1] = 2.0;
    part.window[2] = 4.0;
    part.window[3] = 3.0;
    const std::string partEntry = open(part);
    EXPECT_EQ(imports, ++expected) << "a window";
    // Moves a single edge of the window, from 2.0 to 2.5. That is enough to need an entry of its
    // own, so all four edges have to be told apart.
    part.window[1] = 2.5;
    EXPECT_NE(open(part), partEntry) << "another window";
    EXPECT_EQ(imports, ++expected);

    // A file beside it that shares its name, as a label's image does.
    write(dir + "dem.img", "image");
    open(options());
    EXPECT_EQ(imports, ++expected) << "a file beside it";

    // GDAL's own notes beside a source say nothing about its heights.
    write(dir + "dem.tif.aux.xml", "<PAMDataset/>");
    write(dir + "demo.tif", "another source");
    // Neither name counts as sharing the source's: demo.tif merely begins with the same letters,
    // and the .aux.xml file is left out although it begins with dem.tif.
    open(options());
    EXPECT_EQ(imports, expected) << "unrelated files";

    // A cache entry without its completion key is an import cut short.
    const std::string entry = open(options());
    // The key is what marks an entry as complete. Without it the dataset files that are still
    // there are not used, and the ninth import of this test takes their place.
    ASSERT_EQ(unlink((entry + "import.key").c_str()), 0);
    open(options());
    EXPECT_EQ(imports, ++expected) << "an import cut short";
    testing::internal::GetCapturedStdout();
}

// A VRT's tiles lie anywhere and share no name with it: the importer lists each file GDAL read,
// and a change to any of them, or one gone, makes the import again.
TEST_F(CachedImportTest, AChangeToAnyFileTheImportReadImportsAgain) {
    ASSERT_EQ(mkdir((dir + "tiles").c_str(), 0755), 0);
    // The blank and the line end in the names check that the list of files read back from the
    // entry still separates one name from the next.
    const std::string tiles[] = {dir + "tiles/a.tif", dir + "tiles/b c.tif",
                                 dir + "tiles/line\nend.tif"};
    for (const std::string& tile : tiles)
        write(tile, "tile");
    // The fake importer will list these four as read. That list is the cache's one link to the
    // tiles, as they lie in another folder and share no name with dem.tif.
    readAlso = {source, tiles[0], tiles[1], tiles[2]};
    testing::internal::CaptureStdout();
    open(options());
    open(options());
    EXPECT_EQ(imports, 1) << "nothing changed";
    struct Case {
        const char* what;
        std::string command;
    };
    // The first case writes the same 4 bytes with another date, the second changes the size to 5
    // bytes and the third changes the date alone. Either a date or a size is thus enough.
    const Case cases[] = {
        {"a tile written again",
         "printf 'tile' > '" + tiles[0] + "' && touch -d '2001-01-01' '" + tiles[0] + "'"},
        {"a tile of another size", "printf 'tiles' > '" + tiles[1] + "'"},
        {"a tile whose name holds a line end", "touch -d '2002-02-02' '" + tiles[2] + "'"},
    };
    int expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(c.command.c_str()), 0);
        open(options());
        EXPECT_EQ(imports, ++expected);
        // A second open after the change must find the entry, which shows that the new import
        // recorded the tile's new stamp and not the old one.
        open(options());
        EXPECT_EQ(imports, expected) << "imported again once only";
    }
    // A tile gone: imported again, and the importer then says what it makes of that.
    ASSERT_EQ(unlink(tiles[2].c_str()), 0);
    // The fake importer stamps each file it lists and expects that to work, so the missing tile
    // has to leave the list.
    readAlso.pop_back();
    open(options());
    EXPECT_EQ(imports, ++expected) << "a tile gone";
    testing::internal::GetCapturedStdout();
}

TEST(CacheSizeTest, TheLeastRecentlyOpenedGoFirstAndTheOneJustOpenedStays) {
    struct Case {
        const char* what;
        std::vector<CacheItem> items;
        double limit;
        std::vector<int> removed;  // in the order they go
    };
    // An item is its size, the time it was last opened and whether it is the one just opened. In
    // "oldest first" the total is 350 against a limit of 140: removing items 1, 2 and 0 leaves
    // 250, then 150, then 50. In the case after it, removing item 1 brings 300 down to 200, which
    // is within 250, so the rest stay.
    const Case cases[] = {
        {"within the limit", {{100, 1, false}, {100, 2, true}}, 200, {}},
        {"oldest first",
         {{100, 3, false}, {100, 1, false}, {100, 2, false}, {50, 4, true}},
         140,
         {1, 2, 0}},
        {"only as many as it takes", {{100, 3, false}, {100, 1, false}, {100, 2, false}}, 250, {1}},
        {"the one just opened stays however large",
         {{500, 1, true}, {10, 2, false}, {10, 3, false}},
         100,
         {1, 2}},
        {"a limit of nothing keeps the one just opened", {{10, 5, false}, {10, 6, true}}, 0, {0}},
        {"the same time: either, once each", {{10, 1, false}, {10, 1, false}}, 5, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // chooseEvictions gets no length for this array, so it needs room for as many numbers as a
        // case has items, at most four here.
        int out[8];
        const int count =
            chooseEvictions(c.items.data(), static_cast<int>(c.items.size()), c.limit, out);
        EXPECT_EQ(std::vector<int>(out, out + count), c.removed);
    }
}

// The folders in the cache folder, the lock file aside.
std::vector<std::string> entriesIn(const std::string& cache) {
    std::vector<std::string> names;
    DIR* dir = opendir(cache.c_str());
    // A cache folder that cannot be opened, such as one that was never made, counts as having no
    // entries.
    if (dir == nullptr) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "lock") names.push_back(name);
    }
    closedir(dir);
    return names;
}

TEST_F(CachedImportTest, TheCacheKeepsWithinItsLimitRemovingTheLeastRecentlyOpened) {
    padding = 100000;
    ImportOptions a = options();
    ImportOptions b = options();
    b.shape = 0;
    ImportOptions c = options();
    c.shape = 1;
    // Apart by more than a tick of the clock the file system stamps times with.
    const auto tick = [] { usleep(30 * 1000); };
    testing::internal::CaptureStdout();
    const std::string first = open(a);
    tick();
    const std::string second = open(b);
    tick();
    // Opening the first again makes the second the least recently opened.
    open(a);
    tick();
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_EQ(before.find("Cache      removed"), std::string::npos) << before;
    // Room for two entries of heights, and what else an entry holds.
    testing::internal::CaptureStdout();
    // The limit is 2 * 100000 + 40000 = 240000 bytes, printed as 0.24 MB. Three entries hold at
    // least 300000 bytes of heights, so one must go, and the 40000 leave room for the small files
    // of the two that stay.
    const std::string third = open(c, fakeImport, 5, 2 * padding + 40000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cache      removed 1 import opened least recently ("), std::string::npos)
        << out;
    EXPECT_NE(out.find("), to hold at most 0.24 MB\n"), std::string::npos) << out;
    struct stat st;
    EXPECT_EQ(stat(first.c_str(), &st), 0) << "opened last but one";
    EXPECT_NE(stat(second.c_str(), &st), 0) << "opened least recently";
    EXPECT_EQ(stat(third.c_str(), &st), 0) << "just made";
    // One for each set of options. Opening the first a second time renewed its place in the order
    // without importing it again.
    EXPECT_EQ(imports, 3);

    // --clear-cache empties it.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(clearCache(cache.c_str()));
    const std::string cleared = testing::internal::GetCapturedStdout();
    EXPECT_NE(cleared.find("Cleared    2 imports ("), std::string::npos) << cleared;
    EXPECT_EQ(entriesIn(cache), std::vector<std::string>{});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(clearCache((dir + "nowhere/").c_str())) << "no cache is an empty one";
    testing::internal::GetCapturedStdout();
}

TEST_F(CachedImportTest, ClearingLeavesAnImportUnderWayToItsViewer) {
    testing::internal::CaptureStdout();
    const std::string entry = open(options());
    open(flatOptions());
    testing::internal::GetCapturedStdout();
    const int held = holdEveryLock();
    testing::internal::CaptureStdout();
    // An entry whose lock is held is left alone, and the result is false because something was
    // kept. Both entries stay here, as the holder has the whole lock file.
    EXPECT_FALSE(clearCache(cache.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    // The message names the entry without its closing slash, so that is cut off before comparing.
    EXPECT_NE(out.find("Kept       " + entry.substr(0, entry.size() - 1) +
                       ": another viewer is importing it\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(entriesIn(cache).size(), 2u);
    close(held);
}

TEST_F(CachedImportTest, AnImportThatFailsOrIsInterruptedLeavesNothing) {
    // Each writes part of the import first, as the importer does before a late refusal.
    const ImportFunction refused = [](const ImportOptions& o) {
        fakeImport(o);
        fprintf(stderr, "\n<ERROR> band 1 holds no valid height\n");
        return false;
    };
    const ImportFunction interrupted = [](const ImportOptions& o) {
        fakeImport(o);
        // Raised after the files are written, so the interrupt arrives with an entry on disk that
        // has no key yet.
        raise(SIGINT);
        return true;
    };
    testing::internal::CaptureStdout();
    EXPECT_NE(openFails(options(), refused).find("no valid height"), std::string::npos);
    struct stat st;
    // The failed open had made the cache folder and the one above it. Both must be gone again,
    // since nothing else was in them.
    EXPECT_NE(stat((dir + "cache").c_str(), &st), 0) << "the folders made for the cache";
    // With imports of its own in the cache, the cache stays and only the failed one goes.
    open(flatOptions());
    EXPECT_NE(openFails(options(), refused).find("no valid height"), std::string::npos);
    EXPECT_EQ(entriesIn(cache).size(), 1u) << "refused";
    // Runs in a child process, so the signal does not end the tests, and the call counted there
    // does not reach imports here. The child must die of SIGINT itself and not end with an
    // ordinary exit code, after removing its entry.
    EXPECT_EXIT(open(options(), interrupted), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EQ(entriesIn(cache).size(), 1u) << "interrupted";
    // Killed outright, an import leaves its entry without a key: the next open, finding it the
    // user's own, makes it again.
    const std::string entry = open(options());
    ASSERT_EQ(unlink((entry + "import.key").c_str()), 0);
    open(options());
    // Two refused imports, the flat one, the first plain one and the one made again after its key
    // was removed. The interrupted import was counted in the child.
    EXPECT_EQ(imports, 5);
    testing::internal::GetCapturedStdout();
}

// An entry, or anything in it, that the user cannot alone have written is neither used nor
// written through, and the message names it.
TEST_F(CachedImportTest, AnEntryAnotherCouldHaveWrittenIsRefused) {
    testing::internal::CaptureStdout();
    // Opened once to learn the entry's path. The same source and options lead to the same path
    // after the cache is removed, so the commands built from it in the table stay right for each
    // case.
    const std::string entry = open(options());
    testing::internal::GetCapturedStdout();
    const std::string data = entry + "dem/";
    // The target of the planted link. If a dataset file were written through that link, this text
    // would change, which is checked after the loop.
    write(dir + "victim", "untouched");
    struct Case {
        const char* what;
        std::string plant;  // shell commands that forge the entry
        std::string named;  // the file the message names
        const char* reason;
        bool asRoot;
    };
    const Case cases[] = {
        {"a link at a dataset file",
         "rm " + data + "dem.tmp && ln -s " + dir + "victim " + data + "dem.tmp", data + "dem.tmp",
         "is a link", false},
        {"the dataset folder a link",
         "mv " + data + " " + dir + "moved && ln -s " + dir + "moved " + entry + "dem",
         entry + "dem", "is a link", false},
        {"a file others may write", "chmod 0666 " + data + "dem.tmp", data + "dem.tmp",
         "is writable by other users", false},
        {"the entry others may write", "chmod 0777 " + entry, entry.substr(0, entry.size() - 1),
         "is writable by other users", false},
        {"a FIFO for the key",
         "rm " + entry + "import.key && mkfifo -m 0600 " + entry + "import.key",
         entry + "import.key", "is neither a file nor a folder", false},
        {"a file of another user", "chown 65534 " + data + "dem.tmp", data + "dem.tmp",
         "is owned by another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && geteuid() != 0) continue;
        // Each case forges a newly made entry. The folder that an earlier case moved aside is
        // removed too, or the next move would land inside it.
        ASSERT_EQ(system(("rm -rf " + cache + " " + dir + "moved").c_str()), 0);
        testing::internal::CaptureStdout();
        open(options());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(system(c.plant.c_str()), 0);
        testing::internal::CaptureStdout();
        const std::string said = openFails(options());
        testing::internal::GetCapturedStdout();
        // The entry, the file at fault and the reason have to follow one another in one message,
        // so the user learns exactly which file to look at.
        EXPECT_NE(said.find("\n<ERROR> The cache entry " + entry +
                            " is not used, nor written to: " + c.named + " " + c.reason),
                  std::string::npos)
            << said;
    }
    std::ifstream victim(dir + "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "untouched");

    // The cache folder itself: another's, or open to others, holds nothing to trust.
    ASSERT_EQ(system(("rm -rf " + cache).c_str()), 0);
    // The -m option sets the mode whatever the umask is, so the folder really is open to all. It
    // is refused before any entry in it is looked at, and the same holds for clearing it.
    ASSERT_EQ(system(("mkdir -p -m 0777 " + cache).c_str()), 0);
    EXPECT_NE(openFails(options()).find("\n<ERROR> The cache folder " + cache +
                                        " is writable by other users, so what it holds may not "
                                        "be yours; set XDG_CACHE_HOME to a folder of your own"),
              std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(clearCache(cache.c_str())) << "nor is it cleared";
    testing::internal::GetCapturedStdout();
}

TEST_F(CachedImportTest, AViewerWaitingForAnothersImportSaysSoAndGivesUp) {
    // Made by hand because the lock file is opened before any viewer has made the folder. Mode
    // 0700 keeps it from being refused as writable by others, which would end the open before it
    // came to wait.
    ASSERT_EQ(system(("mkdir -p -m 0700 " + cache).c_str()), 0);
    const int held = holdEveryLock();
    testing::internal::CaptureStdout();
    // A wait of 1 second keeps the test short and is the number expected in the message.
    const std::string said = openFails(options(), fakeImport, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Waiting    for another viewer's import of " + source), std::string::npos)
        << out;
    EXPECT_NE(said.find("\n<ERROR> Gave up after 1 s waiting for another viewer's import of " +
                        source + " into " + cache),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; give --wait SECONDS to wait longer"), std::string::npos) << said;
    // Closing the only descriptor of that open file gives up its lock, just as the end of the
    // viewer that held it would.
    close(held);
    testing::internal::CaptureStdout();
    open(options(), fakeImport, 1);
    // One call in all, so the open that gave up never ran the importer.
    EXPECT_EQ(imports, 1) << "the lock is free once its holder is gone";
    testing::internal::GetCapturedStdout();
}

TEST_F(CachedImportTest, MakeFoldersMakesEachMissingOneAndStopsAtAFile) {
    EXPECT_TRUE(makeFolders((dir + "a/b/c/").c_str()));
    struct stat info;
    ASSERT_EQ(stat((dir + "a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The folders are the user's alone. Wider permissions would have the cache refuse a folder it
    // had made itself.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(makeFolders((dir + "a/b/c/").c_str())) << "already there";
    // A regular file stands where a folder is needed. The call has to fail with errno still
    // telling why, as the caller has no other account of the reason.
    EXPECT_FALSE(makeFolders((source + "/below/").c_str()));
    EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
