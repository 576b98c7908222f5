/*
 * Checks decisions the viewer takes from frame to frame: which cull table slice fits the view, how
 * the window size shapes the frustum, and when the coarse mesh gives way to the resting one. A
 * test sets fields in viewer, calls the function under test and reads other fields of viewer back.
 * The fixture builds the mesh at step 1 on a 20 by 20 grid, so a switch to the coarse step 3 shows
 * in builtStep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "render/frame.h"
#include "render/trackball.h"

namespace {

class FrameTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        initRotation();
        viewer.gridCols = 20;
        viewer.gridRows = 20;
        viewer.resolution = 1;
        viewer.targetResolution = 3;
        buildStripIndices(1);
    }
};

TEST_F(FrameTest, CullSliceConstants) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float zoom, lng, lat;
        int band, lngBucket, latBucket;
    } cases[] = {
        {-200.0f, 0.0f, -90.0f, 0, 0, 0},
        {-140.0f, 351.0f, 0.0f, 0, 20, 10},
        {-139.9f, 360.0f, 90.0f, 1, 20, 20},
        {-110.0f, 8.9f, -85.6f, 1, 0, 0},
        {-109.9f, 9.0f, -85.5f, 2, 1, 1},
        {-50.0f, 180.0f, 4.4f, 2, 10, 10},
        {-300.0f, 342.0f, 4.5f, 0, 19, 11},
        // Angles outside their range never index outside the table.
        {-200.0f, 400.0f, 120.0f, 0, 20, 20},
        {-200.0f, -30.0f, -100.0f, 0, 0, 0},
        {-200.0f, nan, nan, 0, 0, 0},
    };
    // Zoom up to -140 is band 0, up to -110 band 1, and above that band 2. Angles round to the
    // nearest bucket, 18 degrees apart in longitude and 9 in latitude, with halves going up: 351 /
    // 18 = 19.5 gives 20, and (4.5 + 90) / 9 = 10.5 gives 11. Converting NaN to an integer is
    // undefined in C++, so it must be caught before that.
    for (const auto& c : cases) {
        viewer.zoom = c.zoom;
        viewer.viewLng = c.lng;
        viewer.viewLat = c.lat;
        chooseCullSlice();
        EXPECT_EQ(viewer.cullBand, c.band) << "zoom " << c.zoom;
        EXPECT_EQ(viewer.cullLngBucket, c.lngBucket) << "lng " << c.lng;
        EXPECT_EQ(viewer.cullLatBucket, c.latBucket) << "lat " << c.lat;
    }
}

TEST_F(FrameTest, WindowSizeSetsTheFrustumByTheLongerSide) {
    const struct {
        int width, height;
        float halfWidth, halfHeight;
    } sizes[] = {
        {800, 600, 0.245f, 0.245f * 600.0f / 800.0f},
        {600, 800, 0.245f * 600.0f / 800.0f, 0.245f},
        // Square again after a non-square shape.
        {500, 500, 0.245f, 0.245f},
        {1280, 1024, 0.245f, 0.245f * 1024.0f / 1280.0f},
        {300, 1, 0.245f, 0.245f / 300.0f},
    };
    // The sizes run in sequence on the same state, so the square case fails if an earlier shape's
    // scaling lingers. For 800 by 600 the half height is 0.245 * 0.75 = 0.18375.
    for (const auto& s : sizes) {
        applyWindowSize(s.width, s.height);
        EXPECT_FLOAT_EQ(viewer.frustumHalfWidth, s.halfWidth) << s.width << "x" << s.height;
        EXPECT_FLOAT_EQ(viewer.frustumHalfHeight, s.halfHeight) << s.width << "x" << s.height;
        EXPECT_EQ(viewer.windowedWidth, s.width);
        EXPECT_EQ(viewer.windowedHeight, s.height);
        EXPECT_EQ(viewer.trackballWidth, s.width);
        EXPECT_EQ(viewer.trackballHeight, s.height);
    }
}

TEST_F(FrameTest, FullScreenSizesAreNotRecorded) {
    applyWindowSize(800, 600);
    viewer.fullScreen = 1;
    applyWindowSize(1280, 1024);
    EXPECT_EQ(viewer.windowedWidth, 800);
    EXPECT_EQ(viewer.windowedHeight, 600);
    EXPECT_EQ(viewer.trackballWidth, 1280) << "the pointer is still mapped on the real window";
    EXPECT_FLOAT_EQ(viewer.frustumHalfHeight, 0.245f * 1024.0f / 1280.0f);
    viewer.fullScreen = 0;
    applyWindowSize(640, 640);
    EXPECT_EQ(viewer.windowedWidth, 640);
}

// Frame by frame after a zoom step: (lodCountdown, built step) after each countdown step.
TEST_F(FrameTest, CoarseMeshCountdownAfterAZoomStep) {
    viewer.lodCountdown = 5;
    // Zero is still a live count: the sixth call takes it to -1 and rebuilds at step 1. The
    // seventh shows that -1 is the idle state.
    const int countdown[] = {4, 3, 2, 1, 0, -1, -1};
    const int step[] = {3, 3, 3, 3, 3, 1, 1};
    for (int frame = 0; frame < 7; frame++) {
        stepLodCountdown();
        EXPECT_EQ(viewer.lodCountdown, countdown[frame]) << "frame " << frame + 1;
        EXPECT_EQ(viewer.builtStep, step[frame]) << "frame " << frame + 1;
    }
}

TEST_F(FrameTest, CountdownRestartsAndWaitsForASpinToStop) {
    viewer.lodCountdown = 5;
    stepLodCountdown();
    stepLodCountdown();
    viewer.lodCountdown = 5;  // another zoom step
    for (int frame = 0; frame < 5; frame++)
        stepLodCountdown();
    EXPECT_EQ(viewer.lodCountdown, 0);
    // The spin is set just before the call that goes from 0 to -1, because that call decides
    // whether to refine the mesh.
    viewer.objectTrackball.spin = 1.0f;
    stepLodCountdown();
    EXPECT_EQ(viewer.lodCountdown, -1);
    EXPECT_EQ(viewer.builtStep, 3) << "a spinning body keeps the coarse mesh";
    stepLodCountdown();
    EXPECT_EQ(viewer.builtStep, 3) << "an idle countdown does nothing";
}

}  // namespace
