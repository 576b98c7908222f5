// The demo data: a believable globe in the viewer's orientation, the same bytes every run, and
// files that the viewer's own readers accept with the intended values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/description.h"
#include "data/launch.h"
#include "data/loader.h"
#include "data/settings.h"
#include "tools/make_demo/demo_files.h"
#include "tools/make_demo/demo_terrain.h"

namespace {

// The path comes from a compile-time source directory, so the test finds the DEM whatever
// directory it is run from.
const std::string JACKSBORO = std::string(ULVARO_SOURCE_DIR) + "/tools/make_demo/jacksboro.i16";

// Binary mode keeps every byte as stored, which the size and equality checks rely on. A file that
// cannot be opened gives an empty string, so it shows up as a wrong size or a failed parse.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string makeTempDir() {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ulvaro-demo-XXXXXX";
    const char* dir = mkdtemp(pattern);
    EXPECT_NE(dir, nullptr);
    // Callers build paths by plain concatenation, so the returned name has to end in a slash.
    return std::string(dir) + "/";
}

// Great-circle angle in degrees, from the spherical law of cosines. Longitudes may be given in any
// 360-degree range, since only the cosine of their difference is used.
float angleBetween(float lat0, float lng0, float lat1, float lng1) {
    const float d = 0.017453292519943f;
    const float c = std::sin(lat0 * d) * std::sin(lat1 * d) +
                    std::cos(lat0 * d) * std::cos(lat1 * d) * std::cos((lng1 - lng0) * d);
    // For nearly identical points rounding can push c just above 1, where acos gives NaN and every
    // comparison with it fails.
    return std::acos(c > 1.0f ? 1.0f : c) / d;
}

int heightAt(float latitude, float longitude) {
    return demoHeights[demoRowOf(latitude) * DEMO_SIZE + demoColumnOf(longitude)];
}

// Highest point within about a degree and a half, so a summit caldera does not hide the peak.
int highestNear(float latitude, float longitude) {
    int best = -32768;
    for (int dr = -6; dr <= 6; dr++) {
        for (int dc = -6; dc <= 6; dc++) {
            const int row = demoRowOf(latitude) + dr;
            // Columns wrap round the globe: with 1404 columns, column 2 with dc = -6 becomes 1400.
            // Rows do not wrap, so the point must lie at least six rows from either pole.
            const int col = (demoColumnOf(longitude) + dc + DEMO_SIZE) % DEMO_SIZE;
            if (demoHeights[row * DEMO_SIZE + col] > best)
                best = demoHeights[row * DEMO_SIZE + col];
        }
    }
    return best;
}

class DemoGlobe : public ::testing::Test {
   protected:
    // The globe is built once; the tests only read it.
    static void SetUpTestSuite() {
        buildDemoHeights();
        buildDemoTexture();
    }
};

TEST_F(DemoGlobe, HeightsSpanAMarsLikeRange) {
    // The search starts from the opposite extremes of int16_t, so the first sample already
    // replaces both wherever it lies between them.
    int lowest = 32767;
    int highest = -32768;
    for (int16_t h : demoHeights) {
        if (h < lowest) lowest = h;
        if (h > highest) highest = h;
    }
    EXPECT_GE(lowest, -8500);
    EXPECT_LE(lowest, -7500);
    EXPECT_GE(highest, 20500);
    EXPECT_LE(highest, 22000);
}

// A flipped, mirrored or shifted grid would put the extremes and the provinces elsewhere.
TEST_F(DemoGlobe, FeaturesSitWhereTheLandmarksAre) {
    int highest = 0;
    int lowest = 0;
    for (int i = 1; i < DEMO_POINTS; i++) {
        if (demoHeights[i] > demoHeights[highest]) highest = i;
        if (demoHeights[i] < demoHeights[lowest]) lowest = i;
    }
    // The grid is stored row by row, so the quotient gives the row and the remainder the column:
    // with 1404 columns, index 2813 is row 2, column 5.
    const auto latitudeOf = [](int i) { return demoRowLatitude(i / DEMO_SIZE); };
    const auto longitudeOf = [](int i) { return demoColumnLongitude(i % DEMO_SIZE); };
    EXPECT_LT(angleBetween(latitudeOf(highest), longitudeOf(highest), 18.65f, 226.2f), 1.5f)
        << "the summit of Olympus Mons";
    // A broad basin has no sharp lowest point, so the tolerance is ten times that of the summit.
    EXPECT_LT(angleBetween(latitudeOf(lowest), longitudeOf(lowest), -42.4f, 70.5f), 15.0f)
        << "the floor of Hellas";

    // The sums are doubles because an int would overflow: 468 rows of 1404 samples averaging 4000
    // already add up to about 2.6 billion.
    double north = 0.0;
    double south = 0.0;
    const int third = DEMO_SIZE / 3;
    for (int row = 0; row < third; row++) {
        for (int col = 0; col < DEMO_SIZE; col++) {
            north += demoHeights[row * DEMO_SIZE + col];
            // Rows are counted in from the bottom edge, so both sums cover equally many samples
            // and the middle third is left out.
            south += demoHeights[(DEMO_SIZE - 1 - row) * DEMO_SIZE + col];
        }
    }
    EXPECT_GT((south - north) / (third * DEMO_SIZE), 3000.0) << "northern plains below the south";

    // Both points share a longitude, so the check measures the drop from the ground north of the
    // canyon and not an absolute depth.
    EXPECT_LT(heightAt(-9.8f, 281.0f), heightAt(-3.0f, 281.0f) - 4000) << "the canyon floor";
    EXPECT_GT(highestNear(11.9f, 255.9f), 16000) << "Ascraeus Mons";
    EXPECT_GT(highestNear(25.0f, 146.9f), 12000) << "Elysium Mons";
}

TEST_F(DemoGlobe, SameBytesEveryBuild) {
    // Static storage, because the two copies take nearly 10 MB, more than a usual thread stack
    // holds.
    static int16_t heights[DEMO_POINTS];
    static uint8_t texture[DEMO_POINTS * 3];
    memcpy(heights, demoHeights, sizeof heights);
    memcpy(texture, demoTexture, sizeof texture);
    // The second build runs over the already filled arrays, so values left from the first one, or
    // a random sequence that is not restarted, would show as a difference.
    buildDemoHeights();
    buildDemoTexture();
    EXPECT_EQ(memcmp(heights, demoHeights, sizeof heights), 0);
    EXPECT_EQ(memcmp(texture, demoTexture, sizeof texture), 0);
}

TEST_F(DemoGlobe, TextureIsRustyWithIcyPoles) {
    double sum[2][3] = {};
    // Index 0 is the equator and index 1 is the top row of the grid. Averaging a whole row keeps
    // single dark or bright features from deciding the result.
    const int rows[2] = {demoRowOf(0.0f), 0};
    for (int k = 0; k < 2; k++) {
        for (int col = 0; col < DEMO_SIZE; col++) {
            for (int c = 0; c < 3; c++)
                sum[k][c] += demoTexture[3 * (rows[k] * DEMO_SIZE + col) + c];
        }
        for (int c = 0; c < 3; c++)
            sum[k][c] /= DEMO_SIZE;
    }
    // Together these demand red over green over blue with clear gaps: means of 150, 100 and 80
    // pass, while 150, 130 and 80 fail because green is too close to red.
    EXPECT_GT(sum[0][0], 120.0);
    EXPECT_GT(sum[0][0], sum[0][1] + 30.0);
    EXPECT_GT(sum[0][1], sum[0][2] + 15.0);
    for (int c = 0; c < 3; c++)
        EXPECT_GT(sum[1][c], 190.0) << "channel " << c << " at the pole";
}

class DemoFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        // The parsers write into the global viewer state, so each test starts from a reset one and
        // in a directory of its own.
        resetProgramState();
        dir = makeTempDir();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Parses a launch file with the viewer's own parser.
    void parseLaunch(const std::string& path) {
        const std::string text = readFile(path);
        const LaunchFields fields = parseLaunchFile(text.data(), text.size());
        EXPECT_EQ(fields.converted, 11) << path;
        EXPECT_EQ(fields.longLine, 0) << path;
    }

    std::string dir;
};

TEST_F(DemoFiles, ViewerReadsTheGlobeAndThePatch) {
    writeDemoSet(dir.c_str(), JACKSBORO.c_str());
    const std::string data = dir + "demo/";

    // Two bytes per height sample here, and three colour bytes per point in the texture below:
    // 1404 x 1404 x 3 = 5913648.
    EXPECT_EQ(readFile(data + "MarsDemo.i16").size(), 1404u * 1404u * 2u);
    EXPECT_EQ(readFile(data + "MarsDemo.raw").size(), 5913648u);
    EXPECT_EQ(readFile(data + "globe.tmp"), readFile(dir + "Ulvaro.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "screenshots"));
    EXPECT_EQ(readFile(data + "jacksboro.i16"), readFile(JACKSBORO));

    // The height file is little-endian whatever the machine.
    const std::string raw = readFile(data + "MarsDemo.i16");
    for (int i : {0, 1, 700 * 1404 + 3, DEMO_POINTS - 1}) {
        // The casts to uint8_t matter where char is signed: a low byte of 0x80 or more would be
        // sign-extended and swamp the high byte. Bytes 0x18 0xFC combine to 0xFC18, which is -1000
        // as int16_t.
        const int16_t h = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                               static_cast<uint8_t>(raw[2 * i + 1]) << 8);
        EXPECT_EQ(h, demoHeights[i]) << "point " << i;
    }

    struct Expected {
        const char* launch;
        const char* description;
        const char* name;
        int low, mid, high, exaggeration, cols, rows, sphere;
        int west, east, north, south;
    };
    const Expected cases[] = {
        {"globe.tmp", "MarsDemo.ini", "MarsDemo", -8000, 0, 14000, 10, 1404, 1404, 1, -180, 180, 90,
         -90},
        {"patch.tmp", "jacksboro.ini", "jacksboro", 236, 656, 1076, 4, 403, 344, 0, -85, -84, 37,
         36},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.launch);
        // Without this reset, values left by the globe could pass for ones read from the patch's
        // files.
        resetProgramState();
        parseLaunch(data + e.launch);
        EXPECT_STREQ(viewer.datasetName, e.name);
        EXPECT_EQ(std::string(viewer.dataDir), data);
        EXPECT_EQ(viewer.launchLow, e.low);
        EXPECT_EQ(viewer.launchMid, e.mid);
        EXPECT_EQ(viewer.launchHigh, e.high);
        EXPECT_EQ(viewer.seaLevel, -32000);
        EXPECT_EQ(viewer.exaggeration, e.exaggeration);
        EXPECT_EQ(viewer.gridCols, e.cols);
        EXPECT_EQ(viewer.gridRows, e.rows);
        EXPECT_EQ(viewer.sphereFlag, e.sphere);
        EXPECT_STREQ(viewer.heightExt, "i16");

        const std::string description = readFile(data + e.description);
        // The description goes into the same viewer state after the launch file, and the area
        // edges checked below are read from there.
        EXPECT_EQ(parseDescription(description.data(), description.size()), 12);
        EXPECT_EQ(viewer.areaWest, e.west);
        EXPECT_EQ(viewer.areaEast, e.east);
        EXPECT_EQ(viewer.areaNorth, e.north);
        EXPECT_EQ(viewer.areaSouth, e.south);
    }
}

TEST_F(DemoFiles, SettingsGiveAFullScaleADarkSkyAndATurn) {
    writeDemoSet(dir.c_str(), JACKSBORO.c_str());
    FILE* file = fopen((dir + "Ulvaro.ini").c_str(), "r");
    ASSERT_NE(file, nullptr);
    // The user's colours are written straight into scale 8 of the shared table, which is examined
    // below.
    parseSettings(file, colourScales[8].colour);
    fclose(file);
    EXPECT_EQ(viewer.turnFrames, 36);
    for (float c : viewer.backgroundColour)
        EXPECT_LT(c, 0.1f);
    const ColourScale& user = colourScales[8];
    // With channels no larger than 1, a sum above 2.9 means the last colour is almost pure white.
    EXPECT_GT(user.colour[12][0] + user.colour[12][1] + user.colour[12][2], 2.9f);
    // Red must rise strictly over all 13 entries, so a repeated or unfilled entry fails.
    for (int i = 1; i < 13; i++)
        EXPECT_GT(user.colour[i][0], user.colour[i - 1][0]) << i;
}

TEST_F(DemoFiles, RefusesADemWithTheWrongSize) {
    struct Case {
        const char* what;
        size_t bytes;  // 0: no file at all
        const char* message;
    };
    // The expected size is the patch grid of 403 x 344 samples at two bytes each, 277264. The long
    // case exceeds it by a single sample.
    const Case cases[] = {
        {"missing", 0, "cannot open the DEM .*nothing-here"},
        {"short", 1000, "holds 1000 bytes, not 277264"},
        {"long", 277266, "is longer than 277264 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + (c.bytes == 0 ? "nothing-here" : "dem.i16");
        if (c.bytes > 0) {
            // The temporary stream closes at the end of the statement, so all bytes are on disk
            // before the file is read.
            std::ofstream(path, std::ios::binary) << std::string(c.bytes, '\1');
        }
        // The call runs in a child process, so its exit does not end the test run. The message is
        // a regular expression matched against what the child prints to stderr.
        EXPECT_EXIT(writeDemoSet(dir.c_str(), path.c_str()), ::testing::ExitedWithCode(1),
                    c.message);
    }
}

}  // namespace
