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

// Each case: the grid, the window, the view, and the bounds the window should show.
struct Scene {
    const char* what;
    int cols, rows, sphere;
    int west, east, north, south;
    int width, height;           // window pixels
    float lng, lat, roll, zoom;  // the view: turned to face lng, lat, then rolled
};

class ViewRegionTest : public UiTest {
   protected:
    void show(const Scene& s) {
        viewer.gridCols = s.cols;
        viewer.gridRows = s.rows;
        viewer.sphereFlag = s.sphere;
        setArea(s.west, s.east, s.north, s.south);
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

    // Every grid point drawn inside the window and facing the eye, projected as OpenGL
    // does; their bounds, longitudes unwrapped around centre.
    bool bruteForce(double centre, double* west, double* east, double* north, double* south) {
        const float* m = viewer.objectTrackball.matrix;
        bool any = false;
        for (int c = 0; c < viewer.gridCols; c++) {
            for (int r = 0; r < viewer.gridRows; r++) {
                const Position& p = positions[cellIndex(c, r)];
                const double ex = m[0] * p.x + m[4] * p.y + m[8] * p.z;
                const double ey = m[1] * p.x + m[5] * p.y + m[9] * p.z;
                const double ez = m[2] * p.x + m[6] * p.y + m[10] * p.z + viewer.zoom;
                const double depth = -ez;
                if (depth < 1.0 || depth > 400.0) continue;
                if (std::fabs(ex / (depth * viewer.frustumHalfWidth)) > 1.0 ||
                    std::fabs(ey / (depth * viewer.frustumHalfHeight)) > 1.0) {
                    continue;
                }
                if (viewer.sphereFlag == 1) {
                    // Facing the eye: the eye lies above the point's tangent plane.
                    const double toEye[3] = {-ex, -ey, -ez};
                    const double normal[3] = {ex, ey, ez - viewer.zoom};
                    if (toEye[0] * normal[0] + toEye[1] * normal[1] + toEye[2] * normal[2] <= 0.0)
                        continue;
                }
                const double lng = centre + std::remainder(gridLongitude(c) - centre, 360.0);
                const double lat = gridLatitude(r);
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
        return any;
    }
};

TEST_F(ViewRegionTest, TheBoundsHoldEveryGridPointInViewAndNoMoreThanACellBesides) {
    const Scene scenes[] = {
        {"patch, start view", 120, 100, 0, 10, 12, 5, 3, 640, 640, 0, 0, 0, -200},
        {"patch, zoomed in", 120, 100, 0, 10, 12, 5, 3, 640, 640, 0, 0, 0, -100},
        {"patch, zoomed in off centre in a wide window", 120, 100, 0, 10, 12, 5, 3, 800, 500, 25,
         -10, 0, -90},
        {"patch, tilted and rolled", 140, 90, 0, -3, 3, 2, -2, 640, 480, 10, 40, 30, -120},
        {"patch seen past its edge", 120, 100, 0, 10, 12, 5, 3, 640, 640, 60, 20, 0, -150},
        {"globe, start view", 180, 91, 1, -180, 180, 90, -90, 640, 640, 0, 0, 0, -200},
        {"globe, close to the equator", 180, 91, 1, -180, 180, 90, -90, 640, 640, 70, 10, 0, -80},
        {"globe, across its seam", 180, 91, 1, -180, 180, 90, -90, 640, 640, 178, -20, 25, -75},
        {"globe, a pole in view", 180, 91, 1, -180, 180, 90, -90, 640, 640, 30, -80, 0, -90},
        {"globe from 0 to 360 in a tall window", 180, 91, 1, 0, 360, 90, -90, 400, 700, 300, 35, 0,
         -70},
        {"partial sphere", 120, 100, 1, 20, 80, 60, 10, 640, 640, 30, -30, 0, -120},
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
        // The grid's points lie a cell apart: the bounds reach past the outermost in view by
        // no more than a cell, and never fall short of them (but for the body rotation's
        // single precision).
        const double slackX = 1e-3 * cellWidth;
        const double slackY = 1e-3 * cellHeight;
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
        {"partial sphere on the far side", 60, 50, 1, 20, 80, 60, 10, 640, 640, 230, 0, 0, -100},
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
