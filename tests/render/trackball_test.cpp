/*
 * Checks how pointer movement becomes rotation: window positions map to points on a unit sphere,
 * two such points give a spin and an axis, and foldSpin works these into a column-major matrix
 * from which longitude and latitude are read back. The tests set fields of the global viewer, call
 * a function or mouse handler and read the result from the same fields, so the fixture resets that
 * state first. Drags run as press, motion and release, with the times passed in by hand where the
 * outcome depends on them. The mesh step is checked along the way, because dragging and turning
 * use a coarser mesh than rest.
 */
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "render/trackball.h"
#include "ui/mouse.h"

namespace {

class TrackballTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        initRotation();
        // No reshape sets the size here. At zero size mapToSphere answers (0, 0, 1) for every
        // position, so no drag could produce a spin.
        viewer.trackballWidth = 640;
        viewer.trackballHeight = 640;
        // A small grid keeps the strip rebuilds cheap; it rests at step 1.
        viewer.gridCols = 20;
        viewer.gridRows = 20;
        viewer.resolution = 1;
        // Differs from the resting step of 1, so builtStep alone tells whether the coarse or the
        // resting mesh was built last.
        viewer.targetResolution = 3;
        buildStripIndices(1);
    }
};

// p transformed by the rotation part of column-major m.
void transform(const float m[16], const float p[3], float out[3]) {
    // Element (row, column) is m[4 * column + row]. The translation in m[12] to m[14] is left out.
    for (int row = 0; row < 3; row++)
        out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2];
}

void expectVector(const float got[3], float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
}

// Longitudes 0 and 360 are the same view.
float longitudeGap(float a, float b) {
    // Brings the difference to the shorter way round: 359.9 against 0.1 differ by 359.8, which
    // becomes 0.2. Both angles must lie within 0 to 360.
    float gap = fabsf(a - b);
    return gap > 180.0f ? 360.0f - gap : gap;
}

TEST_F(TrackballTest, MapToSphere) {
    // Each coordinate of a rim point on the diagonal. Pixel y runs downward and sphere y upward,
    // so the corner (0, 0) gives (-h, h, 0). A pointer outside the window is held on the rim:
    // (1280, -640) lies at (3, 3) in half-window units and still gives (h, h, 0). At (480, 320) x
    // is 0.5 and Z is h, with length sqrt(0.75), so the point is about (0.577, 0, 0.816).
    const float h = sqrtf(0.5f);
    const struct {
        int x, y, width, height;
        float ex, ey, ez;
    } cases[] = {
        {320, 320, 640, 640, 0.0f, 0.0f, 1.0f},
        {400, 300, 800, 600, 0.0f, 0.0f, 1.0f},
        {640, 320, 640, 640, 1.0f, 0.0f, 0.0f},
        {320, 0, 640, 640, 0.0f, 1.0f, 0.0f},
        {0, 0, 640, 640, -h, h, 0.0f},
        {1280, -640, 640, 640, h, h, 0.0f},
        // Half way to the right edge: Z = cos(pi / 4), then normalised.
        {480, 320, 640, 640, 0.5f / sqrtf(0.75f), 0.0f, h / sqrtf(0.75f)},
        // No window size yet.
        {10, 10, 0, 0, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.x << "," << c.y << " in " << c.width << "x" << c.height);
        float p[3];
        mapToSphere(c.x, c.y, c.width, c.height, p);
        expectVector(p, c.ex, c.ey, c.ez);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-6f);
    }
}

// The axis need not have unit length: (0, 0, 5) turns exactly as (0, 0, 1) does. A turn of 120
// degrees about (1, 1, 1) carries x to y, y to z and z to x.
TEST_F(TrackballTest, FoldSpinTurnsAboutScreenAxesInOrder) {
    const struct {
        float spin;
        float axis[3];
        float point[3];
        float expected[3];
    } cases[] = {
        {90.0f, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {90.0f, {0.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {-90.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}},
        {120.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {180.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.3f, 0.4f}, {0.0f, -0.3f, -0.4f}},
    };
    for (const auto& c : cases) {
        float m[16];
        rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, m);
        foldSpin(m, c.spin, c.axis);
        float p[3];
        transform(m, c.point, p);
        SCOPED_TRACE(::testing::Message() << "spin " << c.spin);
        expectVector(p, c.expected[0], c.expected[1], c.expected[2]);
    }

    // A later step turns about the screen axis, not the body's: (1,0,0) goes to y, then to z.
    float m[16];
    rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, m);
    const float z[3] = {0.0f, 0.0f, 1.0f};
    const float x[3] = {1.0f, 0.0f, 0.0f};
    foldSpin(m, 90.0f, z);
    // The new turn must multiply on the left. On the right the product would be Rz x Rx, which
    // keeps (1, 0, 0) on x first and then sends it to (0, 1, 0), not to z.
    foldSpin(m, 90.0f, x);
    float p[3];
    transform(m, x, p);
    expectVector(p, 0.0f, 0.0f, 1.0f);
}

TEST_F(TrackballTest, ZeroSpinOrZeroAxisLeavesTheMatrixExactly) {
    float m[16];
    rotationMatrix(37.0f, 0.2f, -0.9f, 0.4f, m);
    float before[16];
    memcpy(before, m, sizeof m);
    const float axis[3] = {0.3f, 0.1f, 0.7f};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    foldSpin(m, 0.0f, axis);
    foldSpin(m, 25.0f, none);
    // The comparison is bit for bit, so foldSpin may not even renormalise the matrix when there is
    // nothing to turn. A zero axis has no direction and cannot be divided by its length.
    EXPECT_EQ(memcmp(m, before, sizeof m), 0);
}

TEST_F(TrackballTest, SetViewAndViewAnglesRoundTrip) {
    float lng, lat;
    setView(0.0f, 0.0f);
    viewAnglesFromMatrix(viewer.objectTrackball.matrix, &lng, &lat);
    EXPECT_NEAR(lat, 0.0f, 1e-3f);
    // Longitude 0 may come back as 360, so the distance round the circle is compared; both ends of
    // the range are allowed.
    EXPECT_LT(longitudeGap(lng, 0.0f), 1e-3f);
    EXPECT_TRUE(lng >= 0.0f && lng <= 360.0f) << lng;

    setView(180.0f, -51.5f);
    viewAnglesFromMatrix(viewer.objectTrackball.matrix, &lng, &lat);
    EXPECT_NEAR(lng, 180.0f, 1e-3f);
    EXPECT_NEAR(lat, -51.5f, 1e-3f);

    // Near longitudes 90 and 270 the arc cosine works close to 1 in floats, so the longitude
    // comes back to within a few hundredths of a degree there.
    for (int viewLng = 0; viewLng <= 360; viewLng += 15) {
        // Stops 5 degrees short of the poles, where longitude loses its meaning; the next test
        // covers them.
        for (int viewLat = -85; viewLat <= 85; viewLat += 10) {
            setView(static_cast<float>(viewLng), static_cast<float>(viewLat));
            viewAnglesFromMatrix(viewer.objectTrackball.matrix, &lng, &lat);
            EXPECT_LT(longitudeGap(lng, static_cast<float>(viewLng)), 0.06f)
                << viewLng << "," << viewLat << " gave " << lng;
            EXPECT_NEAR(lat, static_cast<float>(viewLat), 2e-3f) << viewLng << "," << viewLat;
            EXPECT_TRUE(lng >= 0.0f && lng <= 360.0f) << lng;
        }
    }
}

TEST_F(TrackballTest, ViewAnglesOnAndNearThePoles) {
    const struct {
        float m2, m6, m10;
        float lng, lat;
    } cases[] = {
        // Looking straight at a pole: no longitude can be told, the rule gives 270.
        {0.0f, 1.0f, 0.0f, 270.0f, -90.0f},
        // Rounding past the unit range is limited first.
        {0.0f, 1.0000001f, 0.0f, 270.0f, -90.0f},
        // b above 1 or below -1 from rounding.
        {0.5001f, 0.8660254f, 0.0f, 90.0f, -60.0f},
        {-0.5001f, 0.8660254f, 0.0f, 270.0f, -60.0f},
    };
    for (const auto& c : cases) {
        float m[16] = {};
        // Only the third row matters here. For the matrix setView builds it holds cos(lat)
        // sin(lng), -sin(lat) and cos(lat) cos(lng). So 0.8660254 in m[6] means latitude -60, and
        // 0.5001 divided by cos(60) = 0.5 is 1.0002, which must be limited to 1 before the
        // longitude 90 can be found.
        m[2] = c.m2;
        m[6] = c.m6;
        m[10] = c.m10;
        float lng, lat;
        viewAnglesFromMatrix(m, &lng, &lat);
        EXPECT_FLOAT_EQ(lng, c.lng) << c.m2 << " " << c.m6;
        EXPECT_NEAR(lat, c.lat, 1e-3f) << c.m2 << " " << c.m6;
    }
}

TEST_F(TrackballTest, SetViewResetsTheLightAndBothSpins) {
    viewer.objectTrackball.spin = 4.0f;
    viewer.lightTrackball.spin = 2.0f;
    const float axis[3] = {0.0f, 1.0f, 0.0f};
    // Turns the light away from the identity, so that the comparison below proves setView puts it
    // back.
    foldSpin(viewer.lightTrackball.matrix, 30.0f, axis);
    setView(90.0f, 20.0f);
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    EXPECT_EQ(viewer.lightTrackball.spin, 0.0f);
    expectVector(viewer.objectTrackball.axis, 1.0f, 0.0f, 0.0f, 0.0f);
    float identity[16];
    rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, identity);
    // memcmp also tells -0 from 0, so the reset matrix has to be built just as rotationMatrix
    // builds the identity.
    EXPECT_EQ(memcmp(viewer.lightTrackball.matrix, identity, sizeof identity), 0);
    // Rx(-lat) x Ry(-lng): the view axis z is turned by both.
    float expected[16], rx[16];
    rotationMatrix(-90.0f, 0.0f, 1.0f, 0.0f, expected);
    rotationMatrix(-20.0f, 1.0f, 0.0f, 0.0f, rx);
    // Longitude is turned first and latitude second, so rx stands on the left. The result
    // overwrites the second factor, which multiplyMatrices has to allow.
    multiplyMatrices(rx, expected, expected);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(viewer.objectTrackball.matrix[i], expected[i], 1e-6f) << i;
}

using BeginDrag = void (*)(int, int, int);
using EndDrag = void (*)(int);
// The body and the light have separate press and release functions but the same kind of state. The
// pointer to member picks the trackball, so one loop can hold both to the same rules.
struct DragKind {
    const char* name;
    BeginDrag begin;
    EndDrag end;
    Trackball ViewerState::*ball;
};
const DragKind dragKinds[] = {
    {"body", beginObjectDrag, endObjectDrag, &ViewerState::objectTrackball},
    {"light", beginLightDrag, endLightDrag, &ViewerState::lightTrackball},
};

TEST_F(TrackballTest, DragSetsSpinFromTheChordAndReleaseTimeDecidesIfItKeepsTurning) {
    for (const DragKind& kind : dragKinds) {
        for (const bool sameTick : {true, false}) {
            SCOPED_TRACE(::testing::Message() << kind.name << (sameTick ? " thrown" : " stopped"));
            // The fixture is set up once per test, not once per round, so each of the four
            // combinations resets the state itself.
            SetUp();
            Trackball& ball = viewer.*kind.ball;
            strcpy(viewer.placeLabel, "Olympus Mons");
            ball.spin = 3.0f;
            kind.begin(320, 320, 1000);
            EXPECT_TRUE(ball.dragging);
            EXPECT_EQ(ball.lastTime, 1000);
            EXPECT_EQ(ball.spin, 3.0f) << "a press alone does not change the spin";
            EXPECT_STREQ(viewer.placeLabel, "");
            expectVector(ball.lastPoint, 0.0f, 0.0f, 1.0f);
            EXPECT_EQ(viewer.builtStep, 3) << "the drag runs on the coarse mesh";

            dragTrackball(ball, 480, 320, 1040);
            float p[3];
            // The press was at the centre, (0, 0, 1), and this point is about (0.577, 0, 0.816),
            // so the chord is about 0.606 and the spin about 12.1 degrees. The axis is the plain
            // cross product, here (0, 0.577, 0), and is left unnormalised because foldSpin takes
            // any length.
            mapToSphere(480, 320, 640, 640, p);
            const float chord = sqrtf(p[0] * p[0] + p[1] * p[1] + (p[2] - 1.0f) * (p[2] - 1.0f));
            EXPECT_NEAR(ball.spin, 20.0f * chord, 1e-5f);
            // (0, 0, 1) x p: a drag to the right turns about +y.
            expectVector(ball.axis, -p[1], p[0], 0.0f);
            expectVector(ball.lastPoint, p[0], p[1], p[2], 0.0f);
            EXPECT_EQ(ball.lastTime, 1040);

            // A release stamped with the time of the last motion throws the ball and the spin
            // stays. A single millisecond later counts as having held it still, and the spin is
            // dropped.
            kind.end(sameTick ? 1040 : 1041);
            EXPECT_FALSE(ball.dragging);
            if (sameTick) {
                EXPECT_NEAR(ball.spin, 20.0f * chord, 1e-5f);
                EXPECT_EQ(viewer.builtStep, 3) << "the coarse mesh stays while it turns";
            } else {
                EXPECT_EQ(ball.spin, 0.0f);
                EXPECT_EQ(viewer.builtStep, 1) << "the resting mesh returns";
            }
        }
    }
}

TEST_F(TrackballTest, ClickWithoutMotionStopsATurningBody) {
    viewer.objectTrackball.spin = 5.0f;
    beginObjectDrag(100, 100, 500);
    EXPECT_EQ(viewer.objectTrackball.spin, 5.0f);
    // The press stamped lastTime with 500, so with no motion in between a release at 501 already
    // counts as holding still.
    endObjectDrag(501);
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    EXPECT_EQ(viewer.builtStep, 1);
    // Pressed and released in the same tick: a click that leaves it turning.
    viewer.objectTrackball.spin = 5.0f;
    beginObjectDrag(100, 100, 700);
    endObjectDrag(700);
    EXPECT_EQ(viewer.objectTrackball.spin, 5.0f);
}

TEST_F(TrackballTest, MotionDrivesEveryHeldTrackballAndAlwaysRecordsThePointer) {
    // Nothing is held yet, so only the pointer position may change.
    onMotion(12, 34);
    EXPECT_EQ(viewer.mouseX, 12);
    EXPECT_EQ(viewer.mouseY, 34);
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    EXPECT_EQ(viewer.lightTrackball.spin, 0.0f);

    beginObjectDrag(320, 320, 0);
    beginLightDrag(320, 320, 0);
    onMotion(320, 200);
    EXPECT_GT(viewer.objectTrackball.spin, 0.0f);
    // Both trackballs were pressed at the same point and follow the same motion, so their spins
    // must be identical, not merely close.
    EXPECT_EQ(viewer.objectTrackball.spin, viewer.lightTrackball.spin);
    // Dragging up turns about -x.
    EXPECT_LT(viewer.objectTrackball.axis[0], 0.0f);

    // onMotion stamped the time from the clock, so the release is placed relative to it; one past
    // the stamp makes the light stop and not be thrown.
    endLightDrag(viewer.lightTrackball.lastTime + 1);
    const float bodySpin = viewer.objectTrackball.spin;
    // The body is still held and moves on from the last point, not from the press. Its first chord
    // gave a spin of about 8.4 and this one gives about 10.8, so the value must change.
    onMotion(320, 100);
    EXPECT_NE(viewer.objectTrackball.spin, bodySpin);
    EXPECT_EQ(viewer.lightTrackball.spin, 0.0f) << "a released trackball ignores motion";
}

// The pointer readout takes its position from events that carry one: entering the window
// gives none, so after an entry only a motion brings the readout back.
TEST_F(TrackballTest, PointerIsKnownOnlyFromAnEventWithAPosition) {
    // The steps form one sequence over shared state: each starts from what the one before left, so
    // their order matters. The lambdas capture nothing, which lets them be stored as plain
    // function pointers.
    struct Step {
        const char* what;
        void (*event)();
        bool known;
    };
    const Step steps[] = {
        {"entering at start-up", [] { onEntry(GLUT_ENTERED); }, false},
        {"a passive motion", [] { onPassiveMotion(40, 50); }, true},
        {"leaving", [] { onEntry(GLUT_LEFT); }, false},
        {"entering again", [] { onEntry(GLUT_ENTERED); }, false},
        {"a drag's motion", [] { onMotion(60, 70); }, true},
    };
    for (const Step& step : steps) {
        step.event();
        EXPECT_EQ(viewer.pointerInWindow, step.known) << step.what;
    }
    EXPECT_EQ(viewer.mouseX, 60);
    EXPECT_EQ(viewer.mouseY, 70);
}

TEST_F(TrackballTest, EveryButtonEventCancelsAJump) {
    // With this extension a middle press has no other effect, so the loop also shows that a jump
    // is cancelled before that case is turned away.
    strcpy(viewer.heightExt, "BMP");
    const struct {
        int button, state;
    } events[] = {{GLUT_LEFT_BUTTON, GLUT_DOWN},   {GLUT_LEFT_BUTTON, GLUT_UP},
                  {GLUT_RIGHT_BUTTON, GLUT_DOWN},  {GLUT_RIGHT_BUTTON, GLUT_UP},
                  {GLUT_MIDDLE_BUTTON, GLUT_DOWN}, {GLUT_MIDDLE_BUTTON, GLUT_UP}};
    for (const auto& e : events) {
        // Set again for each event, since the one before has already cleared it.
        viewer.flyFrames = 1;
        onMouse(e.button, e.state, 5, 5);
        EXPECT_EQ(viewer.flyFrames, 0) << e.button << " " << e.state;
    }
}

TEST_F(TrackballTest, MiddlePressOnABmpDatasetDoesNothingElse) {
    strcpy(viewer.heightExt, "BMP");
    // The flag, the spins and the pointer are given values that ending a drag or recording the
    // position would change, so any side effect of the press shows.
    viewer.objectTrackball.dragging = true;
    viewer.objectTrackball.spin = 2.0f;
    viewer.lightTrackball.spin = 1.0f;
    viewer.mouseX = 7;
    viewer.mouseY = 8;
    onMouse(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 200);
    EXPECT_TRUE(viewer.objectTrackball.dragging);
    EXPECT_EQ(viewer.objectTrackball.spin, 2.0f);
    EXPECT_EQ(viewer.lightTrackball.spin, 1.0f);
    EXPECT_EQ(viewer.mouseX, 7);
    EXPECT_EQ(viewer.mouseY, 8);
}

// Rest means that both spins are zero, the countdown is at -1 and drawMode is 0. A countdown of 0
// is not yet finished, and a spin of either sign counts as turning.
TEST_F(TrackballTest, RestoreResolutionOnlyWhenEverythingRests) {
    const struct {
        float bodySpin, lightSpin;
        int countdown, drawMode;
        int builtStep;
    } cases[] = {
        {0.0f, 0.0f, -1, 0, 1}, {0.5f, 0.0f, -1, 0, 3}, {0.0f, -0.5f, -1, 0, 3},
        {0.0f, 0.0f, 2, 0, 3},  {0.0f, 0.0f, 0, 0, 3},  {0.0f, 0.0f, -1, 1, 3},
        {0.0f, 0.0f, -1, 2, 3},
    };
    for (const auto& c : cases) {
        // Each case starts from the coarse mesh, so a step of 1 afterwards can only come from
        // restoreResolution.
        buildStripIndices(3);
        viewer.objectTrackball.spin = c.bodySpin;
        viewer.lightTrackball.spin = c.lightSpin;
        viewer.lodCountdown = c.countdown;
        viewer.drawMode = c.drawMode;
        restoreResolution();
        EXPECT_EQ(viewer.builtStep, c.builtStep)
            << c.bodySpin << " " << c.lightSpin << " " << c.countdown << " " << c.drawMode;
    }
}

TEST_F(TrackballTest, TurnStepAndStart) {
    // The turn keeps the axis it finds: here the y axis a drag left.
    viewer.objectTrackball.axis[0] = 0.0f;
    viewer.objectTrackball.axis[1] = 1.0f;
    viewer.lightTrackball.spin = 3.0f;
    // The argument is the number of steps in a full turn: 360 / 36 gives 10 degrees a step, and 1
    // gives the whole circle at once.
    setTurnStep(36.0f);
    EXPECT_FLOAT_EQ(viewer.objectTrackball.spin, 10.0f);
    EXPECT_EQ(viewer.lightTrackball.spin, 0.0f);
    expectVector(viewer.objectTrackball.axis, 0.0f, 1.0f, 0.0f, 0.0f);
    setTurnStep(1.0f);
    EXPECT_FLOAT_EQ(viewer.objectTrackball.spin, 360.0f);
    setTurnStep(7.0f);
    EXPECT_FLOAT_EQ(viewer.objectTrackball.spin, 360.0f / 7.0f);

    // This element lies outside the rotation part, so the check fails unless initRotation writes
    // all sixteen elements.
    viewer.objectTrackball.matrix[3] = 9.0f;
    initRotation();
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(viewer.objectTrackball.matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(viewer.lightTrackball.matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // The body's spin axis starts as the x axis a view jump leaves, so a turn started before
    // any drag turns the body.
    viewer.objectTrackball.axis[0] = 0.0f;
    // Clearing the first component left the axis at (0, 0, 0), about which foldSpin turns nothing;
    // initRotation must give it a direction again.
    initRotation();
    expectVector(viewer.objectTrackball.axis, 1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
