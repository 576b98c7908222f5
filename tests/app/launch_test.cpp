/*
 * Feeds launch texts to the parser and to the full file reader, then checks what lands in the
 * global viewer state or which message ends the process. The parse tests pass text straight from
 * memory, read the returned counts and then look at the viewer fields. The stop tests write a real
 * file first and run the reader in a child process, because it exits on bad input. Since the state
 * is global, it has to be reset before each test and before each further parse whose leftovers
 * could hide a failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/launch.h"

namespace {

class LaunchFileTest : public ::testing::Test {
   protected:
    void SetUp() override { resetProgramState(); }

    // The result carries just the counts; the values themselves go into the global viewer, so a
    // second parse in one test needs SetUp() first.
    LaunchFields parse(const std::string& text) {
        return parseLaunchFile(text.data(), text.size());
    }
};

TEST_F(LaunchFileTest, ReadsElevenFieldsInOrder) {
    LaunchFields f = parse("crater\n/data/mars/\n-8800\n0\n3000\n-1200\n10\n1404\n702\n1\nBMP\n");
    EXPECT_EQ(f.converted, 11);
    // Long lines are numbered from 1, which leaves 0 free to mean that none was too long.
    EXPECT_EQ(f.longLine, 0);
    EXPECT_STREQ(viewer.datasetName, "crater");
    EXPECT_STREQ(viewer.dataDir, "/data/mars/");
    EXPECT_EQ(viewer.launchLow, -8800);
    EXPECT_EQ(viewer.launchMid, 0);
    EXPECT_EQ(viewer.launchHigh, 3000);
    EXPECT_EQ(viewer.seaLevel, -1200);
    EXPECT_EQ(viewer.exaggeration, 10);
    EXPECT_EQ(viewer.gridCols, 1404);
    EXPECT_EQ(viewer.gridRows, 702);
    EXPECT_EQ(viewer.sphereFlag, 1);
    EXPECT_STREQ(viewer.heightExt, "BMP");
}

TEST_F(LaunchFileTest, TextFieldsKeepInnerBlanksAndNumbersSkipWhiteSpace) {
    // Numbers may share a line or have blank lines between them: here 1 to 8 fill the eight number
    // fields in order, so the seventh, gridRows, gets 7.
    LaunchFields f = parse("my crater\n/data/my maps/\n  1 2\n\n3 4 5 6 7 8\nraw data");
    EXPECT_EQ(f.converted, 11);
    EXPECT_STREQ(viewer.datasetName, "my crater");
    EXPECT_STREQ(viewer.dataDir, "/data/my maps/");
    EXPECT_EQ(viewer.gridRows, 7);
    EXPECT_STREQ(viewer.heightExt, "raw data");
}

// An apostrophe ends a text field; the conversion after it then fails and every later field
// keeps its start value.
TEST_F(LaunchFileTest, ApostropheEndsTheFieldAndTheParse) {
    struct Case {
        const char* text;
        int converted;
        const char* name;
        const char* dir;
    };
    // The apostrophe is not consumed. In the first row the name becomes "o" and the folder then
    // starts at "'neil", so it fails and the count stays 1. A text field needs at least one
    // character, hence 0 for the last row.
    const Case cases[] = {
        {"o'neil\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n", 1, "o", ""},
        {"crater\n/d/o'neil/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n", 2, "crater", "/d/o"},
        {"'crater\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n", 0, "", ""},
    };
    for (const Case& c : cases) {
        // Without this reset the last row would still see the name "crater" left by the row before
        // it.
        SetUp();
        LaunchFields f = parse(c.text);
        EXPECT_EQ(f.converted, c.converted) << c.text;
        EXPECT_STREQ(viewer.datasetName, c.name) << c.text;
        EXPECT_STREQ(viewer.dataDir, c.dir) << c.text;
        EXPECT_EQ(viewer.launchLow, 0) << c.text;
        EXPECT_EQ(viewer.gridCols, 0) << c.text;
    }
}

TEST_F(LaunchFileTest, MissingOrMalformedNumbersStopTheCount) {
    struct Case {
        const char* text;
        int converted;
    };
    // The count is that of the fields before the first failure. In the last row 99999999999 does
    // not fit an int and is the seventh field, so 6 remain.
    const Case cases[] = {
        {"", 0},
        {"crater\n", 1},
        {"crater\n/d/\n1\n2\nx\n", 4},
        {"crater\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\n", 10},
        {"crater\n/d/\n1\n2\n3\n4\n99999999999\n6\n7\n1\nraw\n", 6},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(parse(c.text).converted, c.converted) << c.text;
    }
}

TEST_F(LaunchFileTest, OverlongLineIsFlaggedNotCopied) {
    std::string longName(5000, 'a');
    LaunchFields f = parse(longName + "\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n");
    EXPECT_EQ(f.longLine, 1);
    EXPECT_EQ(f.converted, 0);
    EXPECT_STREQ(viewer.datasetName, "");

    SetUp();
    // TEXT_CAP includes the terminator, so a text of exactly that length is one too long. The ten
    // fields before it still count.
    std::string longExt(TEXT_CAP, 'b');
    f = parse("crater\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\n" + longExt);
    EXPECT_EQ(f.longLine, 11);
    EXPECT_EQ(f.converted, 10);

    SetUp();
    std::string fits(TEXT_CAP - 1, 'c');
    f = parse(fits + "\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n");
    EXPECT_EQ(f.converted, 11);
    EXPECT_EQ(strlen(viewer.datasetName), static_cast<size_t>(TEXT_CAP - 1));
}

TEST_F(LaunchFileTest, PathsAreGluedWithoutSeparators) {
    strcpy(viewer.exeDir, "/opt/viewer/");
    parse("crater\n/data/\n1\n2\n3\n4\n5\n6\n7\n1\nbmp\n");
    buildPaths();
    EXPECT_STREQ(viewer.screenshotDir, "/opt/viewer/screenshots/");
    EXPECT_STREQ(viewer.settingsPath, "/opt/viewer/Ulvaro.ini");
    EXPECT_STREQ(viewer.descriptionPath, "/data/crater.ini");
    EXPECT_STREQ(viewer.heightPath, "/data/crater.bmp");
    EXPECT_STREQ(viewer.texturePath, "/data/crater.raw");
    EXPECT_STREQ(viewer.cullPath, "/data/Mars.cul");
    EXPECT_STREQ(viewer.bodyName, "Mars");

    // A folder without its trailing separator runs into the dataset name.
    SetUp();
    parse("crater\n/data\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n");
    buildPaths();
    EXPECT_STREQ(viewer.descriptionPath, "/datacrater.ini");
    EXPECT_STREQ(viewer.cullPath, "/dataMars.cul");
}

// Runs readLaunchFile on a launch file holding `text` in a fresh folder.
void readLaunchText(const std::string& text) {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir[] = "/tmp/ulvaro-launch-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/Ulvaro.tmp";
    FILE* f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    // The folder needs its trailing slash because file names are appended to it directly.
    snprintf(viewer.exeDir, PATH_CAP, "%s/", dir);
    // With stdin at end of file, a wait for a key cannot block the test run.
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    readLaunchFile();
}

TEST_F(LaunchFileTest, BadLaunchFilesStopWithTheirMessage) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Each message is a regular expression that may match just a part of the error output, so
    // later rows can name the grid alone.
    const Case cases[] = {
        {"crater\n/d/\n1\n2\n3\n", "Ulvaro.tmp holds 5 of its 11 values - Press any key"},
        {"it's\n/d/\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n", "Ulvaro.tmp holds 1 of its 11 values"},
        {"c\n/d/\n1\n2\n3\n4\n5\n1\n7\n1\nraw\n",
         "Ulvaro.tmp grid 1 x 7, each side must be 2 to 1404"},
        {"c\n/d/\n1\n2\n3\n4\n5\n1405\n7\n1\nraw\n", "grid 1405 x 7"},
        {"c\n/d/\n1\n2\n3\n4\n5\n8\n-3\n1\nraw\n", "grid 8 x -3"},
        {"c\n/d/\n1\n2\n3\n4\n5\n8\n1405\n1\nraw\n", "grid 8 x 1405"},
        {std::string(300, 'x') + "\n", "Ulvaro.tmp line 1 is longer than 255 characters"},
    };
    for (const Case& c : cases) {
        // The exit happens in a child process, so the viewer here stays unchanged and the loop
        // needs no reset.
        EXPECT_EXIT(readLaunchText(c.text), ::testing::ExitedWithCode(1), c.message) << c.text;
    }
}

TEST_F(LaunchFileTest, AcceptsTheSmallestAndLargestGrids) {
    readLaunchText("c\n/d/\n1\n2\n3\n4\n5\n2\n1404\n1\nraw\n");
    EXPECT_EQ(viewer.gridCols, 2);
    EXPECT_EQ(viewer.gridRows, 1404);
}

TEST_F(LaunchFileTest, CrLfLineEndsReadAsPlainLineEnds) {
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        // Only a CR right before an LF goes; a lone CR, or one before another CR, stays.
        {"a\rb\r\r\n", "a\rb\r\n"},
        {"a\r", "a\r"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The carriage returns are removed in place and the new length is returned; the resize
        // cuts off the stale tail.
        text.resize(dropCarriageReturns(text.data(), text.size()));
        EXPECT_EQ(text, c.kept) << c.text;
    }
    readLaunchText("crater\r\n/d/\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n1\r\nraw\r\n");
    EXPECT_STREQ(viewer.datasetName, "crater");
    EXPECT_STREQ(viewer.dataDir, "/d/");
    EXPECT_STREQ(viewer.heightExt, "raw");
    EXPECT_EQ(viewer.sphereFlag, 1);
}

TEST_F(LaunchFileTest, DataFolderMayBeAsLongAsAnyPath) {
    // The slash plus PATH_CAP - 2 letters gives PATH_CAP - 1 characters, the longest text that
    // leaves room for the terminator.
    const std::string folder = "/" + std::string(PATH_CAP - 2, 'd');
    LaunchFields f = parse("c\n" + folder + "\n1\n2\n3\n4\n5\n6\n7\n1\nraw\n");
    EXPECT_EQ(f.converted, 11);
    EXPECT_EQ(viewer.dataDir, folder);
    // This text also lacks most of its values, yet the length message is expected: an overlong
    // line is reported ahead of a short count.
    EXPECT_EXIT(readLaunchText("c\n/" + std::string(PATH_CAP, 'd') + "\n1\n"),
                ::testing::ExitedWithCode(1), "Ulvaro.tmp line 2 is longer than 4095 characters");
}

TEST_F(LaunchFileTest, MissingLaunchFileStops) {
    strcpy(viewer.exeDir, "/nonexistent-folder/");
    EXPECT_EXIT(
        {
            if (freopen("/dev/null", "r", stdin) == nullptr) abort();
            readLaunchFile();
        },
        ::testing::ExitedWithCode(1),
        "\n<ERROR> Cannot open Ulvaro.tmp in /nonexistent-folder/ - to view a terrain file, run "
        "ulvaro FILE - Press any key");
}

}  // namespace
