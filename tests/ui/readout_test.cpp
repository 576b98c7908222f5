#include "ui/readout.h"

#include <cmath>
#include <cstdio>

#include "data/description.h"
#include "mesh/geo.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "tests/ui/ui_fixture.h"

namespace {

constexpr int WINDOW = 640;

struct Vec {
    double x, y, z;
};

Vec sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec crossOf(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dotOf(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec vertex(int col, int row) {
    const Position& p = positions[cellIndex(col, row)];
    return {p.x, p.y, p.z};
}

class ReadoutTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        memset(noDataCells, 0, sizeof noDataCells);
        memset(positions, 0, sizeof positions);
        viewer.trackballWidth = WINDOW;
        viewer.trackballHeight = WINDOW;
        viewer.frustumHalfWidth = 0.245f;
        viewer.frustumHalfHeight = 0.245f;
        viewer.zoom = -200.0f;
        setView(0.0f, 0.0f);
    }

    // A grid with relief in every direction; the positions built by the vertex builder are
    // what the picture, and so the colour pick, shows.
    void setScene(int cols, int rows, int sphere, int west, int east, int north, int south) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        viewer.sphereFlag = sphere;
        setArea(west, east, north, south);
        viewer.wholeGlobe = sphere == 1 && east - west == 360 && north - south == 180;
        viewer.heightMin = 100.0f;
        viewer.heightMax = 1000.0f;
        viewer.verticalScale = sphere == 1 ? 3.0f : 8.0f;
        for (int c = 0; c < cols; c++)
            for (int r = 0; r < rows; r++)
                cells[cellIndex(c, r)].height =
                    static_cast<int16_t>((c * 37 + r * r * 11 + c * r * 5) % 1001);
        fflush(stdout);
        buildVertexPositions(1.0f);
    }

    // Turns the body as a view jump does: Rx(-lat) x Ry(-lng).
    void setView(float lng, float lat) {
        float ry[16];
        float rx[16];
        rotationMatrix(-lng, 0.0f, 1.0f, 0.0f, ry);
        rotationMatrix(-lat, 1.0f, 0.0f, 0.0f, rx);
        multiplyMatrices(rx, ry, viewer.objectTrackball.matrix);
    }

    // The window pixel a body point is drawn at: model-view, camera distance, frustum.
    bool project(const Vec& p, int* x, int* y) {
        const float* m = viewer.objectTrackball.matrix;
        const double ex = m[0] * p.x + m[4] * p.y + m[8] * p.z;
        const double ey = m[1] * p.x + m[5] * p.y + m[9] * p.z;
        const double ez = m[2] * p.x + m[6] * p.y + m[10] * p.z + viewer.zoom;
        if (ez >= -1.0) return false;
        const double nx = ex / -ez / viewer.frustumHalfWidth;
        const double ny = ey / -ez / viewer.frustumHalfHeight;
        *x = static_cast<int>(std::floor((nx + 1.0) / 2.0 * WINDOW));
        *y = static_cast<int>(std::floor((1.0 - ny) / 2.0 * WINDOW));
        return *x >= 0 && *x < WINDOW && *y >= 0 && *y < WINDOW;
    }

    // The body point drawn a quarter cell from grid point (col, row) towards (col + dc,
    // row + dr), on the quad they share.
    Vec inside(int col, int row, int dc, int dr) {
        const Vec a = vertex(col, row);
        const Vec b = vertex(col + dc, row + dr);
        return {a.x + 0.25 * (b.x - a.x), a.y + 0.25 * (b.y - a.y), a.z + 0.25 * (b.z - a.z)};
    }

    // Independent of the march: the nearest triangle the ray meets from its seen side, over
    // every quad of the mesh (the seam quads included on a whole globe) split along either
    // diagonal, as a rasteriser may draw it. Gives the quad's first corner.
    bool bruteForce(int x, int y, int* quadCol, int* quadRow) {
        double o[3];
        double d[3];
        pixelRay(x, y, WINDOW, WINDOW, viewer.frustumHalfWidth, viewer.frustumHalfHeight,
                 viewer.zoom, viewer.objectTrackball.matrix, o, d);
        const Vec origin{o[0], o[1], o[2]};
        const Vec ray{d[0], d[1], d[2]};
        const int cols = viewer.gridCols;
        const int lastCol = viewer.wholeGlobe ? cols : cols - 1;
        double best = 1e30;
        for (int c = 0; c < lastCol; c++) {
            const int c1 = (c + 1) % cols;
            for (int r = 0; r + 1 < viewer.gridRows; r++) {
                const Vec corners[4][3] = {{vertex(c, r), vertex(c1, r), vertex(c1, r + 1)},
                                           {vertex(c, r), vertex(c1, r + 1), vertex(c, r + 1)},
                                           {vertex(c, r), vertex(c1, r), vertex(c, r + 1)},
                                           {vertex(c1, r), vertex(c1, r + 1), vertex(c, r + 1)}};
                for (const auto& t : corners) {
                    const Vec e1 = sub(t[1], t[0]);
                    const Vec e2 = sub(t[2], t[0]);
                    Vec normal = crossOf(e1, e2);
                    // Outward: away from the body's centre, or up out of the patch.
                    const Vec up = viewer.sphereFlag == 1 ? t[0] : Vec{0, 0, 1};
                    if (dotOf(normal, up) < 0) normal = {-normal.x, -normal.y, -normal.z};
                    if (dotOf(normal, ray) >= 0) continue;
                    const Vec pv = crossOf(ray, e2);
                    const double det = dotOf(e1, pv);
                    if (std::fabs(det) < 1e-15) continue;
                    const Vec tv = sub(origin, t[0]);
                    const double u = dotOf(tv, pv) / det;
                    if (u < 0 || u > 1) continue;
                    const Vec qv = crossOf(tv, e1);
                    const double v = dotOf(ray, qv) / det;
                    if (v < 0 || u + v > 1) continue;
                    const double at = dotOf(e2, qv) / det;
                    if (at >= 1.0 && at < best) {
                        best = at;
                        *quadCol = c;
                        *quadRow = r;
                    }
                }
            }
        }
        return best < 1e30;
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
        {"patch south-east corner", 0, 0, 0, -250, 19, 19, -1, -1},
        {"patch corner seen obliquely", 0, 30, -40, -250, 19, 0, -1, 1},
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
        const int index = cellIndex(reading.nearestCol, reading.nearestRow);
        EXPECT_EQ(reading.height, static_cast<int>(cells[index].height + 100.0f));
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
    const Vec a = vertex(0, 0);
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
    };
    const Case cases[] = {
        {"whole globe", 48, 25, 1, -180, 180, 90, -90, 35, -20, -200},
        {"whole globe from the pole", 48, 25, 1, -180, 180, 90, -90, 0, -80, -200},
        {"part of a sphere", 30, 24, 1, -40, 80, 60, -30, 40, -10, -200},
        {"patch, oblique", 24, 16, 0, 0, 3, 2, 0, 20, -50, -220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScene(c.cols, c.rows, c.sphere, c.west, c.east, c.north, c.south);
        viewer.zoom = c.zoom;
        setView(c.viewLng, c.viewLat);
        int hits = 0;
        int disagreements = 0;
        for (int y = 4; y < WINDOW; y += 8) {
            for (int x = 4; x < WINDOW; x += 8) {
                int quadCol = -1;
                int quadRow = -1;
                const bool expected = bruteForce(x, y, &quadCol, &quadRow);
                PointerReading reading;
                readPointer(x, y, &reading);
                if (reading.onBody != expected) {
                    disagreements++;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": read " << reading.onBody;
                    continue;
                }
                if (!expected) continue;
                hits++;
                // The point read lies within one cell of a corner of the quad drawn there:
                // measured in space, since near a pole many columns are one cell apart.
                const int cols = viewer.gridCols;
                const Vec corners[4] = {
                    vertex(quadCol, quadRow), vertex((quadCol + 1) % cols, quadRow),
                    vertex(quadCol, quadRow + 1), vertex((quadCol + 1) % cols, quadRow + 1)};
                double cell = 0.0;
                double gap = 1e30;
                const Vec read = vertex(reading.nearestCol, reading.nearestRow);
                for (int i = 0; i < 4; i++) {
                    for (int j = 0; j < 4; j++) {
                        const Vec e = sub(corners[i], corners[j]);
                        cell = std::max(cell, std::sqrt(dotOf(e, e)));
                    }
                    const Vec e = sub(read, corners[i]);
                    gap = std::min(gap, std::sqrt(dotOf(e, e)));
                }
                if (gap > cell) {
                    disagreements++;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": read " << reading.col << ","
                                  << reading.row << ", drawn quad " << quadCol << "," << quadRow;
                }
            }
        }
        EXPECT_GT(hits, 100);
        EXPECT_EQ(disagreements, 0);
    }
}

}  // namespace
