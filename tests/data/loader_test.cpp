#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "app/startup.h"
#include "app/viewer_state.h"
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

TEST_F(LoaderTest, BodyPresets) {
    struct Case {
        const char* body;
        float normalFactor;
        int directionalLight, resolution, colourScale;
    };
    const Case cases[] = {
        {"Earth", 4.0f, 0, 2, 3}, {"Mars", 2.0f, 0, 1, 3}, {"Venus", 2.0f, 0, 2, 1},
        {"Lunar", 2.0f, 1, 3, 1}, {"mars", 0.0f, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        viewer.bodyName = c.body;
        applyBodyPreset();
        EXPECT_EQ(viewer.normalFactor, c.normalFactor) << c.body;
        EXPECT_EQ(viewer.directionalLight, c.directionalLight) << c.body;
        EXPECT_EQ(viewer.resolution, c.resolution) << c.body;
        EXPECT_EQ(viewer.colourScale, c.colourScale) << c.body;
    }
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
}

}  // namespace
