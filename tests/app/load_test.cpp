#include <gtest/gtest.h>

#include <cstring>

#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/grid.h"

namespace {

class LoadTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cells, 0, sizeof cells);
    }
};

TEST_F(LoadTest, BodyPresets) {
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

TEST_F(LoadTest, DatasetDetailsTruncateTheRange) {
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
