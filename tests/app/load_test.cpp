#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Each row sets its own fields, whatever they held, and nothing else; a name that is not a
// row's exactly sets nothing. The rows hold values the rest of the viewer can take: a normal
// factor the "[" and "]" keys step through, a built resolution, a light mode, a scale or none.
TEST_F(LoadTest, BodyPresets) {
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
