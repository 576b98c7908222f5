#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"

namespace {

class LoaderTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cells, 0, sizeof cells);
    }
};

TEST_F(LoaderTest, VerticalScale) {
    struct Case {
        int exaggeration, sphere, north, south;
        float low, high, scale;
    };
    const Case cases[] = {
        {10, 1, 90, -90, -10000.0f, 20000.0f, 4.00033f},
        {2, 0, 10, 0, 0.0f, 2000.0f, 0.679117f},
        // A partial sphere uses the sphere rule too; the span cancels there.
        {10, 1, 20, 10, -10000.0f, 20000.0f, 4.00033f},
    };
    for (const Case& c : cases) {
        viewer.exaggeration = c.exaggeration;
        viewer.sphereFlag = c.sphere;
        viewer.areaNorth = c.north;
        viewer.areaSouth = c.south;
        viewer.heightMin = c.low;
        viewer.heightMax = c.high;
        EXPECT_NEAR(computeVerticalScale(), c.scale, 1e-5f) << c.exaggeration << " " << c.sphere;
    }
}

// With exact bounds a flat patch has the ground's own shape, and at exaggeration 1 a metre up
// is as long on screen as a metre across; without them it stays a 100-unit square.
TEST_F(LoaderTest, PatchTakesTheGroundsProportions) {
    struct Case {
        const char* what;
        bool exact;
        double west, east, north, south, radius;
    };
    const Case cases[] = {
        {"a DEM taller than wide", true, -84.4129, -84.0771, 36.7337, 36.4471, 6371.0088},
        {"two degrees by one on the equator", true, 10.0, 12.0, 0.5, -0.5, 3389.5},
        {"the same at 60 north is square", true, 10.0, 12.0, 60.5, 59.5, 3389.5},
        {"a Moon crater", true, -2.25, -1.5, -43.0, -43.5, 1737.4},
        {"whole degrees only", false, 10.0, 12.0, 1.0, 0.0, 3397.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.sphereFlag = 0;
        viewer.bodyRadiusKm = c.radius;
        viewer.exaggeration = 1;
        if (c.exact) {
            setCellArea(c.west, c.east, c.north, c.south);
        } else {
            setArea(static_cast<int>(c.west), static_cast<int>(c.east), static_cast<int>(c.north),
                    static_cast<int>(c.south));
        }
        float width = 0.0f;
        float height = 0.0f;
        patchExtent(&width, &height);
        if (!c.exact) {
            EXPECT_EQ(width, 100.0f);
            EXPECT_EQ(height, 100.0f);
            continue;
        }
        const double metresPerDegree = c.radius * 1000.0 * 3.14159265358979 / 180.0;
        const double across = (c.east - c.west) * metresPerDegree *
                              std::cos((c.north + c.south) / 2 * 3.14159265358979 / 180);
        const double down = (c.north - c.south) * metresPerDegree;
        EXPECT_NEAR(std::max(width, height), 100.0f, 1e-4);
        EXPECT_NEAR(width / height, across / down, 1e-5);
        EXPECT_NEAR(width / across, height / down, 1e-9);
        // 1000 m of relief at exaggeration 1, in the scene's units.
        EXPECT_NEAR(verticalScaleFor(1000.0) / 1000.0, height / down, 1e-9);
    }
}

TEST_F(LoaderTest, SeaLevelThenShift) {
    viewer.gridCols = 3;
    viewer.gridRows = 1;
    const int16_t raw[3] = {-100, 0, 50};
    for (int x = 0; x < 3; x++)
        cells[cellIndex(x, 0)].height = raw[x];
    // Points outside the loaded grid are never touched.
    cells[cellIndex(3, 0)].height = -7;
    cells[cellIndex(0, 1)].height = -7;
    viewer.seaLevel = 0;
    viewer.heightMin = -100.0f;
    viewer.heightMax = 50.0f;

    applySeaLevel();
    EXPECT_EQ(cells[cellIndex(0, 0)].height, -500);
    EXPECT_EQ(cells[cellIndex(1, 0)].height, 0) << "a point at sea level is not lowered";
    EXPECT_EQ(cells[cellIndex(2, 0)].height, 50);

    shiftHeights();
    EXPECT_EQ(cells[cellIndex(0, 0)].height, -400);
    EXPECT_EQ(cells[cellIndex(1, 0)].height, 100);
    EXPECT_EQ(cells[cellIndex(2, 0)].height, 150);
    EXPECT_FLOAT_EQ(viewer.heightMax, 150.0f);
    EXPECT_FLOAT_EQ(viewer.heightMin, -100.0f);
    EXPECT_EQ(cells[cellIndex(3, 0)].height, -7);
    EXPECT_EQ(cells[cellIndex(0, 1)].height, -7);
}

// The store holds 16 bits: what lies beyond takes its nearest end rather than wrapping round.
// Points without data end at the lowest real height, below the sea or not; without a
// declaration their flags mean nothing.
TEST_F(LoaderTest, ShiftGivesNoDataTheLowestRealHeight) {
    struct Case {
        bool declared;
        float low, high;  // as the reader left them
        int sea;
        int16_t stored[4];  // after the sea level and the shift
    };
    // Points: real 120, NoData -9999, real 547, NoData 0.
    const Case cases[] = {
        {true, 120, 547, -32000, {0, 0, 427, 0}},
        {true, 120, 547, 200, {-420, 0, 427, 0}},  // 120 lies below the sea: -300 after it
        {false, -9999, 547, -32000, {10119, 0, 10546, 9999}},
        // Every real height zero: the reader's lowest stays 20000 and zero is the lowest.
        {true, 20000, 0, -32000, {-20000, -20000, -20000, -20000}},
    };
    for (const Case& c : cases) {
        const int16_t raw[4] = {120, -9999, 547, 0};
        const int16_t zeros[4] = {0, -9999, 0, 0};
        viewer.gridCols = 1;
        viewer.gridRows = 4;
        viewer.noDataSet = c.declared;
        viewer.heightMin = c.low;
        viewer.heightMax = c.high;
        viewer.seaLevel = c.sea;
        for (int r = 0; r < 4; r++) {
            cells[cellIndex(0, r)].height = c.high == 0 ? zeros[r] : raw[r];
            noDataCells[cellIndex(0, r)] = r % 2;
        }
        applySeaLevel();
        shiftHeights();
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(cells[cellIndex(0, r)].height, c.stored[r])
                << "low " << c.low << " row " << r;
    }
}

TEST_F(LoaderTest, SeaLevelAndShiftBeyondTheStoreSaturate) {
    struct Case {
        int seaLevel;
        int16_t height;
        float heightMin;
        int16_t lowered, shifted;
    };
    const Case cases[] = {
        {-32000, 32767, -32768.0f, 32767, 32767},  // a range of 65535 m
        {-32000, -32768, 20000.0f, -32768, -32768},
        {40000, 100, 100.0f, 32767, 32667},
        {INT_MIN, 100, 100.0f, 100, 0},
        {INT_MAX, -5, -5.0f, 32767, 32767},
        {-32268, -32767, -32767.0f, -32768, -1},
    };
    for (const Case& c : cases) {
        viewer.gridCols = 2;
        viewer.gridRows = 2;
        cells[cellIndex(1, 1)].height = c.height;
        viewer.seaLevel = c.seaLevel;
        viewer.heightMin = c.heightMin;
        viewer.heightMax = 32767.0f;
        applySeaLevel();
        EXPECT_EQ(cells[cellIndex(1, 1)].height, c.lowered) << c.seaLevel << " " << c.height;
        shiftHeights();
        EXPECT_EQ(cells[cellIndex(1, 1)].height, c.shifted) << c.seaLevel << " " << c.height;
    }
}

TEST_F(LoaderTest, NoSeaLeavesHeightsAlone) {
    viewer.gridCols = 2;
    viewer.gridRows = 2;
    cells[cellIndex(1, 1)].height = -31000;
    viewer.seaLevel = -32000;
    applySeaLevel();
    EXPECT_EQ(cells[cellIndex(1, 1)].height, -31000);
}

// Each row sets its own fields, whatever they held, and nothing else; a name that is not a
// row's exactly sets nothing. The rows hold values the rest of the viewer can take: a normal
// factor the "[" and "]" keys step through, a built resolution, a light mode, a scale or none.
TEST_F(LoaderTest, BodyPresets) {
    struct Before {
        float normalFactor;
        int directionalLight, resolution, colourScale;
    };
    const Before befores[] = {{0.0f, 0, 0, 3}, {16.0f, 1, 3, 7}};
    for (const Before& before : befores) {
        auto start = [&](const char* body) {
            SetUp();
            viewer.bodyName = body;
            viewer.normalFactor = before.normalFactor;
            viewer.directionalLight = before.directionalLight;
            viewer.resolution = before.resolution;
            viewer.colourScale = before.colourScale;
        };
        for (const BodyPreset& preset : BODY_PRESETS) {
            SCOPED_TRACE(testing::Message() << preset.name << " over scale " << before.colourScale);
            start(preset.name);
            ViewerState expected = viewer;
            expected.normalFactor = preset.normalFactor;
            expected.directionalLight = preset.directionalLight;
            expected.resolution = preset.resolution;
            if (preset.colourScale >= 0) expected.colourScale = preset.colourScale;
            applyBodyPreset();
            EXPECT_EQ(memcmp(&viewer, &expected, sizeof viewer), 0);

            const float factor = preset.normalFactor;
            EXPECT_TRUE(factor >= 1.0f && factor <= 64.0f &&
                        std::exp2(std::ilogb(factor)) == factor);
            EXPECT_TRUE(preset.directionalLight == 0 || preset.directionalLight == 1);
            EXPECT_TRUE(preset.resolution >= 1 && preset.resolution <= 3);
            EXPECT_TRUE(preset.colourScale >= -1 && preset.colourScale <= 8);
        }
        for (const char* other : {"mars", "Mars ", "", "Pluto"}) {
            SCOPED_TRACE(testing::Message() << "\"" << other << "\"");
            start(other);
            const ViewerState kept = viewer;
            applyBodyPreset();
            EXPECT_EQ(memcmp(&viewer, &kept, sizeof viewer), 0);
        }
    }
    // The body the viewer is built for has a row.
    EXPECT_TRUE(std::any_of(BODY_PRESETS, BODY_PRESETS + BODY_PRESET_COUNT,
                            [](const BodyPreset& p) { return strcmp(p.name, "Mars") == 0; }));
}

TEST_F(LoaderTest, DatasetDetailsTruncateTheRange) {
    viewer.gridCols = 1404;
    viewer.gridRows = 702;
    viewer.areaNorth = 90;
    viewer.areaSouth = -90;
    viewer.areaEast = 180;
    viewer.areaWest = -180;
    viewer.heightMin = -8000.9f;
    viewer.heightMax = 21000.9f;
    ::testing::internal::CaptureStdout();
    printDatasetDetails();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nDATASET DETAILS\nMesh Size          1404 x 702\nArea (N S E W)     90 -90 180 "
              "-180\nTopology(m)        -8000 -> 21000\n\n");

    // With an extras line one more line names the exact area and the radius.
    viewer.descriptionExtras = true;
    viewer.exactNorth = 89.9958333;
    viewer.exactSouth = -89.9958333;
    viewer.exactEast = 179.9958333;
    viewer.exactWest = -180.0;
    viewer.bodyRadiusKm = 6371.0088;
    ::testing::internal::CaptureStdout();
    printDatasetDetails();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nDATASET DETAILS\nMesh Size          1404 x 702\nArea (N S E W)     90 -90 180 "
              "-180\nTopology(m)        -8000 -> 21000\nExact (N S E W)    89.995833 -89.995833 "
              "179.995833 -180.000000  Radius 6371.0 km\n\n");
}

}  // namespace
