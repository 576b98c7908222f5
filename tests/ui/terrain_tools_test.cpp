/*
 * Exercises the tools laid over the terrain: the reading under the pointer, the texts drawn from
 * it, the profile between two markers and the saving of that profile as a CSV and a picture. The
 * tools work on global state, so the fixture fills the grid arrays and the viewer's fields,
 * derives positions and strips from them, and each test then changes a few fields and calls a tool
 * again. The refresh calls return whether they worked anew, which is how a kept result is told
 * from a fresh one. Saves are judged by their console text and by what lies in the scratch folder.
 */
#include "ui/terrain_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/png.h"
#include "data/profile_csv.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "tests/render/test_window.h"
#include "tests/ui/ui_fixture.h"
#include "ui/readout.h"

namespace {

constexpr int WINDOW = 640;
constexpr float X_AXIS[3] = {1.0f, 0.0f, 0.0f};

// A 12 x 14 patch facing the viewer from the start view, heights rising to the east, one
// point without data; the pointer over its middle.
class TerrainToolsTest : public UiTest {
   protected:
    // The base set-up goes first because it resets the program state and zeroes the heights. The
    // positions are built once the bounds, heights and scale are in place; a test that changes one
    // of these later still has the old positions unless it builds them again.
    void SetUp() override {
        UiTest::SetUp();
        // The arrays cleared by the base set-up do not include this one, so it is emptied here
        // before the single hole is marked.
        memset(noDataCells, 0, sizeof noDataCells);
        viewer.gridCols = 12;
        viewer.gridRows = 14;
        viewer.sphereFlag = 0;
        viewer.areaWest = viewer.exactWest = -6;
        viewer.areaEast = viewer.exactEast = 6;
        viewer.areaNorth = viewer.exactNorth = 5;
        viewer.areaSouth = viewer.exactSouth = -5;
        viewer.heightMin = 100.0f;
        viewer.heightMax = 1100.0f;
        viewer.verticalScale = 4.0f;
        for (int c = 0; c < 12; c++) {
            for (int r = 0; r < 14; r++) {
                // Cell heights count from heightMin while the source heights are absolute: column
                // 11 holds 990 here and 1090 in sourceHeights, which is 990 + 100.
                cells[cellIndex(c, r)].height = static_cast<int16_t>(90 * c);
                sourceHeights[cellIndex(c, r)] = static_cast<int16_t>(90 * c + 100);
            }
        }
        noDataCells[cellIndex(3, 3)] = 1;
        buildVertexPositions(1.0f);
        buildStripIndices(1);
        viewer.trackballWidth = WINDOW;
        viewer.trackballHeight = WINDOW;
        // Half the view's extent at depth 1. With the zoom at -200 the plane z = 0 lies at depth
        // 200, so the window spans 49 units to each side of its middle there.
        viewer.frustumHalfWidth = 0.245f;
        viewer.frustumHalfHeight = 0.245f;
        viewer.zoom = -200.0f;
        initRotation();
        viewer.hudMode = 2;
        viewer.exaggeration = 5;
        viewer.pointerInWindow = true;
        viewer.mouseX = WINDOW / 2;
        viewer.mouseY = WINDOW / 2;
        // Both folder names end in a slash, since file names are appended to them directly.
        snprintf(viewer.exeDir, sizeof viewer.exeDir, "%s", dir.c_str());
        snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%sscreenshots/", dir.c_str());
        mkdir(viewer.screenshotDir, 0755);
    }

    static void placeMarkers(int c1, int r1, int c2, int r2) {
        viewer.markerCount = 2;
        viewer.markerCol[0] = c1;
        viewer.markerRow[0] = r1;
        viewer.markerCol[1] = c2;
        viewer.markerRow[1] = r2;
    }

    // The window pixel grid point (col, row) is drawn at in the start view.
    static void pixelOf(int col, int row, int* x, int* y) {
        const Position& p = positions[cellIndex(col, row)];
        // The eye looks along negative z and the zoom shifts the body away from it, so depth is
        // 200 - p.z at the start. The body's rotation is left out, which is why this holds only
        // until a test turns the body. A point with x = 0 gives (0 + 1) / 2 * 640 = 320; y is
        // subtracted because window rows count downwards.
        const double depth = -viewer.zoom - p.z;
        *x = static_cast<int>((p.x / depth / viewer.frustumHalfWidth + 1.0) / 2.0 * WINDOW);
        *y = static_cast<int>((1.0 - p.y / depth / viewer.frustumHalfHeight) / 2.0 * WINDOW);
    }

    // Returns only what went to standard output. Errors go to standard error, which a test has to
    // capture around this call.
    static std::string saveCapturing() {
        testing::internal::CaptureStdout();
        saveProfile();
        return testing::internal::GetCapturedStdout();
    }

    std::string profilePath(const char* folder, int n, const char* extension = "csv") const {
        char name[64];
        snprintf(name, sizeof name, "UlvaroProfile%04d.%s", n, extension);
        return std::string(folder) + name;
    }

    // The console's lines for a profile saved as number n into folder, CSV and picture.
    std::string savedAs(const char* folder, int n) const {
        return "Profile written to " + profilePath(folder, n) + "\nProfile picture written to " +
               profilePath(folder, n, "png") + "\n";
    }

    // Builds the profile afresh from the current markers instead of reading shownProfile, so the
    // markers must be placed first. The buffer is static to keep it off the stack, and the
    // returned string is a copy that a later call leaves alone.
    static std::string expectedCsv() {
        static char text[(MAX_PROFILE_SAMPLES + 1) * PROFILE_CSV_ROW_CAP];
        ElevationProfile profile;
        buildProfile(&profile);
        EXPECT_GT(formatProfileCsv(profile.samples, profile.count, text, sizeof text), 0);
        return text;
    }
};

TEST_F(TerrainToolsTest, ReadingIsTakenAgainOnlyWhenItsInputsChange) {
    ASSERT_TRUE(refreshPointerReading()) << "the first frame takes a reading";
    EXPECT_TRUE(viewer.pointerReading.onBody);
    EXPECT_FALSE(refreshPointerReading()) << "a still pointer over a still view costs nothing";

    struct Change {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing: they change the
        // global viewer.
        void (*apply)();
    };
    // The changes are not undone, so each row works on top of the earlier ones. The positions are
    // not rebuilt after the relief row, so it is the scale itself that has to be noticed.
    const Change changes[] = {
        {"pointer", [] { viewer.mouseX += 1; }},
        {"window", [] { viewer.trackballHeight = 500; }},
        {"frustum", [] { viewer.frustumHalfHeight = 0.2f; }},
        {"zoom", [] { viewer.zoom += 4.0f; }},
        {"relief", [] { viewer.verticalScale *= 2.0f; }},
        {"strips", [] { buildStripIndices(2); }},
        {"body rotation", [] { foldSpin(viewer.objectTrackball.matrix, 1.0f, X_AXIS); }},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_TRUE(refreshPointerReading()) << change.what;
        // The second call shows that the changed input was remembered; otherwise a reading would
        // be taken on every frame after the first change.
        EXPECT_FALSE(refreshPointerReading()) << change.what << ", then nothing";
    }

    // What the cache holds is what a fresh reading gives.
    PointerReading fresh;
    readPointer(viewer.mouseX, viewer.mouseY, &fresh);
    EXPECT_EQ(viewer.pointerReading.nearestCol, fresh.nearestCol);
    EXPECT_EQ(viewer.pointerReading.nearestRow, fresh.nearestRow);
    EXPECT_EQ(viewer.pointerReading.height, fresh.height);

    // Leaving the window has to drop the reading, not just hide it: the pointer comes back to the
    // same pixel in the same view, and a reading must still be taken.
    viewer.pointerInWindow = false;
    EXPECT_FALSE(refreshPointerReading());
    EXPECT_FALSE(viewer.readoutTaken) << "a pointer outside the window reads nothing";
    viewer.pointerInWindow = true;
    EXPECT_TRUE(refreshPointerReading()) << "back in the window, read again";
}

TEST_F(TerrainToolsTest, TextsShowThePointerOverTheBodyAndTheFactorInTheFullHud) {
    struct Case {
        int hudMode;
        int x;  // pointer
        int y;
        bool inWindow;
        float zoom;
        const char* pointerText;  // prefix of the readout, or nullptr for none
        bool factor;
    };
    // Worked out before the table runs, while the zoom is still the start view's; at -300 the hole
    // would be drawn at another pixel.
    int noDataX = 0;
    int noDataY = 0;
    pixelOf(3, 3, &noDataX, &noDataY);
    const Case cases[] = {
        {2, 320, 320, true, -200.0f, "Pointer: ", true},
        {1, 320, 320, true, -200.0f, "Pointer: ", false},
        {0, 320, 320, true, -200.0f, nullptr, false},
        {2, 320, 320, false, -200.0f, nullptr, true},
        {2, 2, 2, true, -300.0f, nullptr, true},  // beyond the patch's corner: the background
        {1, noDataX, noDataY, true, -200.0f, "Pointer: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.hudMode << " at " << c.x << ", " << c.y
                                        << (c.inWindow ? "" : " outside"));
        viewer.hudMode = c.hudMode;
        viewer.mouseX = c.x;
        viewer.mouseY = c.y;
        viewer.pointerInWindow = c.inWindow;
        viewer.zoom = c.zoom;
        // The result is ignored, since rows that differ only in HUD mode need no new reading. The
        // call has to come before the layout, whose text is compared with the reading kept in
        // viewer.
        refreshPointerReading();
        HudTextList texts;
        layoutTerrainTexts(&texts);
        // Units count pointer lines and tens count factor lines, so one of each makes 11 and a
        // pointer line laid out twice makes 2, which matches no row.
        int found = 0;
        for (int i = 0; i < texts.textCount; i++) {
            const std::string text = texts.texts[i].text;
            if (text.rfind("Pointer: ", 0) == 0) {
                found++;
                const PointerReading& reading = viewer.pointerReading;
                char expected[128];
                // The expected text is made from the reading itself, so this checks the wording
                // and the place of the line, not whether the reading is right.
                if (reading.noData) {
                    snprintf(expected, sizeof expected, "Pointer: %.4f  %.4f  no data",
                             reading.longitude, reading.latitude);
                } else {
                    snprintf(expected, sizeof expected, "Pointer: %.4f  %.4f  %dm",
                             reading.longitude, reading.latitude, reading.height);
                }
                EXPECT_EQ(text, expected);
                EXPECT_EQ(texts.texts[i].x, POINTER_TEXT_X);
                EXPECT_EQ(texts.texts[i].y, POINTER_TEXT_Y);
            }
            if (text == "Exaggeration: x5") found += 10;
        }
        EXPECT_EQ(found, (c.pointerText ? 1 : 0) + (c.factor ? 10 : 0));
    }
    // The case over the hole did land on it, or the table above proves nothing about it.
    viewer.zoom = -200.0f;
    viewer.mouseX = noDataX;
    viewer.mouseY = noDataY;
    refreshPointerReading();
    EXPECT_TRUE(viewer.pointerReading.noData);
    HudTextList texts;
    layoutTerrainTexts(&texts);
    // The HUD mode is still 1 from the last row, so no factor line is laid out and the pointer's
    // text is looked for at index 0.
    ASSERT_GE(texts.textCount, 1);
    EXPECT_NE(std::string(texts.texts[0].text).find("no data"), std::string::npos);
}

TEST_F(TerrainToolsTest, ProfileIsRebuiltOnlyWhenTheMarkersMove) {
    viewer.markerCount = 1;
    EXPECT_FALSE(refreshProfile()) << "one marker has no profile";
    placeMarkers(1, 1, 10, 8);
    ASSERT_TRUE(refreshProfile());
    const int count = shownProfile.count;
    EXPECT_GT(count, 2);
    EXPECT_GT(shownPlot.pointCount, 0);
    EXPECT_FALSE(refreshProfile());
    // Moving the end from column 10 to column 6 shortens the line from 9 columns to 5 over the
    // same 7 rows, hence fewer samples.
    viewer.markerCol[1] = 6;
    ASSERT_TRUE(refreshProfile()) << "the second marker moved";
    EXPECT_LT(shownProfile.count, count);
    // Cleared and set again at the same points: the profile is still theirs.
    viewer.markerCount = 0;
    EXPECT_FALSE(refreshProfile());
    viewer.markerCount = 2;
    EXPECT_FALSE(refreshProfile());
}

// Saving draws the plot's picture through OpenGL: these run with a window.
class ProfileSaveTest : public TerrainToolsTest {
   protected:
    void SetUp() override {
        // Opened before the fixture's values are set, so that the window size and frustum given
        // there are the last ones written.
        openTestWindow();
        TerrainToolsTest::SetUp();
    }
};

TEST_F(ProfileSaveTest, SaveNeedsTwoMarkers) {
    viewer.markerCount = 1;
    EXPECT_EQ(saveCapturing(), "Profile needs two distance markers\n");
    EXPECT_FALSE(exists(profilePath(viewer.screenshotDir, 1)));
}

TEST_F(ProfileSaveTest, SaveTakesTheNextFreeNumberAndNeverWritesThroughALink) {
    placeMarkers(1, 1, 10, 8);
    const std::string csv = expectedCsv();
    const std::string first = profilePath(viewer.screenshotDir, 1);
    EXPECT_EQ(saveCapturing(), savedAs(viewer.screenshotDir, 1));
    EXPECT_EQ(readFile(first), csv);

    // A dangling link at either name counts as taken, for both files: the CSV and its
    // picture keep one number.
    const std::string target = dir + "target";
    ASSERT_EQ(symlink(target.c_str(), profilePath(viewer.screenshotDir, 2).c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), profilePath(viewer.screenshotDir, 3, "png").c_str()), 0);
    const std::string fourth = profilePath(viewer.screenshotDir, 4);
    EXPECT_EQ(saveCapturing(), savedAs(viewer.screenshotDir, 4));
    EXPECT_EQ(readFile(fourth), csv);
    // A write through either link would have created the target.
    EXPECT_FALSE(exists(target));
    for (const std::string& link :
         {profilePath(viewer.screenshotDir, 2), profilePath(viewer.screenshotDir, 3, "png")}) {
        struct stat st;
        // lstat describes the link itself; stat would follow it and fail, as the target does not
        // exist.
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << ": the link is left as it was";
    }
    // A PNG of the picture's size, the same plot as the first.
    const std::string picture = readFile(profilePath(viewer.screenshotDir, 4, "png"));
    // A PNG starts with an 8-byte signature, then the header chunk's length and type, 4 bytes
    // each. Width and height follow at 16 and 20, so the reads below need 24 bytes.
    ASSERT_GT(picture.size(), 24u);
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto bigEndian = [&picture](size_t at) {
        // The cast comes before the shift because char may be signed, and a byte of 0x80 or more
        // would then spread its sign over the higher bits. Bytes 0, 0, 2, 128 give 2 * 256 + 128 =
        // 640.
        return static_cast<unsigned char>(picture[at]) << 24 |
               static_cast<unsigned char>(picture[at + 1]) << 16 |
               static_cast<unsigned char>(picture[at + 2]) << 8 |
               static_cast<unsigned char>(picture[at + 3]);
    };
    EXPECT_EQ(bigEndian(16), PROFILE_PNG_WIDTH);
    EXPECT_EQ(bigEndian(20), PROFILE_PNG_HEIGHT);
    EXPECT_EQ(picture, readFile(profilePath(viewer.screenshotDir, 1, "png")));

    // No stray temporary files.
    const std::string listing =
        "ls -A '" + std::string(viewer.screenshotDir) + "' > '" + dir + "listing.txt'";
    // The -A option also shows names that start with a dot. The listing is written beside the
    // screenshot folder, not into it, so it does not list itself.
    ASSERT_EQ(system(listing.c_str()), 0);
    EXPECT_EQ(readFile(dir + "listing.txt"),
              "UlvaroProfile0001.csv\nUlvaroProfile0001.png\nUlvaroProfile0002.csv\n"
              "UlvaroProfile0003.png\nUlvaroProfile0004.csv\nUlvaroProfile0004.png\n");
}

TEST_F(ProfileSaveTest, EachSaveLooksOnFromTheLastNumberWritten) {
    placeMarkers(1, 1, 10, 8);
    for (int n = 1; n <= 40; n++)
        ASSERT_EQ(symlink("taken", profilePath(viewer.screenshotDir, n).c_str()), 0);
    EXPECT_EQ(saveCapturing(), savedAs(viewer.screenshotDir, 41));
    // A name freed below the last one is not gone back to: the next save looks on from 41.
    ASSERT_EQ(unlink(profilePath(viewer.screenshotDir, 1).c_str()), 0);
    EXPECT_EQ(saveCapturing(), savedAs(viewer.screenshotDir, 42));
}

TEST_F(ProfileSaveTest, SaveFallsBackToTheExecutablesFolder) {
    placeMarkers(2, 2, 4, 7);
    // The folder is still empty here, so rmdir can remove it and the save finds nowhere to write
    // its first choice.
    rmdir(viewer.screenshotDir);
    const std::string fallback = profilePath(viewer.exeDir, 1);
    EXPECT_EQ(saveCapturing(), savedAs(viewer.exeDir, 1));
    EXPECT_TRUE(exists(profilePath(viewer.exeDir, 1, "png")));
    EXPECT_EQ(readFile(fallback), expectedCsv());

    // Neither folder writable: an error naming the file, the one after the last written,
    // nothing on the console's output.
    snprintf(viewer.exeDir, sizeof viewer.exeDir, "%smissing/", dir.c_str());
    testing::internal::CaptureStderr();
    // The two captures are separate streams, so standard output can be captured inside while
    // standard error is still being held.
    EXPECT_EQ(saveCapturing(), "");
    const std::string error = testing::internal::GetCapturedStderr();
    // The number is shared by both folders: the fallback save took 1, so this one tries 2 even
    // though the screenshot folder never received a file.
    EXPECT_EQ(error, "\n<ERROR> Cannot write profile " + std::string(viewer.screenshotDir) +
                         "UlvaroProfile0002.csv - No such file or directory\n");
}

}  // namespace
