#include "ui/view_region.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/description.h"
#include "mesh/geo.h"
#include "mesh/vertices.h"
#include "render/frame.h"
#include "render/trackball.h"
#include "tests/ui/ui_fixture.h"

namespace {

// Each case: the grid, the window and the view. With centres the bounds are exact ones, as
// an import's: points at the cells' centres, a patch in the ground's proportions.
struct Scene {
    const char* what;
    int cols, rows, sphere;
    double west, east, north, south;
    int width, height;           // window pixels
    float lng, lat, roll, zoom;  // the view: turned to face lng, lat, then rolled
    bool centres;
};

class ViewRegionTest : public UiTest {
   protected:
    void show(const Scene& s) {
        viewer.gridCols = s.cols;
        viewer.gridRows = s.rows;
        viewer.sphereFlag = s.sphere;
        if (s.centres) {
            setCellArea(s.west, s.east, s.north, s.south);
        } else {
            setArea(static_cast<int>(s.west), static_cast<int>(s.east), static_cast<int>(s.north),
                    static_cast<int>(s.south));
        }
        viewer.wholeGlobe = s.sphere == 1 && s.east - s.west == 360 && s.north - s.south == 180;
        // Flat ground: the positions lie on the sphere or the plane the region is worked out on.
        viewer.heightMax = 0.0f;
        viewer.verticalScale = 0.0f;
        for (int c = 0; c < s.cols; c++)
            for (int r = 0; r < s.rows; r++)
                cells[cellIndex(c, r)].height = 0;
        buildVertexPositions(1.0f);
        fflush(stdout);
        applyWindowSize(s.width, s.height);
        viewer.zoom = s.zoom;
        float ry[16], rx[16], rz[16], m[16];
        rotationMatrix(-s.lng, 0.0f, 1.0f, 0.0f, ry);
        rotationMatrix(-s.lat, 1.0f, 0.0f, 0.0f, rx);
        rotationMatrix(s.roll, 0.0f, 0.0f, 1.0f, rz);
        multiplyMatrices(rx, ry, m);
        multiplyMatrices(rz, m, viewer.objectTrackball.matrix);
    }

    // Every point of the drawn grid inside the window and facing the eye, projected as OpenGL
    // does: the grid's points and, so that no thin corner of the view slips between them, a
    // few more across each of its quads; their bounds, longitudes unwrapped around centre.
    bool bruteForce(double centre, double* west, double* east, double* north, double* south) {
        const float* m = viewer.objectTrackball.matrix;
        constexpr int STEPS = 4;
        bool any = false;
        for (int c = 0; c + 1 < viewer.gridCols; c++) {
            for (int r = 0; r + 1 < viewer.gridRows; r++) {
                const Position& p00 = positions[cellIndex(c, r)];
                const Position& p10 = positions[cellIndex(c + 1, r)];
                const Position& p01 = positions[cellIndex(c, r + 1)];
                const Position& p11 = positions[cellIndex(c + 1, r + 1)];
                for (int i = 0; i <= STEPS; i++) {
                    for (int j = 0; j <= STEPS; j++) {
                        const double a = static_cast<double>(i) / STEPS;
                        const double b = static_cast<double>(j) / STEPS;
                        const double w[4] = {(1 - a) * (1 - b), a * (1 - b), (1 - a) * b, a * b};
                        const double x = w[0] * p00.x + w[1] * p10.x + w[2] * p01.x + w[3] * p11.x;
                        const double y = w[0] * p00.y + w[1] * p10.y + w[2] * p01.y + w[3] * p11.y;
                        const double z = w[0] * p00.z + w[1] * p10.z + w[2] * p01.z + w[3] * p11.z;
                        const double ex = m[0] * x + m[4] * y + m[8] * z;
                        const double ey = m[1] * x + m[5] * y + m[9] * z;
                        const double ez = m[2] * x + m[6] * y + m[10] * z + viewer.zoom;
                        const double depth = -ez;
                        if (depth < 1.0 || depth > 400.0) continue;
                        if (std::fabs(ex / (depth * viewer.frustumHalfWidth)) > 1.0 ||
                            std::fabs(ey / (depth * viewer.frustumHalfHeight)) > 1.0) {
                            continue;
                        }
                        // On the sphere, facing the eye: the eye lies above the tangent plane.
                        if (viewer.sphereFlag == 1 &&
                            -(ex * ex + ey * ey + ez * (ez - viewer.zoom)) <= 0.0) {
                            continue;
                        }
                        const double lng =
                            centre + std::remainder(gridLongitude(c + a) - centre, 360.0);
                        const double lat = gridLatitude(r + b);
                        if (!any) {
                            *west = *east = lng;
                            *north = *south = lat;
                            any = true;
                        }
                        *west = std::min(*west, lng);
                        *east = std::max(*east, lng);
                        *north = std::max(*north, lat);
                        *south = std::min(*south, lat);
                    }
                }
            }
        }
        return any;
    }
};

TEST_F(ViewRegionTest, TheBoundsHoldEveryGridPointInViewAndNoMoreThanACellBesides) {
    const Scene scenes[] = {
        {"patch, start view", 120, 100, 0, 10, 12, 5, 3, 640, 640, 0, 0, 0, -200, false},
        {"patch, zoomed in", 120, 100, 0, 10, 12, 5, 3, 640, 640, 0, 0, 0, -100, false},
        {"patch, zoomed in off centre in a wide window", 120, 100, 0, 10, 12, 5, 3, 800, 500, 25,
         -10, 0, -90, false},
        {"patch, tilted and rolled", 140, 90, 0, -3, 3, 2, -2, 640, 480, 10, 40, 30, -120, false},
        {"patch seen past its edge", 120, 100, 0, 10, 12, 5, 3, 640, 640, 60, 20, 0, -150, false},
        {"globe, start view", 180, 91, 1, -180, 180, 90, -90, 640, 640, 0, 0, 0, -200, false},
        {"globe, close to the equator", 180, 91, 1, -180, 180, 90, -90, 640, 640, 70, 10, 0, -80,
         false},
        {"globe, across its seam", 180, 91, 1, -180, 180, 90, -90, 640, 640, 178, -20, 25, -75,
         false},
        {"globe, a pole in view", 180, 91, 1, -180, 180, 90, -90, 640, 640, 30, -80, 0, -90, false},
        {"globe from 0 to 360 in a tall window", 180, 91, 1, 0, 360, 90, -90, 400, 700, 300, 35, 0,
         -70, false},
        {"partial sphere", 120, 100, 1, 20, 80, 60, 10, 640, 640, 30, -30, 0, -120, false},
        {"patch of cells, north of the tropics, zoomed in", 300, 200, 0, -84.41, -84.08, 36.73,
         36.45, 640, 640, 15, 10, 0, -90, true},
        {"patch of cells, a wide window, turned", 160, 200, 0, 10.0, 10.8, 60.5, 59.5, 900, 500,
         -20, 30, 40, -110, true},
        {"globe of cells, a pole in view", 180, 90, 1, -180, 180, 90, -90, 640, 640, 100, 75, 0,
         -85, true},
        {"partial sphere of cells", 120, 100, 1, 20.5, 80.5, 60.25, 10.25, 640, 640, 40, -20, 10,
         -100, true},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.what);
        show(s);
        ViewRegion region;
        regionInView(&region);
        ASSERT_TRUE(region.any);
        double west = 0, east = 0, north = 0, south = 0;
        ASSERT_TRUE(bruteForce(0.5 * (region.west + region.east), &west, &east, &north, &south));
        const double cellWidth = std::fabs(viewer.exactEast - viewer.exactWest) / s.cols;
        const double cellHeight = std::fabs(viewer.exactNorth - viewer.exactSouth) / s.rows;
        // The bounds reach past the outermost drawn point in view by no more than a cell (a
        // half at the grid's edge, where points stand at the cells' centres, and a quarter
        // between the samples), and never fall short of them, but for the body rotation's
        // single precision and the chords of the sphere's quads.
        const double slackX = 0.02 * cellWidth;
        const double slackY = 0.02 * cellHeight;
        EXPECT_LE(region.west, west + slackX);
        EXPECT_GE(region.west, west - cellWidth - slackX);
        EXPECT_GE(region.east, east - slackX);
        EXPECT_LE(region.east, east + cellWidth + slackX);
        EXPECT_GE(region.north, north - slackY);
        EXPECT_LE(region.north, north + cellHeight + slackY);
        EXPECT_LE(region.south, south + slackY);
        EXPECT_GE(region.south, south - cellHeight - slackY);
        // A patch's start view shows all but its rim; a globe's shows a hemisphere.
        EXPECT_EQ(region.wholeGrid, std::string(s.what) == "patch, start view");
    }
}

TEST_F(ViewRegionTest, NothingInViewIsNoRegion) {
    const Scene scenes[] = {
        {"partial sphere on the far side", 60, 50, 1, 20, 80, 60, 10, 640, 640, 230, 0, 0, -100,
         false},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.what);
        show(s);
        ViewRegion region;
        regionInView(&region);
        EXPECT_FALSE(region.any);
        double w, e, n, so;
        EXPECT_FALSE(bruteForce(0.0, &w, &e, &n, &so));
    }
}

}  // namespace
