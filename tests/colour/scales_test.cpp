/*
 * Checks how heights become colours: the table of scales, the ramp blended from one scale, and the
 * lookup of each stored height in that ramp. All of it passes through global state, so order
 * matters: scale and launch thresholds are set before buildColourRamp, which copies the thresholds
 * into the working ones. Tests that set the working thresholds directly fill the ramp by hand and
 * do not build it afterwards. The last test recomputes whole grids straight from the scale table
 * and compares every point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "data/loader.h"

namespace {

// Neither 0 nor 255, so a colouring pass that wrote alpha would be noticed.
constexpr uint8_t UNTOUCHED_ALPHA = 77;

class ScalesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cells, 0, sizeof cells);
        memset(colours, 0, sizeof colours);
        memset(colourRamp, 0, sizeof colourRamp);
        // Scale 8 is the user's. Some tests write into it, and those colours would otherwise carry
        // over to later tests in the same process.
        memset(&colourScales[8], 0, sizeof colourScales[8]);
        // -32000 means no sea, so a test gets the sea colour only after setting a level of its
        // own.
        viewer.seaLevel = -32000;
    }

    // Every point of a small grid gets the same stored height.
    static void fillGrid(int cols, int rows, int16_t height) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        for (int c = 0; c < cols; c++)
            for (int r = 0; r < rows; r++)
                cells[cellIndex(c, r)].height = height;
    }

    // A ramp whose colour bytes spell out the entry number, so a colour tells its index.
    static void fillIndexRamp() {
        for (int e = 0; e < RAMP_SIZE; e++) {
            // The extra half keeps the later multiplication by 255 and truncation from landing one
            // too low. Entry 6143 becomes red 143 and green 30.
            colourRamp[e].r = (static_cast<float>(e % 200) + 0.5f) / 255.0f;
            colourRamp[e].g = (static_cast<float>(e / 200) + 0.5f) / 255.0f;
            colourRamp[e].b = 0.0f;
        }
    }
    // Reverses fillIndexRamp: red 143 and green 30 give 143 + 200 * 30 = 6143.
    static int indexOf(const Colour& c) { return c.r + 200 * c.g; }

    static bool isSea(const Colour& c) { return c.r == 0 && c.g == 100 && c.b == 255; }
};

TEST_F(ScalesTest, ScalesHoldTheirTable) {
    struct Case {
        int scale, colour;
        float r, g, b;
    };
    const Case cases[] = {
        {0, 1, 0.02f, 0.15f, 0.3f},  {0, 6, 0.435f, 1.0f, 0.435f}, {0, 8, 1.0f, 0.686f, 0.375f},
        {1, 6, 0.42f, 0.58f, 0.39f}, {1, 9, 0.9f, 0.87f, 0.65f},   {1, 10, 0.84f, 0.74f, 0.48f},
        {2, 6, 0.26f, 0.55f, 0.39f}, {2, 7, 0.71f, 0.94f, 0.75f},  {2, 10, 0.96f, 0.63f, 0.47f},
        {3, 0, 0.2f, 0.0f, 0.4f},    {3, 4, 0.0f, 0.5f, 1.0f},     {3, 10, 0.8f, 0.6f, 0.4f},
        {4, 0, 0.1f, 0.0f, 0.0f},    {4, 8, 0.9f, 0.0f, 0.0f},     {4, 9, 1.0f, 1.0f, 1.0f},
        {5, 0, 0.1f, 0.275f, 0.4f},  {5, 3, 0.18f, 0.45f, 0.9f},   {5, 10, 1.0f, 1.0f, 1.0f},
        {6, 2, 0.2f, 0.0f, 1.0f},    {6, 6, 0.0f, 0.0f, 1.0f},     {6, 7, 1.0f, 1.0f, 0.0f},
        {7, 0, 0.0f, 1.0f, 1.0f},    {7, 4, 0.0f, 0.0f, 0.0f},     {7, 8, 1.0f, 0.0f, 1.0f},
        {7, 12, 1.0f, 1.0f, 1.0f},   {8, 0, 0.0f, 0.0f, 0.0f},     {8, 12, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float* k = colourScales[c.scale].colour[c.colour];
        // Exact comparison is right here, since the expected values are float literals compared
        // with stored entries and nothing is computed.
        EXPECT_EQ(k[0], c.r) << "scale " << c.scale << " colour " << c.colour;
        EXPECT_EQ(k[1], c.g) << "scale " << c.scale << " colour " << c.colour;
        EXPECT_EQ(k[2], c.b) << "scale " << c.scale << " colour " << c.colour;
    }
    for (int s = 0; s < 9; s++)
        for (const float* k : colourScales[s].colour)
            for (int i = 0; i < 3; i++)
                EXPECT_TRUE(k[i] >= 0.0f && k[i] <= 1.0f) << "scale " << s;
}

TEST_F(ScalesTest, RampBlendsEachSegmentAndNeverStoresTheTopColour) {
    // Scale 8 is left out because the fixture has blackened it, which would make every blend zero.
    for (int s = 0; s < 8; s++) {
        // A marker in the float that the build must leave alone; it is checked after each scale.
        for (RampEntry& e : colourRamp)
            e.unused = 0.25f;
        viewer.colourScale = s;
        buildColourRamp(512);
        const ColourScale& k = colourScales[s];
        // Thirteen colours bound twelve segments of 512 entries, and the first entry of a segment
        // is exactly its starting colour.
        for (int seg = 0; seg < 12; seg++) {
            EXPECT_EQ(colourRamp[seg * 512].r, k.colour[seg][0]) << s << " " << seg;
            EXPECT_EQ(colourRamp[seg * 512].g, k.colour[seg][1]) << s << " " << seg;
            EXPECT_EQ(colourRamp[seg * 512].b, k.colour[seg][2]) << s << " " << seg;
        }
        // Entry 6143 is 11 * 512 + 511, so it lies 511/512 of the way from colour 11 to colour 12.
        // Colour 12 itself would need entry 6144, one past the end.
        const float* c11 = k.colour[11];
        const float* c12 = k.colour[12];
        EXPECT_FLOAT_EQ(colourRamp[6143].r, c11[0] + 511.0f / 512.0f * (c12[0] - c11[0])) << s;
        EXPECT_FLOAT_EQ(colourRamp[6143].g, c11[1] + 511.0f / 512.0f * (c12[1] - c11[1])) << s;
        EXPECT_FLOAT_EQ(colourRamp[6143].b, c11[2] + 511.0f / 512.0f * (c12[2] - c11[2])) << s;
        // Halfway through segment 3 lies the mean of its two colours.
        EXPECT_FLOAT_EQ(colourRamp[3 * 512 + 256].g, (k.colour[3][1] + k.colour[4][1]) / 2.0f) << s;
        for (const RampEntry& e : colourRamp)
            ASSERT_EQ(e.unused, 0.25f) << "the fourth float is never written";
    }
    // Scale 7 ends on (1, 1, 0) -> (1, 1, 1): only blue moves in the last segment.
    EXPECT_EQ(colourRamp[6143].b, 511.0f / 512.0f);
}

TEST_F(ScalesTest, ShorterStepsFillOnlyTheirEntries) {
    for (RampEntry& e : colourRamp)
        e.r = 0.75f;
    viewer.colourScale = 3;
    // Four steps per segment fill 12 * 4 = 48 entries, 0 to 47. Entry 4 is then colour 1 of the
    // scale, and entry 48 must still hold the marker 0.75.
    buildColourRamp(4);
    EXPECT_EQ(colourRamp[0].r, 0.2f);
    EXPECT_EQ(colourRamp[4].r, 0.5f);
    EXPECT_FLOAT_EQ(colourRamp[47].r, 1.0f);
    EXPECT_EQ(colourRamp[48].r, 0.75f);
    EXPECT_EQ(colourRamp[6143].r, 0.75f);
}

TEST_F(ScalesTest, EveryBuildResetsTheThresholdsFromTheLaunchFile) {
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    // A scale the ramp has no colours for (the texture's 9, a bad step count) still resets them.
    const struct {
        int scale, steps;
    } cases[] = {{3, 512}, {8, 512}, {9, 512}, {-1, 512}, {3, 0}, {3, 513}};
    for (const auto& c : cases) {
        // Stale values that differ from the launch thresholds, so a build that returned early
        // without resetting them would be caught.
        viewer.colourLow = 5.0f;
        viewer.colourMid = 6.0f;
        viewer.colourHigh = 7.0f;
        viewer.colourScale = c.scale;
        buildColourRamp(c.steps);
        EXPECT_EQ(viewer.colourLow, -8800.0f) << c.scale << " " << c.steps;
        EXPECT_EQ(viewer.colourMid, 0.0f) << c.scale << " " << c.steps;
        EXPECT_EQ(viewer.colourHigh, 3000.0f) << c.scale << " " << c.steps;
    }
}

TEST_F(ScalesTest, AScaleOrStepCountTheRampCannotHoldLeavesItAsItWas) {
    viewer.colourScale = 5;
    // A valid build first, so that the comparison is against a filled ramp and not against zeros.
    buildColourRamp(512);
    RampEntry before[RAMP_SIZE];
    memcpy(before, colourRamp, sizeof before);
    // 513 steps would need 12 * 513 = 6156 entries where the ramp holds 6144; scales 9 and -1 have
    // no row in the table.
    const struct { int scale, steps; } cases[] = {{9, 512}, {-1, 512}, {3, 0}, {3, -4}, {3, 513}};
    for (const auto& c : cases) {
        viewer.colourScale = c.scale;
        buildColourRamp(c.steps);
        EXPECT_EQ(memcmp(before, colourRamp, sizeof before), 0) << c.scale << " " << c.steps;
    }
}

TEST_F(ScalesTest, HeightSelectsRampIndex) {
    struct Case {
        float low, mid, high, heightMin;
        int16_t stored;
        int index;
        const char* what;
    };
    // Low to middle spreads over 0 to 3071, middle to high over 3071 upwards. -4400 gives 4400 *
    // 3071 / 8800 = 1535.5, cut to 1535; 1500 gives 3071 + 1535.5, cut to 4606. Exactly 3000 would
    // be 6142, but the factor rounded to float falls slightly short, so the result is cut to 6141.
    // Anything higher jumps to 6143.
    const Case cases[] = {
        {-8800, 0, 3000, 0, 0, 3071, "exactly the middle threshold"},
        {-8800, 0, 3000, 0, 3000, 6141, "exactly the high threshold"},
        {-8800, 0, 3000, 0, 3001, 6143, "above the high threshold"},
        {-8800, 0, 3000, 0, -8800, 0, "exactly the low threshold"},
        {-8800, 0, 3000, 0, -8801, 0, "just below the low threshold"},
        {-8800, 0, 3000, 0, -1, 3070, "just below the middle threshold"},
        {-8800, 0, 3000, 0, -4400, 1535, "halfway up the lower half"},
        {-8800, 0, 3000, 0, 1500, 4606, "halfway up the upper half"},
        {-8800, 0, 3000, -9000, 9000, 3071, "the stored height counts from heightMin"},
        {-8800, 0, 3000, 0.5f, -1, 3070, "heightMin need not be whole"},
        // Equal thresholds: the height on both takes the first index of the upper half.
        {-8800, 3000, 3000, 0, 3000, 3071, "middle equal to high, on it"},
        {-8800, 3000, 3000, 0, 3001, 6143, "middle equal to high, above"},
        {-8800, 3000, 3000, 0, 2999, 3070, "middle equal to high, below"},
        {0, 0, 3000, 0, 0, 3071, "low equal to middle, on it"},
        {0, 0, 3000, 0, -1, 0, "low equal to middle, below"},
        {0, 0, 0, 0, 0, 3071, "all three equal, on them"},
        {0, 0, 0, 0, 1, 6143, "all three equal, above"},
        // Out-of-order thresholds never leave the ramp.
        {1000, 0, 3000, 0, 1000, 4094, "low above middle"},
        {0, 3000, 1000, 0, 2000, 6143, "high below middle"},
    };
    // The hand-made ramp stays in place for all cases; calling buildColourRamp would overwrite
    // both it and the thresholds set below.
    fillIndexRamp();
    for (const Case& c : cases) {
        viewer.colourLow = c.low;
        viewer.colourMid = c.mid;
        viewer.colourHigh = c.high;
        viewer.heightMin = c.heightMin;
        fillGrid(2, 2, c.stored);
        // Where two thresholds are equal, a half has no width: its factor 3071 / 0 would be
        // infinite, and zero times that is not a number. Those cases require a definite index all
        // the same.
        colourByHeight();
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(indexOf(colours[cellIndex(p / 2, p % 2)]), c.index) << c.what;
    }
}

TEST_F(ScalesTest, SeaLevelTakesTheSeaColourOnAnyScale) {
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    // Stored heights count from here, so sea level 0 is matched by a stored 100, not by a stored
    // 0.
    viewer.heightMin = -100.0f;
    viewer.gridCols = 4;
    viewer.gridRows = 2;
    viewer.seaLevel = 0;
    const int16_t stored[4] = {100, 99, 101, -400};  // sea, just below, just above, lowered
    for (int s = 0; s < 9; s++) {
        viewer.colourScale = s;
        buildColourRamp(RAMP_STEPS);
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 2; r++)
                cells[cellIndex(c, r)].height = stored[c];
        colourByHeight();
        for (int r = 0; r < 2; r++) {
            EXPECT_TRUE(isSea(colours[cellIndex(0, r)])) << "scale " << s;
            for (int c = 1; c < 4; c++)
                EXPECT_FALSE(isSea(colours[cellIndex(c, r)])) << "scale " << s << " point " << c;
        }
    }
}

// Every stored height on every scale, a user scale holding the NoData colour itself and the
// sea included: only points without data get the NoData colour.
TEST_F(ScalesTest, NoDataColourIsNeverAHeightColour) {
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    viewer.heightMin = 0.0f;
    viewer.seaLevel = 0;
    viewer.noDataSet = true;
    viewer.gridCols = 256;
    viewer.gridRows = 257;  // the last row is NoData
    memset(noDataCells, 0, sizeof noDataCells);
    for (int c = 0; c < 256; c++) {
        for (int r = 0; r < 256; r++)
            cells[cellIndex(c, r)].height = static_cast<int16_t>(c * 256 + r - 32768);
        // The NoData points get varied heights, so their colour has to come from the flag.
        cells[cellIndex(c, 256)].height = static_cast<int16_t>(c * 100);
        noDataCells[cellIndex(c, 256)] = 1;
    }
    // The added 0.001 is about a quarter of a byte step. It keeps red and blue from being
    // truncated to one below the wanted byte after the multiplication by 255.
    const float pink[3] = {NO_DATA_COLOUR.r / 255.0f + 0.001f, NO_DATA_COLOUR.g / 255.0f,
                           NO_DATA_COLOUR.b / 255.0f + 0.001f};
    // With all thirteen colours alike, every blend on the user scale comes out as the NoData
    // colour too, the hardest case for keeping the two apart.
    for (float* colour : colourScales[8].colour)
        memcpy(colour, pink, sizeof pink);
    auto isNoData = [](const Colour& k) {
        return k.r == NO_DATA_COLOUR.r && k.g == NO_DATA_COLOUR.g && k.b == NO_DATA_COLOUR.b;
    };
    for (int scale = 0; scale < 9; scale++) {
        viewer.colourScale = scale;
        buildColourRamp(RAMP_STEPS);
        colourByHeight();
        // Clashes are counted and checked once per scale, so a failure gives one message instead
        // of thousands.
        int clashes = 0;
        for (int c = 0; c < 256; c++) {
            for (int r = 0; r < 256; r++)
                clashes += isNoData(colours[cellIndex(c, r)]);
            EXPECT_TRUE(isNoData(colours[cellIndex(c, 256)])) << "scale " << scale << " col " << c;
        }
        EXPECT_EQ(clashes, 0) << "scale " << scale;
    }
    // Without a declaration the user scale paints its own colour as before.
    viewer.noDataSet = false;
    colourByHeight();
    // Height -32768 lies below the low threshold and takes the first ramp entry. The second point
    // checked is in the flagged row, where the flag now has no effect.
    EXPECT_TRUE(isNoData(colours[cellIndex(0, 0)]));
    EXPECT_TRUE(isNoData(colours[cellIndex(5, 256)]));
}

TEST_F(ScalesTest, NoSeaColourWhenThereIsNoSea) {
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    viewer.colourScale = 3;
    buildColourRamp(RAMP_STEPS);
    viewer.seaLevel = -32000;
    // 768 - 32768 is exactly -32000, the value that stands for no sea. A plain comparison of
    // height with sea level would match here and paint the sea colour.
    viewer.heightMin = -32768.0f;
    fillGrid(2, 2, 768);  // exactly -32000 m
    colourByHeight();
    // Below the low threshold: colour 0 of scale 3, (0.2, 0, 0.4).
    EXPECT_EQ(colours[0].r, 51);
    EXPECT_EQ(colours[0].g, 0);
    // 0.4 * 255 = 102, as 0.2 * 255 = 51 for red.
    EXPECT_EQ(colours[0].b, 102);
}

TEST_F(ScalesTest, UserScaleIsBlackUntilTheSettingsFileFillsIt) {
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    viewer.colourScale = 8;
    buildColourRamp(RAMP_STEPS);
    viewer.seaLevel = 0;
    viewer.gridCols = 50;
    viewer.gridRows = 40;
    for (int c = 0; c < 50; c++)
        for (int r = 0; r < 40; r++)
            cells[cellIndex(c, r)].height = static_cast<int16_t>(c * 300 - 9000 + r);
    // Filled with a light grey so that black afterwards proves the point was written.
    memset(colours, 0xEE, sizeof colours);
    colourByHeight();
    for (int c = 0; c < 50; c++) {
        for (int r = 0; r < 40; r++) {
            const Colour& k = colours[cellIndex(c, r)];
            // 30 * 300 - 9000 + 0 = 0 is the sea level, and no other column and row give that
            // height.
            if (c == 30 && r == 0) {
                EXPECT_TRUE(isSea(k));
            } else {
                ASSERT_TRUE(k.r == 0 && k.g == 0 && k.b == 0) << c << " " << r;
            }
        }
    }
}

// A user scale is read unchecked, so its components may lie anywhere.
TEST_F(ScalesTest, ComponentsOutsideZeroToOneGiveTheNearestByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 0.5 * 255 = 127.5 is cut to 127. Converting a float that does not fit the integer type, or
    // one that is not a number, is undefined in C++, so the limits must be applied before the
    // conversion.
    const struct {
        float component;
        uint8_t byte;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {1e30f, 255}, {inf, 255},
                 {-0.2f, 0},  {-1e30f, 0}, {-inf, 0},   {nan, 0}};
    // Set directly, without a build, because the only ramp entry this test needs is written by
    // hand in the loop.
    viewer.colourLow = 0.0f;
    viewer.colourMid = 1.0f;
    viewer.colourHigh = 2.0f;
    fillGrid(2, 2, -5);  // below the low threshold: entry 0
    for (const auto& c : cases) {
        colourRamp[0] = {c.component, c.component, c.component, 0.0f};
        colourByHeight();
        EXPECT_EQ(colours[0].r, c.byte) << c.component;
        EXPECT_EQ(colours[0].b, c.byte) << c.component;
    }
}

// A second, plain computation of the colouring rule straight from the scale table: factors
// rounded to float, products carried in double.
Colour expectedColour(int16_t stored, const ColourScale& scale, Colour before) {
    // Stored heights are relative to heightMin; the thresholds and the sea level below are
    // compared with the sum.
    const float h = static_cast<float>(stored) + viewer.heightMin;
    if (viewer.seaLevel != -32000 && h == static_cast<float>(viewer.seaLevel)) {
        return {0, 100, 255, before.a};
    }
    // The thresholds must differ from each other, or these divisions have a zero divisor; the test
    // below uses -8000, 500 and 9000.
    const float kLow = 3071.0f / (viewer.colourMid - viewer.colourLow);
    const float kHigh = 3071.0f / (viewer.colourHigh - viewer.colourMid);
    int index;
    // Heights beyond either end are settled first, which keeps the index within 0 to 6143 when the
    // thresholds are in order.
    if (h > viewer.colourHigh) {
        index = 6143;
    } else if (h < viewer.colourLow) {
        index = 0;
    } else if (h < viewer.colourMid) {
        index = static_cast<int>(static_cast<double>(h - viewer.colourLow) * kLow);
    } else {
        // The offset is added before truncation, in double. Cutting the product to float first
        // could move a height across an index boundary.
        index = static_cast<int>(static_cast<double>(h - viewer.colourMid) * kHigh + 3071.0);
    }
    // Index 4606, for example, is segment 8, step 510, since 8 * 512 = 4096. The highest, 6143, is
    // in segment 11, so seg + 1 stays within the thirteen colours.
    const int seg = index / 512;
    const float j = static_cast<float>(index % 512);
    uint8_t rgb[3];
    for (int i = 0; i < 3; i++) {
        const float from = scale.colour[seg][i];
        const float to = scale.colour[seg + 1][i];
        rgb[i] = static_cast<uint8_t>(static_cast<int>((from + j * (to - from) / 512.0f) * 255.0f));
    }
    return {rgb[0], rgb[1], rgb[2], before.a};
}

TEST_F(ScalesTest, EveryPointMatchesASecondComputation) {
    // The user scale as a settings file might give it.
    for (int i = 0; i < 13; i++) {
        // Red rises, green stays level and blue falls along a curve. All values lie within 0 to 1,
        // which matters because expectedColour does not limit them before converting to a byte.
        colourScales[8].colour[i][0] = static_cast<float>(i) / 12.0f;
        colourScales[8].colour[i][1] = 0.3f;
        colourScales[8].colour[i][2] = 1.0f - static_cast<float>(i * i) / 144.0f;
    }
    const struct { int cols, rows; } grids[] = {{MAX_GRID, MAX_GRID}, {403, 344}};
    viewer.launchLow = -8000;
    viewer.launchMid = 500;
    viewer.launchHigh = 9000;
    viewer.seaLevel = -200;
    viewer.heightMin = -9500.0f;
    for (const auto& grid : grids) {
        viewer.gridCols = grid.cols;
        viewer.gridRows = grid.rows;
        // Heights from -9500 m to 10500 m, with the thresholds and the sea level among them.
        uint32_t noise = 2024u;
        // Points outside the smaller grid get heights as well, so a pass that ran past its edges
        // would change colours there.
        for (int c = 0; c < MAX_GRID; c++) {
            for (int r = 0; r < MAX_GRID; r++) {
                noise = noise * 1664525u + 1013904223u;
                int16_t h = static_cast<int16_t>((noise >> 8) % 20001);
                // 9300 - 9500 = -200 puts these points exactly at sea level.
                if ((c + r) % 97 == 0) h = 9300;
                // The remainder of r picks 1500, 10000 or 18500, which less 9500 are the
                // thresholds -8000, 500 and 9000. Where both patterns meet, this one replaces the
                // sea height.
                if ((c + 2 * r) % 89 == 0) h = static_cast<int16_t>(1500 + 8500 * (r % 3));
                cells[cellIndex(c, r)].height = h;
                colours[cellIndex(c, r)] = {1, 2, 3, UNTOUCHED_ALPHA};
            }
        }
        static Colour before[MAX_GRID * MAX_GRID];
        // One copy serves all nine scales: inside the grid only its alpha is used, and outside
        // nothing may ever change.
        memcpy(before, colours, sizeof before);
        for (int s = 0; s < 9; s++) {
            viewer.colourScale = s;
            buildColourRamp(RAMP_STEPS);
            colourByHeight();
            int seaPoints = 0;
            for (int c = 0; c < MAX_GRID; c++) {
                for (int r = 0; r < MAX_GRID; r++) {
                    const int p = cellIndex(c, r);
                    const bool inside = c < grid.cols && r < grid.rows;
                    const Colour want =
                        inside ? expectedColour(cells[p].height, colourScales[s], before[p])
                               : before[p];
                    const Colour got = colours[p];
                    ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b &&
                                got.a == want.a)
                        << "scale " << s << " grid " << grid.cols << "x" << grid.rows << " point "
                        << c << "," << r << " height " << cells[p].height;
                    if (inside && cells[p].height == 9300) seaPoints++;
                }
            }
            // Guards the test itself: with no sea points in the grid, the sea rule would go
            // unchecked.
            EXPECT_GT(seaPoints, 0);
        }
    }
}

}  // namespace
