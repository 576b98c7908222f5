// The thin OpenGL parts against a real context: the CPU matrices must be what OpenGL itself
// would compose, and a frame must leave the matrix stacks as the next frame and the picking
// render expect them.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/lighting.h"
#include "render/trackball.h"
#include "test_window.h"
#include "ui/keys.h"
#include "ui/mouse.h"

namespace {

// The window and its context outlive each test, while the fixture rebuilds the global viewer state
// before each one. A test must therefore pop the matrices it pushes, or its leftovers become the
// next test's starting stack.
class GlTest : public ::testing::Test {
   protected:
    void SetUp() override {
        openTestWindow();
        resetProgramState();
        initRotation();
        // Each entry is the amount trimmed from one end of a strip group, so zeros let whole
        // strips through and the table hides nothing by itself.
        memset(cullTable, 0, sizeof cullTable);
        viewer.gridCols = 20;
        viewer.gridRows = 20;
        viewer.resolution = 1;
        viewer.targetResolution = 3;
        viewer.hudMode = 0;
        viewer.lightPosition[2] = 100.0f;
        buildStripIndices(1);
        // Comes after the state is reset because it loads the projection from the viewer's fields.
        // It also leaves GL_MODELVIEW current with the identity on top, which the tests below
        // build on.
        onReshape(640, 640);
    }

    // Reads the top of the modelview stack in column-major order, whatever matrix mode is current.
    static void modelView(float m[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, m); }

    // The tolerance is absolute and applies to each element; passing 0 demands exact equality.
    static void expectMatrix(const float got[16], const float expected[16], float tolerance) {
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(got[i], expected[i], tolerance) << "element " << i;
    }

    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, hence the test on i % 5.
    static void expectIdentityModelView() {
        float m[16];
        modelView(m);
        for (int i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    }
};

// Neither matrix is reset between steps, so the tolerance has to hold for the rounding gathered
// over the whole sequence. The zero spin and the zero axis must pass through as no turn at all.
TEST_F(GlTest, FoldedSpinsMatchOpenGLsRotateAndMultiply) {
    const struct {
        float spin;
        float axis[3];
    } steps[] = {
        {17.0f, {0.0f, 1.0f, 0.0f}},    {-33.5f, {1.0f, 0.0f, 0.0f}},
        {5.0f, {0.3f, -2.0f, 0.9f}},    {0.0f, {1.0f, 1.0f, 0.0f}},
        {12.0f, {0.0f, 0.0f, 0.0f}},    {359.0f, {0.0f, 0.0f, 1.0f}},
        {0.01f, {1e-3f, 2e-3f, 1e-4f}}, {720.5f, {-1.0f, 0.5f, 0.25f}},
        {90.0f, {0.0f, 0.0f, -3.0f}},
    };
    float cpu[16];
    rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, cpu);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (const auto& s : steps) {
        SCOPED_TRACE(::testing::Message() << "spin " << s.spin);
        foldSpin(cpu, s.spin, s.axis);
        float gl[16];
        // OpenGL multiplies on the right, so a plain glRotatef would give old x R. Saving the old
        // matrix, loading the identity, rotating and multiplying the old one back gives R x old,
        // the order in which foldSpin turns about screen axes.
        modelView(gl);
        glLoadIdentity();
        glRotatef(s.spin, s.axis[0], s.axis[1], s.axis[2]);
        glMultMatrixf(gl);
        modelView(gl);
        expectMatrix(cpu, gl, 2e-6f);
    }
    glPopMatrix();
}

TEST_F(GlTest, ObjectRotationMultipliesOntoTheModelViewAndRefreshesTheViewAngles) {
    setView(123.0f, 45.0f);
    viewer.objectTrackball.spin = 2.0f;
    viewer.objectTrackball.axis[0] = 0.0f;
    viewer.objectTrackball.axis[1] = 1.0f;
    viewer.objectTrackball.axis[2] = 0.0f;
    glPushMatrix();
    applyObjectRotation();
    float m[16];
    modelView(m);
    glPopMatrix();
    // The stack held the identity, so the product is the trackball's matrix itself and must match
    // to the last bit.
    expectMatrix(m, viewer.objectTrackball.matrix, 0.0f);
    float view[16];
    rotationMatrix(2.0f, 0.0f, 1.0f, 0.0f, view);
    // Puts the unturned view back so that the turn can be composed again by hand as Ry(2) x view.
    // The matrix read from OpenGL is already saved in m.
    setView(123.0f, 45.0f);
    multiplyMatrices(view, viewer.objectTrackball.matrix, view);
    expectMatrix(m, view, 1e-6f);
    float lng, lat;
    // The stored angles must belong to the turned matrix in m, not to the view set again since
    // then.
    viewAnglesFromMatrix(m, &lng, &lat);
    EXPECT_FLOAT_EQ(viewer.viewLng, lng);
    EXPECT_FLOAT_EQ(viewer.viewLat, lat);
    expectIdentityModelView();
}

TEST_F(GlTest, LightIsPlacedByItsOwnRotationAlone) {
    const float y[3] = {0.0f, 1.0f, 0.0f};
    foldSpin(viewer.lightTrackball.matrix, 90.0f, y);
    // With no spin pending, applyLightRotation uses the 90 degrees folded in above and adds
    // nothing to them.
    viewer.lightTrackball.spin = 0.0f;
    // A body rotation already on the stack must not move the light.
    glPushMatrix();
    glRotatef(40.0f, 1.0f, 0.0f, 0.0f);
    float before[16];
    modelView(before);
    applyLightRotation();
    float after[16];
    modelView(after);
    glPopMatrix();
    // Placing the light has to leave the caller's modelview exactly as it was, since the body is
    // drawn with it.
    expectMatrix(after, before, 0.0f);
    float eye[4];
    // OpenGL transforms a light's position by the modelview current when it is set and keeps the
    // result in eye coordinates, so this query returns the turned position, not the one in
    // viewer.lightPosition.
    glGetLightfv(GL_LIGHT0, GL_POSITION, eye);
    // (0, 0, 100) turned 90 degrees about y.
    EXPECT_NEAR(eye[0], 100.0f, 1e-4f);
    EXPECT_NEAR(eye[1], 0.0f, 1e-4f);
    EXPECT_NEAR(eye[2], 0.0f, 1e-4f);
}

TEST_F(GlTest, ReshapeLoadsViewportAndTerrainProjection) {
    // Set before the reshape because the zoom is part of the projection that onReshape loads.
    viewer.zoom = -160.0f;
    onReshape(800, 600);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expectIdentityModelView();
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    // glFrustum(-w, w, -h, h, 1, 400), then the zoom translation along z.
    const float c = -401.0f / 399.0f;
    // With near 1 and far 400, c is -(400 + 1) / (400 - 1) and this is -2 x 400 x 1 / (400 - 1).
    // The zoom translation changes only the last column: p[14] becomes c x -160 + d, about 158.8,
    // and p[15] becomes -1 x -160 = 160.
    const float d = -800.0f / 399.0f;
    EXPECT_FLOAT_EQ(p[0], 1.0f / viewer.frustumHalfWidth);
    EXPECT_FLOAT_EQ(p[5], 1.0f / viewer.frustumHalfHeight);
    EXPECT_FLOAT_EQ(p[10], c);
    EXPECT_FLOAT_EQ(p[11], -1.0f);
    EXPECT_NEAR(p[14], c * -160.0f + d, 1e-4f);
    EXPECT_FLOAT_EQ(p[15], 160.0f);
}

TEST_F(GlTest, FrameDrawsTheCulledStripsAndRestoresTheStacks) {
    viewer.zoom = -120.0f;
    viewer.wholeGlobe = true;
    viewer.objectTrackball.spin = 10.0f;
    viewer.objectTrackball.axis[0] = 0.0f;
    viewer.objectTrackball.axis[1] = 1.0f;
    // A start other than zero shows that the frame adds to the counter and does not overwrite it.
    viewer.trianglesDrawn = 5;
    displayFrame();
    // One spin step of +10 degrees about y from the start view faces longitude 350.
    float expected[16];
    rotationMatrix(10.0f, 0.0f, 1.0f, 0.0f, expected);
    expectMatrix(viewer.objectTrackball.matrix, expected, 1e-6f);
    EXPECT_NEAR(viewer.viewLng, 350.0f, 1e-3f);
    EXPECT_EQ(viewer.cullBand, 1);
    EXPECT_EQ(viewer.cullLngBucket, 19);
    EXPECT_EQ(viewer.cullLatBucket, 10);
    // Culls again from the view the frame left, so the list can be summed and compared with what
    // the frame counted. The counter grows by strip entries, the sum of the pieces' counts.
    cullStrips();
    long long sent = 0;
    for (int i = 0; i < culledStripCount; i++)
        sent += culledStrips[i].count;
    EXPECT_GT(sent, 0);
    EXPECT_EQ(viewer.trianglesDrawn, 5 + sent);
    expectIdentityModelView();
    float p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_FLOAT_EQ(p[15], 120.0f) << "the zoom is reloaded on the projection";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTest, JumpCompletesInOneFrameAndIsDrawnFromTheNext) {
    setView(10.0f, 0.0f);
    viewer.objectTrackball.spin = 3.0f;  // a turning body is stopped by the jump
    const float y[3] = {0.0f, 1.0f, 0.0f};
    // Spin and axis are set after setView, which zeroes the spin and puts the axis back on x.
    memcpy(viewer.objectTrackball.axis, y, sizeof y);
    viewer.flyFrames = FLY_STEPS;
    viewer.flyLng = 200.0f;
    viewer.flyLat = 30.0f;
    viewer.flyName = "Olympus Mons";
    displayFrame();
    EXPECT_EQ(viewer.flyFrames, 0);
    EXPECT_STREQ(viewer.placeLabel, "Olympus Mons");
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    // This frame was drawn from the old view, one spin step on: +3 about y turns 10 to 7.
    EXPECT_NEAR(viewer.viewLng, 7.0f, 1e-3f);
    EXPECT_NEAR(viewer.viewLat, 0.0f, 1e-3f);
    // The jump has stopped the spin, so this frame shows the target itself with no further turn.
    displayFrame();
    EXPECT_NEAR(viewer.viewLng, 200.0f, 1e-3f);
    EXPECT_NEAR(viewer.viewLat, 30.0f, 1e-3f);
    expectIdentityModelView();
}

// The load's clear colour and material, then the S key's: specular 0.7 in every component of
// both faces while it is on, none while it is off.
TEST_F(GlTest, LoadAndSpecularKeySetTheExactClearColourAndMaterial) {
    viewer.backgroundColour[0] = 0.25f;
    viewer.backgroundColour[1] = 0.5f;
    viewer.backgroundColour[2] = 0.75f;
    viewer.specularOn = true;
    // Makes the material shiny first, so that the zero expected before any key press can only come
    // from applyDatasetGlState.
    setSpecular(true);
    applyDatasetGlState();
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const float background[4] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(clear[i], background[i]) << "clear colour " << i;
    // Brings the flag in line with the unlit material, so the first S turns the highlight on and
    // the following ones alternate, as levels lists.
    viewer.specularOn = false;
    const float levels[] = {0.0f, 0.7f, 0.0f, 0.7f};
    for (int press = 0; press < 4; press++) {
        SCOPED_TRACE(::testing::Message() << press << " presses of S");
        if (press > 0) onKey('s', 0, 0);
        for (GLenum face : {GL_FRONT, GL_BACK}) {
            float specular[4];
            glGetMaterialfv(face, GL_SPECULAR, specular);
            for (float component : specular)
                EXPECT_FLOAT_EQ(component, levels[press]) << (face == GL_FRONT ? "front" : "back");
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The F key out of full screen: the window it left comes back with the shorter side at the base
// frustum, the longer in the window's proportion, and the projection loaded with them.
TEST_F(GlTest, LeavingFullScreenKeepsTheShorterSideAtTheBase) {
    const int sizes[][2] = {{800, 600}, {600, 800}, {640, 640}};
    for (const auto& size : sizes) {
        const int width = size[0];
        const int height = size[1];
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        viewer.fullScreen = 1;
        viewer.windowedWidth = width;
        viewer.windowedHeight = height;
        // Equal halves fit only the square window, so the other two sizes pass only if the key
        // computes both anew. For 800 x 600 the half height must be FRUSTUM_HALF and the half
        // width 4/3 of it; for 600 x 800 the two change places.
        viewer.frustumHalfWidth = 0.1f;
        viewer.frustumHalfHeight = 0.1f;
        onKey('f', 0, 0);
        EXPECT_EQ(viewer.fullScreen, 0);
        const float shorter = std::min(viewer.frustumHalfWidth, viewer.frustumHalfHeight);
        EXPECT_FLOAT_EQ(shorter, FRUSTUM_HALF);
        EXPECT_FLOAT_EQ(viewer.frustumHalfWidth / viewer.frustumHalfHeight,
                        static_cast<float>(width) / height);
        EXPECT_EQ(viewer.frustumHalfWidth < viewer.frustumHalfHeight, width < height);
        float p[16];
        glGetFloatv(GL_PROJECTION_MATRIX, p);
        EXPECT_FLOAT_EQ(p[0], 1.0f / viewer.frustumHalfWidth);
        EXPECT_FLOAT_EQ(p[5], 1.0f / viewer.frustumHalfHeight);
    }
    // The window is shared by the tests and is not created again, so its size is put back here.
    glutReshapeWindow(640, 640);
}

TEST_F(GlTest, MiddlePressEndsBothDragsAndRecordsThePointer) {
    // On a BMP dataset a middle press leaves the drags alone, so another extension is needed to
    // reach the code that ends them.
    strcpy(viewer.heightExt, "raw");
    // The last motion is dated 400 ms before the press. A drag ended in the same tick as its last
    // motion would keep its spin, and the zero spins below would fail.
    const int now = glutGet(GLUT_ELAPSED_TIME);
    beginObjectDrag(320, 320, now - 500);
    beginLightDrag(320, 320, now - 500);
    dragTrackball(viewer.objectTrackball, 400, 320, now - 400);
    dragTrackball(viewer.lightTrackball, 400, 320, now - 400);
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 33, 44);
    EXPECT_FALSE(viewer.objectTrackball.dragging);
    EXPECT_FALSE(viewer.lightTrackball.dragging);
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    EXPECT_EQ(viewer.lightTrackball.spin, 0.0f);
    EXPECT_EQ(viewer.mouseX, 33);
    EXPECT_EQ(viewer.mouseY, 44);
    // The drags switched to the coarse mesh at step 3; with both trackballs at rest the step
    // returns to 1.
    EXPECT_EQ(viewer.builtStep, 1);
}

TEST_F(GlTest, MotionStampsTheElapsedTime) {
    beginObjectDrag(320, 320, 0);
    // onMotion takes no time argument and reads the clock itself, so the stamp can only be bounded
    // by readings just before and just after it. The press was stamped 0 to keep the two apart.
    const int before = glutGet(GLUT_ELAPSED_TIME);
    onMotion(330, 320);
    const int after = glutGet(GLUT_ELAPSED_TIME);
    EXPECT_GE(viewer.objectTrackball.lastTime, before);
    EXPECT_LE(viewer.objectTrackball.lastTime, after);
}

}  // namespace
