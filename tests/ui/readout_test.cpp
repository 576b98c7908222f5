#include "ui/readout.h"

#include <cmath>
#include <cstdio>

#include "data/description.h"
#include "data/launch.h"
#include "mesh/geo.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "tests/support/vec3.h"
#include "tests/ui/scene_fixture.h"
#include "ui/markers.h"

namespace {

Vec3 vertex(int col, int row) {
    return positionAt(cellIndex(col, row));
}

class ReadoutTest : public SceneTest {
   protected:
    // The body point drawn a quarter cell from grid point (col, row) towards (col + dc,
    // row + dr), on the quad they share.
    Vec3 inside(int col, int row, int dc, int dr) {
        const Vec3 a = vertex(col, row);
        const Vec3 b = vertex(col + dc, row + dr);
        return {a.x + 0.25 * (b.x - a.x), a.y + 0.25 * (b.y - a.y), a.z + 0.25 * (b.z - a.z)};
    }

    // What the exhaustive search found under a pixel.
    struct Seen {
        int quadCol, quadRow;  // the quad's first corner; row -1 or gridRows - 1 on a cap
        double col, row;       // the hit's grid position, blended from the corners'
        Vec3 point;
    };

    // Independent of the march: the nearest triangle the ray meets from its seen side, over
    // every quad of the mesh the strips draw (the seam quads included on a whole globe) split
    // along either diagonal, as a rasteriser may draw it, and every triangle of the caps.
    bool bruteForce(int x, int y, Seen* seen) {
        double o[3];
        double d[3];
        pixelRay(currentView(x, y), o, d);
        const Vec3 origin{o[0], o[1], o[2]};
        const Vec3 ray{d[0], d[1], d[2]};
        const int cols = viewer.gridCols;
        // A patch's strips stop a column short of its last quad.
        const int lastCol = viewer.wholeGlobe ? cols : cols - 2;
        double best = 1e30;
        auto test = [&](const int corner[3][2], int quadCol, int quadRow, bool unwrap) {
            Vec3 t[3];
            for (int k = 0; k < 3; k++)
                t[k] = vertex(corner[k][0], corner[k][1]);
            const Vec3 e1 = minus(t[1], t[0]);
            const Vec3 e2 = minus(t[2], t[0]);
            Vec3 normal = cross(e1, e2);
            // Outward: away from the body's centre, or up out of the patch.
            const Vec3 up = viewer.sphereFlag == 1 ? t[0] : Vec3{0, 0, 1};
            if (dot(normal, up) < 0) normal = {-normal.x, -normal.y, -normal.z};
            if (dot(normal, ray) >= 0) return;
            const Vec3 pv = cross(ray, e2);
            const double det = dot(e1, pv);
            if (std::fabs(det) < 1e-15) return;
            const Vec3 tv = minus(origin, t[0]);
            const double u = dot(tv, pv) / det;
            if (u < 0 || u > 1) return;
            const Vec3 qv = cross(tv, e1);
            const double v = dot(ray, qv) / det;
            if (v < 0 || u + v > 1) return;
            const double at = dot(e2, qv) / det;
            if (at < 1.0 || at >= best) return;
            best = at;
            seen->quadCol = quadCol;
            seen->quadRow = quadRow;
            double c[3];
            for (int k = 0; k < 3; k++)
                c[k] = unwrap && corner[k][0] == 0 && quadCol == cols - 1 ? cols : corner[k][0];
            seen->col = c[0] + u * (c[1] - c[0]) + v * (c[2] - c[0]);
            seen->row = corner[0][1] + u * (corner[1][1] - corner[0][1]) +
                        v * (corner[2][1] - corner[0][1]);
            seen->point = {o[0] + at * d[0], o[1] + at * d[1], o[2] + at * d[2]};
        };
        for (int c = 0; c < lastCol; c++) {
            const int c1 = (c + 1) % cols;
            for (int r = 0; r + 1 < viewer.gridRows; r++) {
                const int corners[4][3][2] = {{{c, r}, {c1, r}, {c1, r + 1}},
                                              {{c, r}, {c1, r + 1}, {c, r + 1}},
                                              {{c, r}, {c1, r}, {c, r + 1}},
                                              {{c1, r}, {c1, r + 1}, {c, r + 1}}};
                for (const auto& t : corners)
                    test(t, c, r, true);
            }
        }
        for (int cap = 0; cap < (poleCapLength > 0 ? 2 : 0); cap++) {
            const int row = cap == 0 ? 0 : viewer.gridRows - 1;
            for (int c = 1; c + 1 < cols; c++) {
                const int corner[3][2] = {{0, row}, {c, row}, {c + 1, row}};
                test(corner, 0, cap == 0 ? -1 : row, false);
            }
        }
        return best < 1e30;
    }

    // The grid point nearest to what the search saw: on a cap the one of its ring at the
    // hit's own angle round the pole.
    void nearestSeen(const Seen& seen, int* col, int* row) {
        const int cols = viewer.gridCols;
        if (seen.quadRow == -1 || seen.quadRow == viewer.gridRows - 1) {
            const double degrees = std::atan2(seen.point.x, seen.point.z) * 180.0 / PI;
            *col = static_cast<int>(
                       std::lround((degrees < 0 ? degrees + 360 : degrees) / (360.0 / cols))) %
                   cols;
            *row = seen.quadRow == -1 ? 0 : seen.quadRow;
            return;
        }
        *col = static_cast<int>(std::lround(seen.col)) % cols;
        *row = static_cast<int>(std::lround(seen.row));
    }

    // Columns apart, the short way round on a whole globe.
    int columnGap(int a, int b) {
        const int gap = std::abs(a - b);
        return viewer.wholeGlobe ? std::min(gap, viewer.gridCols - gap) : gap;
    }
};

TEST_F(ReadoutTest, KnownPointsUnderThePointer) {
    struct Case {
        const char* what;
        int sphere;
        float viewLng, viewLat, zoom;
        int col, row, dc, dr;  // the point drawn a quarter cell from (col, row) toward dc, dr
    };
    const Case cases[] = {
        {"globe centre, first column at the equator", 1, 0, 0, -200, 0, 18, 1, 1},
        {"globe turned east and north", 1, 90, -30, -200, 18, 12, 1, -1},
        {"globe near the limb", 1, 0, 0, -200, 15, 18, -1, 1},
        {"globe near the limb, other side", 1, 0, 0, -200, 57, 18, 1, 1},
        {"globe seam", 1, 358, 20, -200, 71, 22, 1, 1},
        {"patch centre", 0, 0, 0, -200, 10, 10, 1, 1},
        {"patch north-west corner", 0, 0, 0, -250, 0, 0, 1, 1},
        // The strips stop a column short of a patch's last one.
        {"patch south-east corner", 0, 0, 0, -250, 18, 19, -1, -1},
        {"patch corner seen obliquely", 0, 30, -40, -250, 18, 0, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sphere == 1) {
            setScene(72, 37, 1, -180, 180, 90, -90);
        } else {
            setScene(20, 20, 0, 5, 7, 46, 44);
        }
        viewer.zoom = c.zoom;
        setView(c.viewLng, c.viewLat);
        const int dc = (c.col + c.dc + viewer.gridCols) % viewer.gridCols - c.col;
        int x = 0;
        int y = 0;
        ASSERT_TRUE(project(inside(c.col, c.row, dc, c.dr), &x, &y));
        PointerReading reading;
        readPointer(x, y, &reading);
        ASSERT_TRUE(reading.onBody);
        EXPECT_LE(columnGap(reading.nearestCol, c.col), 1);
        EXPECT_LE(std::abs(reading.nearestRow - c.row), 1);
        EXPECT_DOUBLE_EQ(reading.longitude, gridLongitude(reading.col));
        EXPECT_DOUBLE_EQ(reading.latitude, gridLatitude(reading.row));
        EXPECT_EQ(reading.height, sourceHeights[cellIndex(reading.nearestCol, reading.nearestRow)]);
        EXPECT_FALSE(reading.noData);
    }
}

TEST_F(ReadoutTest, OffTheBodyAndNoData) {
    setScene(72, 37, 1, -180, 180, 90, -90);
    PointerReading reading;
    // Corners and an edge point of the window look past the globe.
    for (int xy : {0, WINDOW - 1}) {
        readPointer(xy, xy, &reading);
        EXPECT_FALSE(reading.onBody);
    }
    readPointer(WINDOW - 3, WINDOW / 2, &reading);
    EXPECT_FALSE(reading.onBody);
    // Before the window has a size nothing is under the pointer.
    viewer.trackballWidth = 0;
    readPointer(WINDOW / 2, WINDOW / 2, &reading);
    EXPECT_FALSE(reading.onBody);
    viewer.trackballWidth = WINDOW;
    // A body in front of the near plane is not drawn.
    viewer.zoom = 20.0f;
    readPointer(WINDOW / 2, WINDOW / 2, &reading);
    EXPECT_FALSE(reading.onBody);

    viewer.zoom = -200.0f;
    readPointer(WINDOW / 2, WINDOW / 2, &reading);
    ASSERT_TRUE(reading.onBody);
    noDataCells[cellIndex(reading.nearestCol, reading.nearestRow)] = 1;
    readPointer(WINDOW / 2, WINDOW / 2, &reading);
    EXPECT_TRUE(reading.onBody);
    EXPECT_TRUE(reading.noData);

    // Beyond a patch's edge there is nothing, however near the ground it passes.
    setScene(20, 20, 0, 5, 7, 46, 44);
    viewer.zoom = -250.0f;
    int x = 0;
    int y = 0;
    const Vec3 a = vertex(0, 0);
    ASSERT_TRUE(project({a.x - 1.0, a.y + 1.0, a.z}, &x, &y));
    readPointer(x, y, &reading);
    EXPECT_FALSE(reading.onBody);
}

// Every 8th pixel of the window: hit and miss agree with the brute-force search of the drawn
// triangles, and a hit names a point within one cell of the triangle's quad.
TEST_F(ReadoutTest, AgreesWithEveryDrawnTriangle) {
    struct Case {
        const char* what;
        int cols, rows, sphere, west, east, north, south;
        float viewLng, viewLat, zoom;
        bool centres, sea;
    };
    const Case cases[] = {
        {"whole globe", 48, 25, 1, -180, 180, 90, -90, 35, -20, -200, false, false},
        {"whole globe from the pole", 48, 25, 1, -180, 180, 90, -90, 0, -80, -200, false, false},
        {"part of a sphere", 30, 24, 1, -40, 80, 60, -30, 40, -10, -200, false, false},
        {"patch, oblique", 24, 16, 0, 0, 3, 2, 0, 20, -50, -220, false, false},
        {"globe of cell centres from the pole", 48, 24, 1, -180, 180, 90, -90, 0, -80, -200, true,
         false},
        {"globe of cell centres, south pole", 48, 24, 1, -180, 180, 90, -90, 200, 70, -200, true,
         false},
        {"patch of cell centres, oblique", 24, 16, 0, 0, 3, 2, 0, 20, -50, -220, true, false},
        // Seen obliquely, a ray reaches the sea floor only beyond the relief of the heights.
        {"patch with a sea floor", 24, 16, 0, 0, 3, 2, 0, 20, -50, -220, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScene(c.cols, c.rows, c.sphere, c.west, c.east, c.north, c.south, c.centres, c.sea);
        viewer.zoom = c.zoom;
        setView(c.viewLng, c.viewLat);
        int hits = 0;
        int disagreements = 0;
        for (int y = 4; y < WINDOW; y += 8) {
            for (int x = 4; x < WINDOW; x += 8) {
                Seen seen{};
                const bool expected = bruteForce(x, y, &seen);
                PointerReading reading;
                readPointer(x, y, &reading);
                if (reading.onBody != expected) {
                    disagreements++;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": read " << reading.onBody;
                    continue;
                }
                if (!expected) continue;
                hits++;
                // The point read lies within one cell of a corner of the quad drawn there
                // (of the hit itself on a cap): measured in space, since near a pole many
                // columns are one cell apart.
                const int cols = viewer.gridCols;
                const int qc = seen.quadCol;
                const int qr = std::max(seen.quadRow, 0);
                const bool cap = seen.quadRow == -1 || seen.quadRow == viewer.gridRows - 1;
                const Vec3 corners[4] = {
                    vertex(qc, qr), vertex((qc + 1) % cols, qr),
                    vertex(qc, std::min(qr + 1, viewer.gridRows - 1)),
                    vertex((qc + 1) % cols, std::min(qr + 1, viewer.gridRows - 1))};
                double cell = 0.0;
                double gap = 1e30;
                const Vec3 read = vertex(reading.nearestCol, reading.nearestRow);
                for (int i = 0; i < 4; i++) {
                    for (int j = 0; j < 4; j++) {
                        const Vec3 e = minus(corners[i], corners[j]);
                        cell = std::max(cell, std::sqrt(dot(e, e)));
                    }
                    const Vec3 e = minus(read, cap ? seen.point : corners[i]);
                    gap = std::min(gap, std::sqrt(dot(e, e)));
                }
                if (cap) cell = 2.0 * BODY_RADIUS * PI / viewer.gridRows;
                if (gap > cell) {
                    disagreements++;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": read " << reading.col << ","
                                  << reading.row << ", drawn quad " << qc << "," << seen.quadRow;
                }
            }
        }
        EXPECT_GT(hits, 100);
        EXPECT_EQ(disagreements, 0);
    }
}

// A middle click marks the point the readout names at its pixel, which is the grid point
// nearest to where the exhaustive search meets the drawn terrain; border points and misses
// take no marker.
TEST_F(ReadoutTest, MarkerLandsOnThePointThePointerNames) {
    struct Case {
        const char* what;
        int cols, rows, sphere, west, east, north, south;
        float viewLng, viewLat, zoom;
        bool centres;
    };
    const Case cases[] = {
        {"patch of cell centres", 30, 20, 0, 0, 3, 2, 0, 10, -30, -200, true},
        {"square patch", 30, 20, 0, 0, 3, 2, 0, 0, 0, -250, false},
        {"globe of cell centres", 60, 30, 1, -180, 180, 90, -90, 20, -50, -200, true},
        {"globe", 60, 31, 1, -180, 180, 90, -90, 300, 30, -200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScene(c.cols, c.rows, c.sphere, c.west, c.east, c.north, c.south, c.centres);
        viewer.zoom = c.zoom;
        setView(c.viewLng, c.viewLat);
        int marked = 0;
        int border = 0;
        for (int y = 5; y < WINDOW; y += 10) {
            for (int x = 5; x < WINDOW; x += 10) {
                Seen seen{};
                const bool hit = bruteForce(x, y, &seen);
                viewer.markerCount = 0;
                viewer.mouseX = x;
                viewer.mouseY = y;
                pickMarker();
                PointerReading reading;
                readPointer(x, y, &reading);
                int col = -1;
                int row = -1;
                if (hit) nearestSeen(seen, &col, &row);
                const bool inner =
                    hit && col >= 1 && col <= c.cols - 2 && row >= 1 && row <= c.rows - 2;
                ASSERT_EQ(viewer.markerCount, inner ? 1 : 0) << x << "," << y;
                if (hit && !inner) border++;
                if (!inner) continue;
                // Halfway between two points either may be nearest.
                const double fc = std::fabs(seen.col - std::floor(seen.col) - 0.5);
                const double fr = std::fabs(seen.row - std::floor(seen.row) - 0.5);
                if (fc < 1e-3 || fr < 1e-3) continue;
                EXPECT_EQ(viewer.markerCol[0], col) << x << "," << y;
                EXPECT_EQ(viewer.markerRow[0], row) << x << "," << y;
                EXPECT_EQ(viewer.markerCol[0], reading.nearestCol) << x << "," << y;
                EXPECT_EQ(viewer.markerRow[0], reading.nearestRow) << x << "," << y;
                marked++;
            }
        }
        EXPECT_GT(marked, 200);
        EXPECT_GT(border, 0);
    }
}

// Nothing is read where nothing is drawn: a grid too short for the drawer, the patch's last
// column of quads, which no strip reaches, and a pointer outside the window.
TEST_F(ReadoutTest, NothingWhereNothingIsDrawn) {
    PointerReading reading;
    setScene(7, 6, 0, 0, 7, 6, 0);
    viewer.zoom = -150.0f;
    for (int y = 5; y < WINDOW; y += 20) {
        for (int x = 5; x < WINDOW; x += 20) {
            readPointer(x, y, &reading);
            ASSERT_FALSE(reading.onBody) << x << "," << y;
        }
    }

    setScene(20, 20, 0, 5, 7, 46, 44);
    viewer.zoom = -250.0f;
    int x = 0;
    int y = 0;
    ASSERT_TRUE(project(inside(18, 10, 1, 1), &x, &y));
    readPointer(x, y, &reading);
    EXPECT_FALSE(reading.onBody);
    ASSERT_TRUE(project(inside(17, 10, 1, 1), &x, &y));
    readPointer(x, y, &reading);
    EXPECT_TRUE(reading.onBody);

    // Close enough that the globe fills the window: its edge pixels read, beyond them nothing.
    setScene(72, 37, 1, -180, 180, 90, -90);
    viewer.zoom = -60.0f;
    struct Pixel {
        int x, y;
        bool inWindow;
    };
    const Pixel pixels[] = {{0, 320, true},      {WINDOW - 1, 320, true}, {320, 0, true},
                            {-1, 320, false},    {WINDOW, 320, false},    {320, -1, false},
                            {320, WINDOW, false}};
    for (const Pixel& p : pixels) {
        readPointer(p.x, p.y, &reading);
        EXPECT_EQ(reading.onBody, p.inWindow) << p.x << "," << p.y;
    }
}

}  // namespace
