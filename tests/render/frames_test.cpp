// The frame loop in a real window: the first frames after start-up go coarse and then give the
// picture a frame at rest always gave; a quiet viewer asks for a next frame only while
// something on screen moves by itself, and a frame after a rest keeps the rate it showed.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/cull_table.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/trackball.h"
#include "render/view_bounds.h"
#include "test_window.h"
#include "ui/keys.h"

namespace {

constexpr int SIDE = 640;

class FramesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        openTestWindow();
        resetProgramState();
        memset(cullTable, 0, sizeof cullTable);
        initGlState();
        // A small globe whose points each have a colour of their own, unlit, so that any face
        // drawn differently shows.
        viewer.gridCols = 90;
        viewer.gridRows = 46;
        viewer.sphereFlag = 1;
        setArea(-180, 180, 90, -90);
        viewer.wholeGlobe = true;
        for (int c = 0; c < viewer.gridCols; c++) {
            for (int r = 0; r < viewer.gridRows; r++) {
                cells[cellIndex(c, r)].height = static_cast<int16_t>((c * 37 + r * r * 11) % 1001);
                const uint32_t h = static_cast<uint32_t>(cellIndex(c, r)) * 2654435761u;
                colours[cellIndex(c, r)] = {static_cast<uint8_t>(h >> 8),
                                            static_cast<uint8_t>(h >> 16),
                                            static_cast<uint8_t>(h >> 24), 255};
            }
        }
        viewer.heightMax = 1000.0f;
        viewer.exaggeration = 40;
        viewer.verticalScale = verticalScaleFor(viewer.heightMax);
        ::testing::internal::CaptureStdout();
        buildVertexPositions(1.0f);
        ::testing::internal::GetCapturedStdout();
        forgetRunBounds();
        bindGridArrays();
        glDisable(GL_LIGHTING);
        viewer.resolution = 1;
        viewer.targetResolution = 3;
        viewer.hudMode = 0;
        viewer.bodyName = "Mars";
        viewer.zoom = -130.0f;
        viewer.builtStep = 0;
        buildStripIndices(1);
        onReshape(SIDE, SIDE);
        setView(40.0f, 20.0f);
    }

    void TearDown() override { glEnable(GL_LIGHTING); }

    // One frame of the loop, and the picture it swapped to the screen: the software renderer
    // here keeps it in the back buffer after the swap (the hidden test window has no front
    // buffer to read).
    static std::vector<uint8_t> frame() {
        displayFrame();
        glFinish();
        std::vector<uint8_t> pixels(SIDE * SIDE * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(FramesTest, FirstFrameIsCoarseThenTheRestingPictureOfAFrameAtRest) {
    // What a frame at rest draws at each step, the coarse countdown idle.
    buildStripIndices(3);
    const std::vector<uint8_t> coarse = frame();
    buildStripIndices(1);
    const std::vector<uint8_t> resting = frame();
    ASSERT_NE(coarse, resting) << "the two steps must look different for this test to tell";
    ASSERT_NE(coarse, std::vector<uint8_t>(coarse.size(), 0)) << "the globe is in the picture";

    // Start-up leaves the resting step built, as the load builds it.
    startCoarse();
    EXPECT_EQ(frame(), coarse) << "the first picture";
    EXPECT_EQ(viewer.builtStep, 3);
    for (int i = 2; i <= 5; i++) {
        frame();
        EXPECT_EQ(viewer.builtStep, 3) << "frame " << i;
    }
    EXPECT_EQ(frame(), resting) << "the sixth picture";
    EXPECT_EQ(viewer.builtStep, 1);
    EXPECT_EQ(viewer.lodCountdown, -1);
}

TEST_F(FramesTest, QuietFramesGoOnOnlyWhileSomethingMoves) {
    struct Case {
        const char* what;
        void (*change)();
        bool next;       // the changed frame asks for another
        bool afterNext;  // and that one for another still
    };
    const Case cases[] = {
        {"nothing changes", [] {}, false, false},
        {"the coarse countdown runs", [] { viewer.lodCountdown = 2; }, true, true},
        {"its last frame", [] { viewer.lodCountdown = 0; }, false, false},
        {"the body spins",
         [] {
             viewer.objectTrackball.spin = 2.0f;
             viewer.objectTrackball.axis[1] = 1.0f;
         },
         true, true},
        {"the light spins",
         [] {
             viewer.lightTrackball.spin = 2.0f;
             viewer.lightTrackball.axis[0] = 1.0f;
         },
         true, true},
        {"a landmark jump, shown from the frame after",
         [] {
             viewer.flyFrames = FLY_STEPS;
             viewer.flyLng = 200.0f;
             viewer.flyLat = 10.0f;
         },
         true, false},
        {"a zoom the projection takes from the frame after", [] { viewer.zoom = -160.0f; }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        viewer.quietFrames = true;
        frame();
        ASSERT_FALSE(viewer.framesRunning) << "at rest";
        c.change();
        frame();
        EXPECT_EQ(viewer.framesRunning, c.next);
        frame();
        EXPECT_EQ(viewer.framesRunning, c.afterNext);
    }
    SetUp();
    viewer.quietFrames = false;
    frame();
    EXPECT_TRUE(viewer.framesRunning) << "back to back unless quiet";
}

TEST_F(FramesTest, AFrameAfterARestKeepsTheRateItShowed) {
    viewer.hudMode = 2;
    for (bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "quiet" : "continuous");
        viewer.quietFrames = quiet;
        viewer.framesRunning = false;
        viewer.framesCounted = 50.0;
        viewer.framesAtUpdate = 40.0;
        viewer.lastUpdateSeconds = static_cast<double>(wholeSeconds() - 100);
        strcpy(viewer.fpsText, "FPS: 9.99 ");
        frame();
        // Continuous frames take the hundred seconds as one long measurement, as ever.
        EXPECT_EQ(std::string(viewer.fpsText), quiet ? "FPS: 9.99 " : "FPS: 0.11 ");
    }
}

}  // namespace
