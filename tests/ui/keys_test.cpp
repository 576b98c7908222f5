/*
 * Presses keys by calling onKey and onSpecialKey directly, then checks what they leave in the
 * global viewer state, in the colours, positions and cells arrays and on standard output. Most
 * tests walk a table: a row puts the fields it depends on into a known state, sends one key and
 * compares the result. The viewer lives on between the rows of a test, so a row that does not set
 * a field sees what the row before left there. Where a key should do nothing, the test first
 * plants a value that an unwanted write would disturb.
 */
#include "ui/keys.h"

#include <GL/freeglut.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/loader.h"
#include "data/texture_map.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/frame.h"
#include "render/trackball.h"
#include "tests/ui/ui_fixture.h"

namespace {

// The state a freshly loaded 8 x 8 "Mars" patch with some relief has when the keys first run;
// every height lies below the first contour line of the start interval.
class KeyTest : public UiTest {
   protected:
    // The base class runs first, so that the values set here win over the ones it leaves. The
    // exaggeration has to be set before computeVerticalScale, whose result depends on it.
    void SetUp() override {
        UiTest::SetUp();
        viewer.resolution = 1;
        viewer.sphereFlag = 0;
        viewer.areaWest = -10;
        viewer.areaEast = 10;
        viewer.areaNorth = 10;
        viewer.areaSouth = -10;
        viewer.heightMin = 0.0f;
        viewer.heightMax = 300.0f;
        viewer.exaggeration = 2;
        viewer.verticalScale = computeVerticalScale();
        viewer.launchLow = 0;
        viewer.launchMid = 300;
        viewer.launchHigh = 700;
        // Heights run from 0 at (0, 0) to 40 * 7 + 20 = 300 at (7, 1), which matches heightMin and
        // heightMax above. The ground changes along both columns and rows, so it is flat in
        // neither direction.
        for (int c = 0; c < 8; c++)
            for (int r = 0; r < 8; r++)
                cells[cellIndex(c, r)].height = static_cast<int16_t>(40 * c + (r % 2) * 20);
        // The directory and file name are joined without a separator, so dir must already end in
        // one. Nothing is written here; a test that needs the file calls writeTexture.
        snprintf(viewer.texturePath, sizeof viewer.texturePath, "%stexture.raw", dir.c_str());
    }

    // Captures can't be nested, so a test must not already be capturing when it calls this.
    // Whatever the key's handler prints comes back as one string, including the output of any
    // rebuild it starts.
    static std::string pressCapturing(unsigned char key) {
        testing::internal::CaptureStdout();
        onKey(key, 0, 0);
        return testing::internal::GetCapturedStdout();
    }

    // A texture file for the 8 x 8 grid whose colour at (c, r) is (c, r, 200).
    void writeTexture() {
        uint8_t map[textureMapSize(8, 8)];
        for (int r = 0; r < 8; r++) {
            for (int c = 0; c < 8; c++)
                putTexturePoint(&map[texturePointAt(c, r, 8)], static_cast<uint8_t>(c),
                                static_cast<uint8_t>(r), 200);
        }
        // A fatal assertion returns from this helper alone, which is why the helper returns void.
        // The calling test is marked as failed but carries on after the call.
        ASSERT_TRUE(writeTextureMap(viewer.texturePath, map, 8, 8));
    }

    // Each grid point must hold its own column and row, so a texture applied with the two swapped
    // fails: (2, 5) has to read (2, 5, 200), not (5, 2, 200). Alpha plays no part in the
    // comparison.
    static bool showsTexture() {
        for (int c = 0; c < 8; c++) {
            for (int r = 0; r < 8; r++) {
                const Colour& colour = colours[cellIndex(c, r)];
                if (colour.r != c || colour.g != r || colour.b != 200) return false;
            }
        }
        return true;
    }
};

TEST_F(KeyTest, LimitsAndCycles) {
    struct Case {
        unsigned char key;
        // A pointer to member lets one loop set and read a different int field in each row.
        int ViewerState::*field;
        int before;
        int after;
    };
    // The contour limits are tested before the step, not applied to its result: 999 still doubles
    // to 1998, while 1000 stays, and 51 halves to 25 in integer division, while 50 stays. Digit
    // keys store the digit minus one, so '5' gives scale 4. The last two rows are keys that must
    // leave the field alone.
    const Case cases[] = {
        {',', &ViewerState::contourInterval, 400, 200},
        {'<', &ViewerState::contourInterval, 100, 50},
        {',', &ViewerState::contourInterval, 51, 25},
        {'<', &ViewerState::contourInterval, 50, 50},
        {'.', &ViewerState::contourInterval, 400, 800},
        {'>', &ViewerState::contourInterval, 800, 1600},
        {'.', &ViewerState::contourInterval, 999, 1998},
        {'>', &ViewerState::contourInterval, 1000, 1000},
        {'.', &ViewerState::contourInterval, 1600, 1600},
        {'H', &ViewerState::hudMode, 2, 0},
        {'h', &ViewerState::hudMode, 0, 1},
        {'H', &ViewerState::hudMode, 1, 2},
        {'M', &ViewerState::drawMode, 0, 1},
        {'m', &ViewerState::drawMode, 1, 2},
        {'M', &ViewerState::drawMode, 2, 0},
        {'1', &ViewerState::colourScale, 3, 0},
        {'5', &ViewerState::colourScale, 9, 4},
        {'9', &ViewerState::colourScale, 3, 8},
        {'D', &ViewerState::directionalLight, 0, 1},
        {'d', &ViewerState::directionalLight, 1, 0},
        {'b', &ViewerState::hudMode, 2, 2},
        {'Z', &ViewerState::colourScale, 3, 3},
    };
    for (const Case& c : cases) {
        viewer.*c.field = c.before;
        onKey(c.key, 0, 0);
        EXPECT_EQ(viewer.*c.field, c.after) << "key " << c.key << " from " << c.before;
    }
}

TEST_F(KeyTest, Toggles) {
    struct Case {
        unsigned char key;
        bool ViewerState::*field;
    };
    const Case cases[] = {
        {'C', &ViewerState::contoursOn},     {'c', &ViewerState::contoursOn},
        {'L', &ViewerState::lightingOn},     {'l', &ViewerState::lightingOn},
        {'S', &ViewerState::specularOn},     {'s', &ViewerState::specularOn},
        {'A', &ViewerState::autoResolution}, {'a', &ViewerState::autoResolution},
        {'?', &ViewerState::helpShown},
    };
    for (const Case& c : cases) {
        // The start value is read rather than assumed, so the test holds whatever the defaults
        // are. The second press must restore it, which also hands the next row an unchanged
        // viewer.
        const bool start = viewer.*c.field;
        onKey(c.key, 0, 0);
        EXPECT_NE(viewer.*c.field, start) << c.key;
        onKey(c.key, 0, 0);
        EXPECT_EQ(viewer.*c.field, start) << c.key;
    }
}

TEST_F(KeyTest, DrawModeSetsPrimitiveAndStrips) {
    struct Step {
        int mode;
        unsigned int primitive;
        int step;
    };
    // Strips at step 1 give builtStep a known value, so the move to 3 on the first press shows
    // that the key rebuilt them.
    buildStripIndices(1);
    // The rows are one continuous cycle starting from mode 0, so their order matters. Lines and
    // points use the coarse step 3, and a return to quads brings back step 1.
    const Step steps[] = {{1, GL_LINE_STRIP, 3}, {2, GL_POINTS, 3}, {0, GL_QUAD_STRIP, 1}};
    for (const Step& s : steps) {
        onKey('m', 0, 0);
        EXPECT_EQ(viewer.drawMode, s.mode);
        EXPECT_EQ(viewer.primitive, s.primitive) << s.mode;
        EXPECT_EQ(viewer.builtStep, s.step) << s.mode;
    }
}

TEST_F(KeyTest, AutomaticResolutionAlwaysRestsAtHigh) {
    // Starting at 3 makes the return to 1 visible. Both presses put resolution back to 1 and
    // differ in the target: 1 once automatic resolution is off, 3 once it is on again.
    viewer.resolution = 3;
    onKey('A', 0, 0);
    EXPECT_FALSE(viewer.autoResolution);
    EXPECT_EQ(viewer.resolution, 1);
    EXPECT_EQ(viewer.targetResolution, 1);
    EXPECT_EQ(viewer.builtStep, 1);

    viewer.resolution = 2;
    onKey('A', 0, 0);
    EXPECT_TRUE(viewer.autoResolution);
    EXPECT_EQ(viewer.resolution, 1);
    EXPECT_EQ(viewer.targetResolution, 3);
    EXPECT_EQ(viewer.builtStep, 1) << "nothing moves, so the resting mesh is built at once";
}

TEST_F(KeyTest, ResolutionKeysOnlyWithoutAutomaticResolution) {
    struct Case {
        bool autoResolution;
        int key;
        int before;
        int after;
    };
    const Case cases[] = {
        {true, GLUT_KEY_LEFT, 1, 1},   {true, GLUT_KEY_RIGHT, 2, 2},  {false, GLUT_KEY_LEFT, 1, 2},
        {false, GLUT_KEY_LEFT, 2, 3},  {false, GLUT_KEY_LEFT, 3, 3},  {false, GLUT_KEY_RIGHT, 3, 2},
        {false, GLUT_KEY_RIGHT, 2, 1}, {false, GLUT_KEY_RIGHT, 1, 1},
    };
    for (const Case& c : cases) {
        viewer.autoResolution = c.autoResolution;
        viewer.resolution = c.before;
        viewer.targetResolution = 3;
        // Building at the old resolution makes builtStep agree with it, so an ignored key must
        // leave builtStep there and an accepted one must rebuild at the new step.
        buildStripIndices(c.before);
        onSpecialKey(c.key, 0, 0);
        SCOPED_TRACE(testing::Message() << c.autoResolution << " " << c.key << " " << c.before);
        EXPECT_EQ(viewer.resolution, c.after);
        EXPECT_EQ(viewer.builtStep, c.after);
        // An accepted key moves the target along with the resolution, as in 1 to 2 with target 2.
        // An ignored key must leave the 3 planted above.
        EXPECT_EQ(viewer.targetResolution, c.before == c.after ? 3 : c.after);
    }
}

TEST_F(KeyTest, ZoomLimitAndCountdown) {
    struct Case {
        int key;
        float before;
        float after;
        int countdown;
    };
    // A press moves the zoom by 4. The lower limit is tested before the step, so -299 still goes
    // to -303, while -300 and anything below it stay put. Up carries on through zero, from -2 to
    // 2.
    const Case cases[] = {
        {GLUT_KEY_UP, -200.0f, -196.0f, 5},    {GLUT_KEY_UP, -2.0f, 2.0f, 5},
        {GLUT_KEY_DOWN, -200.0f, -204.0f, 5},  {GLUT_KEY_DOWN, -299.0f, -303.0f, 5},
        {GLUT_KEY_DOWN, -300.0f, -300.0f, -1}, {GLUT_KEY_DOWN, -303.0f, -303.0f, -1},
    };
    for (const Case& c : cases) {
        viewer.zoom = c.before;
        // With -1 planted, a countdown of 5 can come only from this key press; a press stopped by
        // the limit must not start one.
        viewer.lodCountdown = -1;
        onSpecialKey(c.key, 0, 0);
        EXPECT_EQ(viewer.zoom, c.after) << c.key << " from " << c.before;
        EXPECT_EQ(viewer.lodCountdown, c.countdown) << c.key << " from " << c.before;
    }
}

TEST_F(KeyTest, Landmarks) {
    struct Case {
        const char* body;
        bool wholeGlobe;
        int key;
        // These are view angles, with latitude negative towards the north: London is at -51.5 and
        // the North Pole at -90.
        float lng, lat;
        const char* label;  // nullptr: the key does nothing
    };
    const Case cases[] = {
        {"Mars", true, GLUT_KEY_F1, 147.0f, 44.0f, "Mars 2 (USSR) 1971"},
        {"Mars", true, GLUT_KEY_F6, 326.45f, -19.33f, "Pathfinder (USA) 1997"},
        {"Mars", true, GLUT_KEY_F9, 350.55f, -40.9f, "The Face(Cydonia)"},
        {"Mars", true, GLUT_KEY_F10, 68.0f, 41.0f, "Hellas Impact Basin"},
        {"Mars", true, GLUT_KEY_F11, 123.5f, -90.0f, "North Pole"},
        {"Mars", true, GLUT_KEY_F12, 123.5f, 90.0f, "South Pole"},
        {"Mars", false, GLUT_KEY_F1, 0.0f, 0.0f, nullptr},
        {"Earth", true, GLUT_KEY_F1, 180.0f, -51.5f, "London"},
        {"Earth", true, GLUT_KEY_F10, 56.5f, -49.5f, "Vancouver"},
        {"Earth", true, GLUT_KEY_F12, 123.5f, 90.0f, "South Pole"},
        {"Venus", true, GLUT_KEY_F2, 0.62f, -64.67f, "Heighest Point"},
        {"Venus", true, GLUT_KEY_F3, 0.0f, 0.0f, nullptr},
        {"Venus", true, GLUT_KEY_F11, 123.5f, -90.0f, "North Pole"},
        {"Lunar", true, GLUT_KEY_F1, 0.0f, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        // GLUT numbers its function keys from 1, so the key code prints as the name on the key.
        SCOPED_TRACE(testing::Message() << c.body << " F" << c.key);
        viewer.bodyName = c.body;
        viewer.wholeGlobe = c.wholeGlobe;
        // The pole entries keep the current view longitude, so this unusual value must reappear in
        // their rows as flyLng.
        viewer.viewLng = 123.5f;
        // Clearing the flight fields lets the rows without a label prove that the key started
        // nothing, rather than finding a jump left by the row before.
        viewer.flyFrames = 0;
        viewer.flyLng = 0.0f;
        viewer.flyLat = 0.0f;
        viewer.flyName = nullptr;
        onSpecialKey(c.key, 0, 0);
        if (c.label == nullptr) {
            EXPECT_EQ(viewer.flyFrames, 0);
            EXPECT_EQ(viewer.flyName, nullptr);
            continue;
        }
        EXPECT_EQ(viewer.flyFrames, FLY_STEPS);
        EXPECT_EQ(viewer.flyLng, c.lng);
        EXPECT_EQ(viewer.flyLat, c.lat);
        EXPECT_STREQ(viewer.flyName, c.label);
    }
}

TEST_F(KeyTest, NormalFactorSequenceAndMessages) {
    struct Case {
        unsigned char key;
        float before;
        float after;
        const char* message;
        int positionBuilds;  // the builders print one "Vertices" heading each
    };
    // A factor other than 1 takes two position builds, one at that factor for the normals and one
    // at 1 for the drawn relief. Going from 2 back to 1 needs a single build that serves both, and
    // a press at either end of the range needs none.
    const Case cases[] = {
        {']', 1.0f, 2.0f, "Increasing Lighting Normals to X2.0\n", 2},
        {']', 32.0f, 64.0f, "Increasing Lighting Normals to X64.0\n", 2},
        {']', 64.0f, 64.0f, "", 0},
        {'[', 64.0f, 32.0f, "Decreasing Lighting Normals to X32\n", 2},
        {'[', 2.0f, 1.0f, "Decreasing Lighting Normals to X1\n", 1},
        {'[', 1.0f, 1.0f, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " from " << c.before);
        viewer.normalFactor = c.before;
        // Normals are computed from the positions, so the positions must be built first.
        buildVertexPositions(1.0f);
        buildNormals();
        const Position before = positions[cellIndex(3, 3)];
        // A planted normal that a rebuild overwrites; if it survives the key press, the normals
        // were not recomputed.
        cells[cellIndex(3, 3)].nx = 12345;

        const std::string out = pressCapturing(c.key);
        // Only the start is compared, because the builders print their own lines after the
        // message.
        EXPECT_EQ(out.substr(0, strlen(c.message)), c.message);
        int builds = 0;
        for (size_t at = out.find("Vertices"); at != std::string::npos;
             at = out.find("Vertices", at + 1))
            builds++;
        EXPECT_EQ(builds, c.positionBuilds);
        EXPECT_EQ(viewer.normalFactor, c.after);
        const bool rebuilt = c.before != c.after;
        EXPECT_EQ(cells[cellIndex(3, 3)].nx != 12345, rebuilt) << "normals rebuilt";
        // The drawn relief keeps factor 1 whatever the normals were computed on.
        EXPECT_EQ(positions[cellIndex(3, 3)].x, before.x);
        EXPECT_EQ(positions[cellIndex(3, 3)].y, before.y);
        EXPECT_EQ(positions[cellIndex(3, 3)].z, before.z);
    }
}

TEST_F(KeyTest, ExaggerationStepsRebuildTheReliefAndKeepColoursAndView) {
    struct Step {
        unsigned char key;
        int before;
        int after;
    };
    // Up from the launch value and back down to it; nothing past either end.
    const Step steps[] = {{'+', 2, 5}, {'=', 5, 10}, {'-', 10, 5},    {'-', 5, 2},
                          {'-', 2, 1}, {'-', 1, 1},  {'+', 100, 100}, {'+', 3, 5}};
    // Factor 0 removes the relief and gives the height from which the rise of the other factors is
    // measured.
    viewer.exaggeration = 0;
    viewer.verticalScale = computeVerticalScale();
    buildVertexPositions(1.0f);
    const Position flat = positions[cellIndex(3, 3)];
    viewer.exaggeration = 2;
    viewer.verticalScale = computeVerticalScale();
    applyNormalFactor();
    const Position start = positions[cellIndex(3, 3)];
    const int16_t startNormal = cells[cellIndex(3, 3)].nx;
    // Without a difference here, each expected rise below would be zero and the comparisons would
    // prove nothing.
    ASSERT_NE(start.z, flat.z);
    colours[cellIndex(4, 4)] = Colour{0, 0, 0, 255};  // a marker's mark
    viewer.zoom = -120.0f;

    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.key << " from " << step.before);
        viewer.exaggeration = step.before;
        // The factor is set directly, so the scale, positions and normals must be brought into
        // line with it before the key is pressed.
        viewer.verticalScale = verticalScaleFor(viewer.heightMax);
        applyNormalFactor();
        const Position before = positions[cellIndex(3, 3)];
        const std::string out = pressCapturing(step.key);
        EXPECT_EQ(viewer.exaggeration, step.after);
        if (step.after == step.before) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(positions[cellIndex(3, 3)].z, before.z);
            continue;
        }
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(out.rfind("Vertical Exaggeration X" + std::to_string(step.after) + "\n", 0), 0u)
            << out;
        // The start relief was built at factor 2 and the rise grows in proportion to the factor,
        // so factor 5 must give 2.5 times the start rise and factor 1 half of it.
        const float expected = (start.z - flat.z) * step.after / 2.0f;
        EXPECT_NEAR(positions[cellIndex(3, 3)].z - flat.z, expected, 1e-4f);
    }
    viewer.exaggeration = 5;
    pressCapturing('-');
    // Exact equality is intended: the same factor must give the same floats again, without
    // rounding error gathered over the steps in between.
    EXPECT_EQ(positions[cellIndex(3, 3)].z, start.z) << "back at the launch factor";
    EXPECT_EQ(cells[cellIndex(3, 3)].nx, startNormal) << "and its normals";
    EXPECT_EQ(colours[cellIndex(4, 4)].r, 0) << "the mark stays";
    EXPECT_EQ(colours[cellIndex(4, 4)].a, 255);
    EXPECT_EQ(viewer.zoom, -120.0f);
}

TEST_F(KeyTest, ResetPutsBackTheStartView) {
    struct Case {
        int drawMode;
        int builtStep;  // after R
    };
    // The resting mesh comes back in solid mode; mesh and point modes keep their coarse step.
    const Case cases[] = {{0, 1}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw mode " << c.drawMode);
        viewer.drawMode = c.drawMode;
        viewer.zoom = -120.0f;
        viewer.lodCountdown = 3;
        viewer.flyFrames = 1;
        snprintf(viewer.placeLabel, sizeof viewer.placeLabel, "Olympus Mons");
        rotationMatrix(30.0f, 0.0f, 1.0f, 0.0f, viewer.objectTrackball.matrix);
        rotationMatrix(50.0f, 1.0f, 0.0f, 0.0f, viewer.lightTrackball.matrix);
        viewer.objectTrackball.spin = 4.0f;
        viewer.lightTrackball.spin = 2.0f;
        // Exaggeration and colour scale are not part of the start view, so these values must
        // survive the reset.
        viewer.exaggeration = 10;
        viewer.colourScale = 5;
        buildStripIndices(3);

        onKey('r', 0, 0);
        float identity[16];
        // A zero angle gives the identity matrix. The comparisons below are by bytes, so even a
        // negative zero in a reset matrix would count as a difference.
        rotationMatrix(0.0f, 0.0f, 0.0f, 0.0f, identity);
        EXPECT_EQ(viewer.zoom, -200.0f);
        EXPECT_EQ(memcmp(viewer.objectTrackball.matrix, identity, sizeof identity), 0);
        EXPECT_EQ(memcmp(viewer.lightTrackball.matrix, identity, sizeof identity), 0);
        EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
        EXPECT_EQ(viewer.lightTrackball.spin, 0.0f);
        EXPECT_EQ(viewer.lodCountdown, -1);
        EXPECT_EQ(viewer.flyFrames, 0) << "a pending jump would turn the view away again";
        EXPECT_STREQ(viewer.placeLabel, "");
        EXPECT_EQ(viewer.builtStep, c.builtStep);
        EXPECT_EQ(viewer.exaggeration, 10);
        EXPECT_EQ(viewer.colourScale, 5);
    }
}

TEST_F(KeyTest, DirectionalLightOnlyWhileLit) {
    // With lighting off the key must change neither the flag nor the light's fourth component.
    // With lighting on the two move together, 1 with 0.8 and 0 with 0.0.
    viewer.lightingOn = false;
    onKey('D', 0, 0);
    EXPECT_EQ(viewer.directionalLight, 0);
    EXPECT_EQ(viewer.lightPosition[3], 0.0f);

    viewer.lightingOn = true;
    onKey('D', 0, 0);
    EXPECT_EQ(viewer.directionalLight, 1);
    EXPECT_EQ(viewer.lightPosition[3], 0.8f);
    EXPECT_EQ(viewer.lightPosition[2], 100.0f);
    onKey('d', 0, 0);
    EXPECT_EQ(viewer.directionalLight, 0);
    EXPECT_EQ(viewer.lightPosition[3], 0.0f);
}

TEST_F(KeyTest, TextureKeyOnlyForMars) {
    // The file is there from the start, so in the first half the body name is what keeps the
    // texture from showing.
    writeTexture();
    viewer.bodyName = "Earth";
    onKey('0', 0, 0);
    EXPECT_EQ(viewer.colourScale, 3);
    EXPECT_FALSE(showsTexture());

    viewer.bodyName = "Mars";
    onKey('0', 0, 0);
    // Scale 9 stands for the texture, one past the 0 to 8 that the digit keys 1 to 9 select.
    EXPECT_EQ(viewer.colourScale, 9);
    EXPECT_TRUE(showsTexture());
}

TEST_F(KeyTest, RecolouringKeepsTheTextureWhileItIsShown) {
    writeTexture();
    onKey('0', 0, 0);
    ASSERT_TRUE(showsTexture());
    const unsigned char keys[] = {'C', 'c', '<', '>'};
    for (unsigned char key : keys) {
        // Every byte becomes 9, so blue is no longer 200 and showsTexture can succeed only if the
        // key painted the texture again.
        memset(colours, 9, sizeof(Colour) * MAX_GRID * 8);
        onKey(key, 0, 0);
        EXPECT_EQ(viewer.colourScale, 9) << key;
        EXPECT_TRUE(showsTexture()) << key;
    }

    // A scale key goes back to the height colours.
    onKey('4', 0, 0);
    EXPECT_EQ(viewer.colourScale, 3);
    EXPECT_FALSE(showsTexture());
}

TEST_F(KeyTest, KeyListAndQuit) {
    EXPECT_EQ(pressCapturing('k').find("Drag with left mouse button  - Rotate Object\n"), 0u);
    const std::string transcript = dir + "out.txt";
    const unsigned char quitKeys[] = {27, 'q', 'Q'};
    for (unsigned char key : quitKeys) {
        // The key runs in a child process, which keeps the test program alive and its own stdout
        // untouched. A failed reopen aborts, so it can't pass as a normal exit.
        EXPECT_EXIT(
            {
                if (freopen(transcript.c_str(), "w", stdout) == nullptr) abort();
                fputs("pending", stdout);
                onKey(key, 0, 0);
            },
            testing::ExitedWithCode(0), "")
            << key;
        // The child left this text in the stdio buffer, so finding it in the file shows that
        // quitting flushed the output, and the exact match shows that the key printed nothing
        // itself.
        EXPECT_EQ(readFile(transcript), "pending") << key;
    }
}

}  // namespace
