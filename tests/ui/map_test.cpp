#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/geo.h"
#include "render/frame.h"
#include "tests/ui/scene_fixture.h"
#include "ui/hud.h"
#include "ui/map_aids.h"
#include "ui/pan.h"
#include "ui/readout.h"

namespace {

TEST(MapAidsTest, RoundScaleLengths) {
    // A fifth of a 640-pixel window, 128 pixels, at each scale.
    struct Case {
        double metresPerPixel;
        double metres;
        const char* label;
    };
    const Case cases[] = {
        {1.0, 100.0, "100m"},  // 128 m: 100 is nearer by ratio than 200
        {1.2, 200.0, "200m"},  // 153.6 m: past the ratio's middle, 141 m
        {3.0, 500.0, "500m"},  // 384 m
        {7.8125, 1000.0, "1km"},
        {15.0, 2000.0, "2km"},
        {30000.0, 5000000.0, "5000km"},  // a whole Mars: 3840 km
        {0.01, 1.0, "1m"},
        {0.001, 0.1, "0.1m"},
        {0.003, 0.5, "0.5m"},
        {0.0003, 0.05, "0.05m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metresPerPixel);
        const double metres = roundScaleLength(c.metresPerPixel, 128.0);
        EXPECT_DOUBLE_EQ(metres, c.metres);
        char text[32];
        formatGroundLength(metres, text, sizeof text);
        EXPECT_STREQ(text, c.label);
        // Never further than a factor of the ratio between round steps from a fifth.
        const double pixels = metres / c.metresPerPixel;
        EXPECT_GT(pixels, 128.0 / 1.6);
        EXPECT_LT(pixels, 128.0 * 1.6);
    }
    for (double nothing : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(roundScaleLength(nothing, 128.0), 0.0) << nothing;
}

// The aids on the HUD keep their lengths and directions in pixels whatever the window's shape,
// stay inside the window with their texts, and say what the view cannot show.
TEST(MapAidsTest, LayoutKeepsPixelsAndTexts) {
    struct Case {
        const char* what;
        MapAids aids;
        int width, height;
        const char* bar;    // the bar's label, nullptr for none
        const char* north;  // the arrow's text
        bool arrow;
    };
    const double half = std::sqrt(0.5);
    const Case cases[] = {
        {"square", {2000.0, 128.0, false, true, 0.0, 1.0, 0}, 640, 640, "2km", "N", true},
        {"wide, rolled", {500.0, 200.0, false, true, half, half, 0}, 1000, 400, "500m", "N", true},
        {"tall, a sphere seen whole",
         {1e6, 90.0, true, true, -1.0, 0.0, 0},
         300,
         900,
         "1000km at centre",
         "N",
         true},
        {"a long bar",
         {5e6, 400.0, true, true, 0.0, -1.0, 0},
         640,
         640,
         "5000km at centre",
         "N",
         true},
        {"on the north pole",
         {1e5, 120.0, true, false, 0.0, 0.0, 1},
         640,
         640,
         "100km at centre",
         "North pole",
         false},
        {"on the south pole, nothing to measure",
         {0.0, 0.0, false, false, 0.0, 0.0, -1},
         640,
         640,
         nullptr,
         "South pole",
         false},
        {"edge on, nothing to measure",
         {0.0, 0.0, false, false, 0.0, 0.0, 0},
         640,
         640,
         nullptr,
         nullptr,
         false},
    };
    // HUD units to window pixels, x right and y up.
    auto pixels = [](const float* p, const Case& c, double* x, double* y) {
        *x = p[0] / HUD_HALF_EXTENT * c.width / 2.0;
        *y = p[1] / HUD_HALF_EXTENT * c.height / 2.0;
    };
    const float labelWidth = 104.76f * BAR_LABEL_SCALE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapAidsLayout layout;
        layoutMapAids(c.aids, c.width, c.height, &layout);
        ASSERT_EQ(layout.bar, c.bar != nullptr);
        EXPECT_EQ(layout.panel, layout.bar || layout.northText);
        if (c.bar != nullptr) {
            EXPECT_STREQ(layout.barLabel.text, c.bar);
            const double drawn =
                (SCALE_BAR_RIGHT - layout.barLeft) / (2.0 * HUD_HALF_EXTENT) * c.width;
            EXPECT_NEAR(drawn, c.aids.scalePixels, 1e-3);
            EXPECT_LE(layout.barLabel.x + strlen(layout.barLabel.text) * labelWidth,
                      HUD_HALF_EXTENT);
        }
        ASSERT_EQ(layout.northText, c.north != nullptr);
        if (c.north != nullptr) {
            EXPECT_STREQ(layout.northLabel.text, c.north);
            EXPECT_LE(layout.northLabel.x + strlen(layout.northLabel.text) * labelWidth,
                      HUD_HALF_EXTENT);
            EXPECT_LE(layout.panelBox[0], layout.northLabel.x);
        }
        ASSERT_EQ(layout.arrow, c.arrow);
        if (layout.bar) {
            EXPECT_LE(layout.panelBox[0], layout.barLeft);
        }
        if (!c.arrow) continue;
        double tailX, tailY, tipX, tipY, leftX, leftY, rightX, rightY;
        pixels(layout.tail, c, &tailX, &tailY);
        pixels(layout.tip, c, &tipX, &tipY);
        pixels(layout.headLeft, c, &leftX, &leftY);
        pixels(layout.headRight, c, &rightX, &rightY);
        // The shaft points north in pixels, as long as on a square window of the same width.
        const double length = std::hypot(tipX - tailX, tipY - tailY);
        EXPECT_NEAR(length, NORTH_ARROW_LENGTH / (2.0 * HUD_HALF_EXTENT) * c.width, 1e-3);
        EXPECT_NEAR((tipX - tailX) / length, c.aids.northX, 1e-5);
        EXPECT_NEAR((tipY - tailY) / length, c.aids.northY, 1e-5);
        // The head is symmetric about the shaft in pixels, and the "N" lies beyond the tip.
        EXPECT_NEAR(std::hypot(leftX - tipX, leftY - tipY),
                    std::hypot(rightX - tipX, rightY - tipY), 1e-3);
        const float centre[2] = {layout.northLabel.x + labelWidth / 2.0f,
                                 layout.northLabel.y + 50.0f * BAR_LABEL_SCALE};
        double labelX, labelY;
        pixels(centre, c, &labelX, &labelY);
        EXPECT_GT((labelX - tipX) * c.aids.northX + (labelY - tipY) * c.aids.northY, 1.0);
    }
}

class MapTest : public SceneTest {
   protected:
    void SetUp() override {
        SceneTest::SetUp();
        viewer.bodyRadiusKm = 3397.0;
        viewer.resolution = 1;
        viewer.targetResolution = 3;
        viewer.lodCountdown = -1;
    }

    // The body rotation of a view jump to (lng, lat), then rolled about the line of sight.
    void setRolledView(float lng, float lat, float roll) {
        setView(lng, lat);
        float r[16];
        rotationMatrix(roll, 0.0f, 0.0f, 1.0f, r);
        multiplyMatrices(r, viewer.objectTrackball.matrix, viewer.objectTrackball.matrix);
    }

    // The drawn surface at a fractional grid position, bilinear between the drawn points.
    void surfaceAt(double col, double row, double p[3]) {
        const int c = static_cast<int>(std::floor(col));
        const int r = static_cast<int>(std::floor(row));
        const double fc = col - c;
        const double fr = row - r;
        const int c1 = (c + 1) % viewer.gridCols;
        const Vec3 a = positionAt(cellIndex(c, r));
        const Vec3 b = positionAt(cellIndex(c1, r));
        const Vec3 d = positionAt(cellIndex(c, r + 1));
        const Vec3 e = positionAt(cellIndex(c1, r + 1));
        const double w[4] = {(1 - fc) * (1 - fr), fc * (1 - fr), (1 - fc) * fr, fc * fr};
        p[0] = w[0] * a.x + w[1] * b.x + w[2] * d.x + w[3] * e.x;
        p[1] = w[0] * a.y + w[1] * b.y + w[2] * d.y + w[3] * e.y;
        p[2] = w[0] * a.z + w[1] * b.z + w[2] * d.z + w[3] * e.z;
    }

    // The body point under window pixel (x, y), as the pan grabs it.
    bool hitAt(int x, int y, double p[3]) {
        double o[3];
        double d[3];
        pixelRay(currentView(x, y), o, d);
        double col = 0.0;
        double row = 0.0;
        double depth = 0.0;
        if (!castTerrainRay(o, d, &col, &row, &depth)) return false;
        for (int k = 0; k < 3; k++)
            p[k] = o[k] + depth * d[k];
        return true;
    }

    // How far from the centre of pixel (x, y) the body point p is drawn.
    double pixelsOff(const double p[3], int x, int y) {
        double px = 0.0;
        double py = 0.0;
        EXPECT_TRUE(projectToWindow(currentView(0, 0), p, &px, &py));
        return std::hypot(px - (x + 0.5), py - (y + 0.5));
    }

    bool orthonormal() {
        const float* m = viewer.objectTrackball.matrix;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                double sum = 0.0;
                for (int k = 0; k < 3; k++)
                    sum += m[i * 4 + k] * m[j * 4 + k];
                if (std::fabs(sum - (i == j ? 1.0 : 0.0)) > 1e-5) return false;
            }
        }
        return true;
    }
};

// The arrow at known views, and everywhere the direction in which the grid's rows run north
// as the window draws them at its centre.
TEST_F(MapTest, NorthAtTheViewCentre) {
    struct Case {
        const char* what;
        int sphere;
        float lng, lat, roll;
        int width, height;
        bool arrow;
        double dx, dy;  // where known by heart
        int pole;
    };
    const double half = std::sqrt(0.5);
    const Case cases[] = {
        {"patch from above", 0, 0, 0, 0, 640, 640, true, 0, 1, 0},
        {"patch rolled a quarter turn", 0, 0, 0, 90, 640, 640, true, -1, 0, 0},
        {"patch rolled, wide window", 0, 0, 0, 45, 800, 500, true, -half, half, 0},
        {"patch tipped back", 0, 0, -60, 0, 640, 640, true, 0, 1, 0},
        {"patch seen edge on along north", 0, 0, -90, 0, 640, 640, false, 0, 0, 0},
        {"globe at the equator", 1, 0, 0, 0, 640, 640, true, 0, 1, 0},
        {"globe turned east and north", 1, 120, 30, 0, 640, 640, true, 0, 1, 0},
        {"globe rolled", 1, 200, -40, 30, 640, 640, true, -0.5, std::sqrt(0.75), 0},
        {"globe near the north pole", 1, 70, -84, 0, 640, 640, true, 0, 1, 0},
        {"globe on the north pole", 1, 70, -89.99f, 0, 640, 640, false, 0, 0, 1},
        {"globe on the south pole", 1, 300, 89.99f, 0, 640, 640, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sphere == 1) {
            setScene(72, 36, 1, -180, 180, 90, -90, true);
        } else {
            setScene(20, 20, 0, 5, 7, 46, 44, true);
        }
        viewer.trackballWidth = c.width;
        viewer.trackballHeight = c.height;
        applyWindowSize(c.width, c.height);
        setRolledView(c.lng, c.lat, c.roll);
        const ReadoutView view = currentView(c.width / 2, c.height / 2);
        double dx = 0.0;
        double dy = 0.0;
        int pole = 9;
        ASSERT_EQ(northAtCentre(view, c.sphere == 1, &dx, &dy, &pole), c.arrow);
        EXPECT_EQ(pole, c.pole);
        if (!c.arrow) continue;
        EXPECT_NEAR(dx, c.dx, 1e-4);
        EXPECT_NEAR(dy, c.dy, 1e-4);
        // Half a row north of the centre's point, on the drawn surface, is drawn that way.
        double o[3];
        double d[3];
        pixelRay(view, o, d);
        double col = 0.0;
        double row = 0.0;
        double depth = 0.0;
        ASSERT_TRUE(castTerrainRay(o, d, &col, &row, &depth));
        double here[3];
        double north[3];
        surfaceAt(col, row, here);
        surfaceAt(col, row - 0.5, north);
        double x0, y0, x1, y1;
        ASSERT_TRUE(projectToWindow(view, here, &x0, &y0));
        ASSERT_TRUE(projectToWindow(view, north, &x1, &y1));
        const double angle = std::atan2(y0 - y1, x1 - x0) - std::atan2(dy, dx);
        EXPECT_NEAR(std::remainder(angle, 2 * PI), 0.0, 2.0 * PI / 180.0);
    }
    applyWindowSize(WINDOW, WINDOW);
}

// The ground under the window's centre, measured across it, against the scene's geometry: a
// flat patch face on, and a smooth globe face on, where a ray at angle t from the line of
// sight meets the sphere asin(D sin t / R) - t from the point facing the eye.
TEST_F(MapTest, ScaleAtTheViewCentre) {
    setScene(20, 20, 0, 5, 7, 46, 44, true);
    flatten();
    float patchWidth = 0.0f;
    float patchHeight = 0.0f;
    patchExtent(&patchWidth, &patchHeight);
    double eastWestKm = 0.0;
    double northSouthKm = 0.0;
    datasetGroundKm(&eastWestKm, &northSouthKm);
    const double patchMetres = eastWestKm * 1000.0 / patchWidth * (2 * 0.245 * 200.0 / WINDOW);
    EXPECT_NEAR(centreMetresPerPixel(currentView(0, 0)) / patchMetres, 1.0, 2e-3);
    EXPECT_FALSE(rimInView(currentView(0, 0)));

    setScene(360, 181, 1, -180, 180, 90, -90);
    flatten();
    auto angleOf = [](int x) {
        const double t = std::atan((2.0 * (x + 0.5) / WINDOW - 1.0) * 0.245);
        return std::asin(200.0 * std::sin(t) / BODY_RADIUS) - t;
    };
    const int reach = WINDOW / 20;
    const double globeMetres =
        3397000.0 * (angleOf(320 + reach) - angleOf(320 - reach)) / (2 * reach);
    EXPECT_NEAR(centreMetresPerPixel(currentView(0, 0)) / globeMetres, 1.0, 5e-3);
    // Seen whole the rim is in view; close enough that the globe fills the window, it is not.
    EXPECT_TRUE(rimInView(currentView(0, 0)));
    viewer.zoom = -60.0f;
    EXPECT_FALSE(rimInView(currentView(0, 0)));

    // Nothing at the centre to measure: the patch slid out of the middle.
    setScene(20, 20, 0, 5, 7, 46, 44, true);
    viewer.panX = 80.0f;
    EXPECT_EQ(centreMetresPerPixel(currentView(0, 0)), 0.0);
    MapAids aids;
    takeMapAids(currentView(0, 0), &aids);
    EXPECT_EQ(aids.scaleMetres, 0.0);
}

// Zooming in shortens the ground a fifth of the window holds: the bar's round length follows,
// it stays near a fifth of the window, and it holds only at the centre while the rim shows.
TEST_F(MapTest, TheBarFollowsTheZoom) {
    // Without relief the ground at the centre lies 255, 75, 15 and 3 units from the eye: far
    // enough apart that no two round to the same length.
    setScene(72, 37, 1, -180, 180, 90, -90);
    flatten();
    std::vector<double> lengths;
    for (float zoom : {-300.0f, -120.0f, -60.0f, -48.0f}) {
        SCOPED_TRACE(zoom);
        viewer.zoom = zoom;
        MapAids aids;
        takeMapAids(currentView(0, 0), &aids);
        ASSERT_GT(aids.scaleMetres, 0.0);
        EXPECT_GT(aids.scalePixels, WINDOW * SCALE_BAR_SHARE / 1.6);
        EXPECT_LT(aids.scalePixels, WINDOW * SCALE_BAR_SHARE * 1.6);
        EXPECT_EQ(aids.atCentre, zoom < -200.0f);
        EXPECT_TRUE(aids.north);
        lengths.push_back(aids.scaleMetres);
    }
    for (size_t i = 1; i < lengths.size(); i++)
        EXPECT_LT(lengths[i], lengths[i - 1]) << i;
}

// Dragging a sphere: the point grabbed at the press is drawn under the pointer after every
// motion, and the terrain read there is the terrain grabbed.
TEST_F(MapTest, TheGrabbedPointFollowsThePointerOverASphere) {
    struct Case {
        const char* what;
        int cols, rows, west, east, north, south;
        float lng, lat, zoom;
        std::vector<std::vector<int>> path;
    };
    const Case cases[] = {
        {"whole globe",
         72,
         37,
         -180,
         180,
         90,
         -90,
         30,
         -20,
         -200,
         {{300, 310}, {310, 300}, {360, 280}, {420, 250}, {250, 400}, {320, 320}}},
        {"over a pole",
         72,
         37,
         -180,
         180,
         90,
         -90,
         0,
         -70,
         -200,
         {{320, 260}, {320, 300}, {320, 380}, {330, 420}}},
        {"close in",
         72,
         37,
         -180,
         180,
         90,
         -90,
         100,
         10,
         -70,
         {{100, 500}, {200, 420}, {400, 300}, {600, 100}}},
        {"part of a sphere",
         30,
         24,
         -40,
         80,
         60,
         -30,
         20,
         -15,
         -200,
         {{320, 320}, {280, 330}, {240, 350}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScene(c.cols, c.rows, 1, c.west, c.east, c.north, c.south);
        viewer.zoom = c.zoom;
        setView(c.lng, c.lat);
        PointerReading grabbed;
        readPointer(c.path[0][0], c.path[0][1], &grabbed);
        ASSERT_TRUE(grabbed.onBody);
        beginPan(c.path[0][0], c.path[0][1]);
        EXPECT_EQ(viewer.builtStep, 3) << "a drag runs on the coarse mesh";
        viewer.builtStep = 0;
        buildStripIndices(1);
        for (const auto& at : c.path) {
            SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
            movePan(at[0], at[1]);
            EXPECT_LT(pixelsOff(viewer.panDrag.grab, at[0], at[1]), 0.02);
            EXPECT_TRUE(orthonormal());
            PointerReading now;
            readPointer(at[0], at[1], &now);
            ASSERT_TRUE(now.onBody);
            EXPECT_NEAR(now.longitude, grabbed.longitude, 1e-3);
            EXPECT_NEAR(now.latitude, grabbed.latitude, 1e-3);
        }
        EXPECT_EQ(viewer.panX, 0.0f);
        EXPECT_EQ(viewer.panY, 0.0f);
        endPan();
        EXPECT_FALSE(viewer.panDrag.dragging);
        EXPECT_EQ(viewer.builtStep, 1) << "at rest the resting mesh";
    }
}

// A pointer that leaves the sphere drags the rim along: the grabbed point stays on the rim on
// the pointer's side, and the rotation stays a rotation.
TEST_F(MapTest, BeyondTheRimTheRimFollows) {
    setScene(72, 37, 1, -180, 180, 90, -90);
    beginPan(320, 320);
    for (const auto& at : std::vector<std::vector<int>>{{636, 320}, {639, 0}, {0, 639}}) {
        SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
        movePan(at[0], at[1]);
        EXPECT_TRUE(orthonormal());
        double x = 0.0;
        double y = 0.0;
        ASSERT_TRUE(projectToWindow(currentView(0, 0), viewer.panDrag.grab, &x, &y));
        // On the line from the disc's centre towards the pointer, short of it.
        const double ax = at[0] + 0.5 - 320.0;
        const double ay = at[1] + 0.5 - 320.0;
        const double bx = x - 320.0;
        const double by = y - 320.0;
        EXPECT_NEAR(std::atan2(by, bx), std::atan2(ay, ax), 0.01);
        EXPECT_LT(std::hypot(bx, by), std::hypot(ax, ay));
        // On the eye's side of the rim, where the eye's rays only graze the sphere.
        const float* m = viewer.objectTrackball.matrix;
        const double* g = viewer.panDrag.grab;
        const double eyeZ = m[2] * g[0] + m[6] * g[1] + m[10] * g[2];
        EXPECT_GE(eyeZ, BODY_RADIUS * BODY_RADIUS / 200.0 - 1e-3);
    }
    endPan();
}

// A patch slides without turning: the grabbed point is drawn under the pointer, the terrain
// read there is the terrain grabbed, and the view angles stay.
TEST_F(MapTest, APatchSlidesUnderThePointer) {
    for (float lat : {0.0f, -40.0f}) {
        SCOPED_TRACE(lat);
        setScene(20, 20, 0, 5, 7, 46, 44, true);
        viewer.panX = 0.0f;
        viewer.panY = 0.0f;
        setView(20.0f, lat);
        float before[16];
        memcpy(before, viewer.objectTrackball.matrix, sizeof before);
        PointerReading grabbed;
        readPointer(330, 300, &grabbed);
        ASSERT_TRUE(grabbed.onBody);
        beginPan(330, 300);
        for (const auto& at : std::vector<std::vector<int>>{{360, 300}, {420, 380}, {100, 50}}) {
            SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
            movePan(at[0], at[1]);
            EXPECT_LT(pixelsOff(viewer.panDrag.grab, at[0], at[1]), 0.02);
            PointerReading now;
            readPointer(at[0], at[1], &now);
            ASSERT_TRUE(now.onBody);
            EXPECT_NEAR(now.longitude, grabbed.longitude, 1e-4);
            EXPECT_NEAR(now.latitude, grabbed.latitude, 1e-4);
        }
        endPan();
        EXPECT_EQ(memcmp(before, viewer.objectTrackball.matrix, sizeof before), 0);
        EXPECT_NE(viewer.panX, 0.0f);
    }
    // Off the patch the press grabs the depth of its centre.
    setScene(20, 20, 0, 5, 7, 46, 44, true);
    viewer.panX = 0.0f;
    viewer.panY = 0.0f;
    beginPan(2, 2);
    movePan(66, 2);
    endPan();
    EXPECT_NEAR(viewer.panX, 64 * 2 * 0.245 * 200.0 / WINDOW, 1e-3);
    EXPECT_NEAR(viewer.panY, 0.0f, 1e-5);
}

// Shift and an arrow: the view looks a tenth of the window further that way, so the point at
// the centre is drawn a tenth of the window the other way; the mesh stays coarse a few frames.
TEST_F(MapTest, ArrowStepsPanATenthOfTheWindow) {
    struct Case {
        int sphere, dx, dy;
    };
    const Case cases[] = {{0, 1, 0}, {0, 0, -1}, {1, -1, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sphere << " " << c.dx << "," << c.dy);
        if (c.sphere == 1) {
            setScene(72, 37, 1, -180, 180, 90, -90);
        } else {
            setScene(20, 20, 0, 5, 7, 46, 44, true);
        }
        viewer.panX = 0.0f;
        viewer.panY = 0.0f;
        setView(10.0f, -20.0f);
        viewer.lodCountdown = -1;
        double centre[3];
        ASSERT_TRUE(hitAt(320, 320, centre));
        panStep(c.dx, c.dy);
        EXPECT_LT(pixelsOff(centre, 320 - c.dx * 64, 320 - c.dy * 64), 0.02);
        EXPECT_EQ(viewer.lodCountdown, LOD_FRAMES);
        EXPECT_FALSE(viewer.panDrag.dragging);
        EXPECT_EQ(c.sphere == 1, viewer.panX == 0.0f && viewer.panY == 0.0f);
    }
}

}  // namespace
