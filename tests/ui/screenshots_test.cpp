/*
 * Checks the bytes of the saved BMP files and the recording cycle that numbers, writes and lists
 * them, on real files in a test folder. The layout test builds rows as a window read-back would
 * give them, swaps their colours, saves them and decodes the result byte by byte. The recording
 * tests start and stop with toggleRecording and run prepareShot, saveBmp and finishShot in that
 * order for each frame. They share the global viewer, whose folders, turnFrames, shotNumber and
 * listFile steer the cycle and show its state afterwards.
 */
#include "ui/screenshots.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/bmp.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Reads a little-endian value. Going through uint8_t keeps a byte of 0x80 or more from
// sign-extending over the others, and the top byte is widened to uint32_t because shifting it by
// 24 as an int could reach the sign bit.
uint32_t u32(const std::string& data, size_t at) {
    return static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8 |
           static_cast<uint8_t>(data[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
}

uint16_t u16(const std::string& data, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1])
                                                                      << 8);
}

// Rows as OpenGL hands them over: red, green, blue, bottom row first, rows padded to 4 bytes.
// Every pixel differs from its neighbours and the padding holds a marker byte.
std::vector<uint8_t> readBackRows(int width, int height, int rowSize) {
    // Filling everything with 0xEE first leaves that value only in the padding once the pixels are
    // written over it.
    std::vector<uint8_t> rows(static_cast<size_t>(rowSize) * height, 0xEE);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t* p = &rows[static_cast<size_t>(y) * rowSize + 3 * x];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // Red repeats every 256 columns, so the high bits of x go into blue: columns 0 and 256
            // both have red 0, but blue 0x80 and 0x81.
            p[2] = static_cast<uint8_t>(x >> 8 | 0x80);
        }
    }
    return rows;
}

class ScreenshotTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        // The trailing slash matters, since file names are appended to the folder directly.
        shots = dir + "screenshots/";
        mkdir(shots.c_str(), 0755);
        snprintf(viewer.exeDir, sizeof viewer.exeDir, "%s", dir.c_str());
        snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%s", shots.c_str());
    }

    // One frame of recording with a 2 x 2 image in place of the window.
    void frame() {
        char shot[PATH_CAP];
        char fallback[PATH_CAP];
        prepareShot(shot, fallback, sizeof shot);
        // Two rows of 2 x 3 = 6 bytes, each padded to 8, make 16.
        const uint8_t rows[16] = {};
        saveBmp(shot, fallback, rows, 2, 2);
        finishShot();
    }

    // Frames until recording stops by itself, at most limit of them.
    int runSequence(int limit = 100) {
        // The limit keeps a recording that never stops from hanging the test; reaching it leaves
        // viewer.recording set, which also serves to break off a turn midway.
        int frames = 0;
        while (viewer.recording && frames < limit) {
            frame();
            frames++;
        }
        return frames;
    }

    // The list text expected for shots first to last, one name a line.
    static std::string names(int first, int last) {
        std::string text;
        char line[32];
        for (int n = first; n <= last; n++) {
            snprintf(line, sizeof line, "Ulvaro%04d.bmp\n", n);
            text += line;
        }
        return text;
    }

    std::string shots;
};

TEST_F(ScreenshotTest, BmpLayout) {
    struct Case {
        int width, height, rowSize;
    };
    // Widths cover each padding length: 1920 bytes need none, 1923 become 1924, 6 become 8, 9
    // become 12 and 3 become 4.
    const Case cases[] = {{640, 3, 1920}, {641, 3, 1924}, {2, 2, 8}, {3, 1, 12}, {1, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(bmpRowSize(c.width, 3), c.rowSize);
        std::vector<uint8_t> rows = readBackRows(c.width, c.height, c.rowSize);
        swapRedBlue(rows.data(), c.width, c.height);
        const std::string path = shots + "shot.bmp";
        ASSERT_TRUE(saveBmp(path.c_str(), "", rows.data(), c.width, c.height));

        const std::string data = readFile(path);
        const size_t fileSize = static_cast<size_t>(c.rowSize) * c.height + 54;
        ASSERT_EQ(data.size(), fileSize);
        EXPECT_EQ(data.substr(0, 2), "BM");
        EXPECT_EQ(u32(data, 2), fileSize);
        EXPECT_EQ(u32(data, 6), 0u);
        EXPECT_EQ(u32(data, 10), 54u);
        EXPECT_EQ(u32(data, 14), 40u);
        EXPECT_EQ(u32(data, 18), static_cast<uint32_t>(c.width));
        // A positive height means the bottom row is stored first, the order the rows already have,
        // so row y is looked for at y without flipping.
        EXPECT_EQ(u32(data, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(u16(data, 26), 1);
        EXPECT_EQ(u16(data, 28), 24);
        for (size_t at = 30; at < 54; at += 4)
            EXPECT_EQ(u32(data, at), 0u) << "header offset " << at;
        for (int y = 0; y < c.height; y++) {
            const size_t row = 54 + static_cast<size_t>(y) * c.rowSize;
            for (int x = 0; x < c.width; x++) {
                const size_t at = row + 3 * x;
                // Stored pixels run blue, green, red, so the byte built as blue comes first after
                // the swap.
                ASSERT_EQ(static_cast<uint8_t>(data[at]), (x >> 8) | 0x80) << x << "," << y;
                ASSERT_EQ(static_cast<uint8_t>(data[at + 1]), static_cast<uint8_t>(y));
                ASSERT_EQ(static_cast<uint8_t>(data[at + 2]), static_cast<uint8_t>(x));
            }
            // The marker bytes must survive both the colour swap and the save; at width 641 that
            // is the single byte 1923 of each row.
            for (int pad = 3 * c.width; pad < c.rowSize; pad++)
                EXPECT_EQ(static_cast<uint8_t>(data[row + pad]), 0xEE) << "padding of row " << y;
        }
    }
}

TEST_F(ScreenshotTest, SaveFallsBackAndLeavesNoPartialFile) {
    const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    const std::string missing = dir + "absent/Ulvaro0001.bmp";
    const std::string fallback = dir + "Ulvaro0001.bmp";

    EXPECT_TRUE(saveBmp(missing.c_str(), fallback.c_str(), rows, 2, 1));
    // 54 header bytes and one row of 8.
    EXPECT_EQ(readFile(fallback).size(), 62u);

    EXPECT_FALSE(saveBmp(missing.c_str(), (dir + "absent/too.bmp").c_str(), rows, 2, 1));

    // A target that cannot be replaced: the finished bytes never take its place.
    const std::string blocked = shots + "Ulvaro0002.bmp";
    // A folder at the target path cannot be replaced by a file, so the save fails in its last
    // step, even though the fallback path could be written.
    mkdir(blocked.c_str(), 0755);
    EXPECT_FALSE(saveBmp(blocked.c_str(), fallback.c_str(), rows, 2, 1));
    EXPECT_FALSE(exists(blocked + ".part"));
}

TEST_F(ScreenshotTest, FullTurnWritesEveryShotAndItsList) {
    viewer.turnFrames = 36;
    toggleRecording();
    EXPECT_EQ(runSequence(), 36);
    EXPECT_FALSE(viewer.recording);
    EXPECT_EQ(viewer.listFile, nullptr);
    EXPECT_EQ(readFile(shots + "Ulvaro.lst"), names(1, 36));
    for (int n = 1; n <= 36; n++) {
        char name[32];
        snprintf(name, sizeof name, "Ulvaro%04d.bmp", n);
        // 54 header bytes and the 16 of the 2 x 2 image.
        EXPECT_EQ(readFile(shots + name).size(), 70u) << name;
    }
    EXPECT_FALSE(exists(shots + "Ulvaro0037.bmp"));

    // The next turn numbers from 1 again over the old files.
    toggleRecording();
    EXPECT_EQ(runSequence(), 36);
    // The same 36 names, not 72: a new turn replaces the list instead of adding to it.
    EXPECT_EQ(readFile(shots + "Ulvaro.lst"), names(1, 36));
}

TEST_F(ScreenshotTest, SingleShotsNumberOnAndListOnlyTheLatest) {
    // A frame count below 1 cannot make a turn and is taken as single shots.
    for (int frames : {1, 0, -3}) {
        SCOPED_TRACE(frames);
        viewer.turnFrames = frames;
        // Single shots keep counting from one press to the next, so each frame count has to start
        // again from 0.
        viewer.shotNumber = 0;
        for (int n = 1; n <= 3; n++) {
            toggleRecording();
            EXPECT_EQ(runSequence(), 1);
            EXPECT_EQ(viewer.shotNumber, n);
            EXPECT_EQ(readFile(shots + "Ulvaro.lst"), names(n, n));
        }
        EXPECT_TRUE(exists(shots + "Ulvaro0003.bmp"));
    }
}

TEST_F(ScreenshotTest, SecondPressStopsTheTurn) {
    viewer.turnFrames = 36;
    toggleRecording();
    // The limit breaks off after 5 of 36 frames with recording still on, so the next toggle is a
    // stop and not a start.
    EXPECT_EQ(runSequence(5), 5);
    toggleRecording();
    EXPECT_FALSE(viewer.recording);
    EXPECT_EQ(viewer.listFile, nullptr);
    EXPECT_EQ(viewer.shotNumber, 0);
    EXPECT_EQ(readFile(shots + "Ulvaro.lst"), names(1, 5));
    EXPECT_FALSE(exists(shots + "Ulvaro0006.bmp"));

    toggleRecording();
    frame();
    EXPECT_EQ(viewer.shotNumber, 1);
    // The turn is still running here; 15 characters are one entry, the 14 of the name and its
    // newline.
    EXPECT_EQ(readFile(shots + "Ulvaro.lst").substr(0, 15), names(1, 1));
}

TEST_F(ScreenshotTest, ListAndShotsFollowTheFolderThatCanBeWritten) {
    viewer.turnFrames = 2;

    // No screenshots folder: the list and the shots go beside the executable.
    snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%smissing/", dir.c_str());
    toggleRecording();
    EXPECT_EQ(runSequence(), 2);
    EXPECT_EQ(readFile(dir + "Ulvaro.lst"), names(1, 2));
    EXPECT_TRUE(exists(dir + "Ulvaro0002.bmp"));

    // A list that can be created nowhere does not hold the shots back.
    snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%s", shots.c_str());
    snprintf(viewer.exeDir, sizeof viewer.exeDir, "%smissing/", dir.c_str());
    // A folder bearing the list's name blocks the list in the screenshots folder, while the
    // missing executable folder rules out the other place.
    mkdir((shots + "Ulvaro.lst").c_str(), 0755);
    toggleRecording();
    EXPECT_EQ(viewer.listFile, nullptr);
    EXPECT_EQ(runSequence(), 2);
    EXPECT_TRUE(exists(shots + "Ulvaro0001.bmp"));
    EXPECT_TRUE(exists(shots + "Ulvaro0002.bmp"));
}

}  // namespace
