#include "mesh/vertices.h"

#include <cmath>
#include <vector>

#include "mesh/geo.h"
#include "mesh_test.h"

namespace {

double degrees(double radians) {
    return radians * 180.0 / PI;
}

// Longitude of a point seen from above the north pole, 0 on +z growing toward +x.
double longitude(const Position& p) {
    double d = degrees(atan2(p.x, p.z));
    return d < 0.0 ? d + 360.0 : d;
}

double latitude(const Position& p) {
    return degrees(atan2(p.y, std::hypot(p.x, p.z)));
}

using VerticesTest = MeshTest;

// The lowest point sits half the height scale below the base, the highest half above: on the
// sphere as radii about 45, on the patch as z.
TEST_F(VerticesTest, ReliefSpansTheHeightScale) {
    struct Case {
        int sphere;
        float factor;
    };
    const Case cases[] = {{0, 1.0f}, {0, 4.0f}, {1, 1.0f}, {1, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sphere " << c.sphere << " factor " << c.factor);
        setGrid(8, 6, c.sphere, -180, 180, 90, -90);
        viewer.verticalScale = 3.0f;
        for (int r = 0; r < 6; r++) {
            cells[cellIndex(3, r)].height = 0;
            cells[cellIndex(4, r)].height = 1000;
        }
        buildVertexPositions(c.factor);
        const float half = 0.5f * c.factor * 3.0f;
        for (int r = 0; r < 6; r++) {
            if (c.sphere == 0) {
                EXPECT_EQ(at(3, r).z, -half);
                EXPECT_EQ(at(4, r).z, half);
                continue;
            }
            // The u, v nudge moves a point along the surface, at right angles to its radius.
            const double v = (r / 6.0 - 0.5) * 0.1;
            for (int col : {3, 4}) {
                const Position& p = at(col, r);
                const double u = (col / 8.0 - 0.5) * 0.1;
                const double radius =
                    sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z - u * u - v * v);
                EXPECT_NEAR(radius, col == 3 ? 45.0 - half : 45.0 + half, 1e-4);
            }
        }
    }
}

TEST_F(VerticesTest, ColumnsTurnFromZeroWhateverTheWestBound) {
    struct Case {
        int cols;
        int rows;
        int west;
        int east;
        int north;
        int south;
        int col;
        double theta;
    };
    const Case cases[] = {
        {1404, 1404, -180, 180, 90, -90, 0, 0.0},
        {1404, 1404, -180, 180, 90, -90, 1, 360.0 / 1404},
        {1404, 1404, -180, 180, 90, -90, 1403, 360.0 - 360.0 / 1404},
        {10, 10, 30, 60, 20, -10, 0, 0.0},
        {10, 10, 30, 60, 20, -10, 5, 15.0},
        {10, 10, 30, 60, 20, -10, 9, 27.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cols << " columns from " << c.west << ", column " << c.col);
        setGrid(c.cols, c.rows, 1, c.west, c.east, c.north, c.south);
        buildVertexPositions(1.0f);
        // The middle row has no v nudge, so its points lie exactly at their column's angle.
        const double lng = longitude(at(c.col, c.rows / 2));
        EXPECT_NEAR(std::fmod(lng - c.theta + 540.0, 360.0) - 180.0, 0.0, 1e-4);
    }
}

// First row at the north bound, last row exactly at the south bound.
TEST_F(VerticesTest, RowsRunFromNorthToSouth) {
    setGrid(10, 7, 1, 30, 60, 20, -10);
    buildVertexPositions(1.0f);
    const int middle = 5;  // no u nudge in this column
    for (int r = 0; r < 7; r++)
        EXPECT_NEAR(latitude(at(middle, r)), 20.0 - r * 5.0, 1e-3) << "row " << r;
}

// With exact bounds a partial sphere spans the angles its data covers, not the whole degrees
// around them; a flat patch keeps its 100 units.
TEST_F(VerticesTest, ExactBoundsShapeAPartialSphere) {
    setGrid(10, 7, 1, 30, 60, 20, -10);
    viewer.exactWest = 31.5;
    viewer.exactEast = 41.5;
    viewer.exactNorth = 19.25;
    viewer.exactSouth = 16.25;
    buildVertexPositions(1.0f);
    for (int r = 0; r < 7; r++)
        EXPECT_NEAR(latitude(at(5, r)), 19.25 - r * 0.5, 1e-3) << "row " << r;
    // Row 3 is nudged by a hundredth of a degree; the whole degrees would space columns by 3.
    for (int c = 0; c < 10; c++)
        EXPECT_NEAR(std::fmod(longitude(at(c, 3)) - c + 540.0, 360.0) - 180.0, 0.0, 0.02)
            << "column " << c;

    viewer.sphereFlag = 0;
    buildVertexPositions(1.0f);
    EXPECT_NEAR(at(0, 0).x, -50.0f, 1e-4);
    EXPECT_NEAR(at(0, 0).y, 50.0f, 1e-4);
    EXPECT_NEAR(at(9, 6).x, 40.0f, 1e-3);
    EXPECT_NEAR(at(9, 6).y, 50.0f - 600.0f / 7.0f, 1e-3);
}

// With exact bounds the bounds are the cells' edges and each grid point is its cell's centre:
// on the ground (what every reading names), on the sphere and on the patch.
TEST_F(VerticesTest, CellCentresWhereTheBoundsAreTheCellsEdges) {
    struct Point {
        const char* what;
        int col, row;
        double lng, lat;
    };
    // A whole globe of 5-degree cells: no row reaches a pole, the first and last lie half a
    // cell from them.
    setGrid(72, 36, 1, -180, 180, 90, -90);
    setCellArea(-180, 180, 90, -90);
    fillBumpy();
    buildVertexPositions(1.0f);
    const Point globe[] = {
        {"north-west corner", 0, 0, -177.5, 87.5},
        {"north-east corner", 71, 0, 177.5, 87.5},
        {"south-west corner", 0, 35, -177.5, -87.5},
        {"south-east corner", 71, 35, 177.5, -87.5},
        {"centre", 36, 18, 2.5, -2.5},
    };
    for (const Point& p : globe) {
        SCOPED_TRACE(p.what);
        EXPECT_NEAR(gridLongitude(p.col), p.lng, 1e-12);
        EXPECT_NEAR(gridLatitude(p.row), p.lat, 1e-12);
        EXPECT_NEAR(gridColumnOf(p.lng), p.col, 1e-12);
        EXPECT_NEAR(gridRowOf(p.lat), p.row, 1e-12);
        // Drawn at its own latitude, its column's angle from column 0, exactly on its radius.
        const Position& q = at(p.col, p.row);
        EXPECT_NEAR(latitude(q), p.lat, 1e-4);
        EXPECT_NEAR(std::fmod(longitude(q) - p.col * 5.0 + 540.0, 360.0) - 180.0, 0.0, 1e-4);
        const double radius = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z);
        const double relief = (cell(p.col, p.row).height / 1000.0 - 0.5) * 2.0;
        EXPECT_NEAR(radius, 45.0 + relief, 1e-4);
    }

    // A patch of 20 x 10 cells over 2 x 1 degrees at 40.5 north: corners half a cell in from
    // the patch's edges, which have the ground's proportions.
    setGrid(20, 10, 0, 0, 3, 41, 40);
    setCellArea(0.5, 2.5, 41.0, 40.0);
    viewer.bodyRadiusKm = 3389.5;
    buildVertexPositions(1.0f);
    float width = 0.0f;
    float height = 0.0f;
    patchExtent(&width, &height);
    EXPECT_NEAR(width / height, 2.0 * std::cos(40.5 * PI / 180.0), 1e-6);
    const Point patch[] = {
        {"north-west corner", 0, 0, 0.55, 40.95},
        {"south-east corner", 19, 9, 2.45, 40.05},
        {"centre", 10, 5, 1.55, 40.45},
    };
    for (const Point& p : patch) {
        SCOPED_TRACE(p.what);
        EXPECT_NEAR(gridLongitude(p.col), p.lng, 1e-12);
        EXPECT_NEAR(gridLatitude(p.row), p.lat, 1e-12);
        const Position& q = at(p.col, p.row);
        EXPECT_NEAR(q.x, (p.lng - 1.5) / 2.0 * width, 1e-4);
        EXPECT_NEAR(q.y, (p.lat - 40.5) / 1.0 * height, 1e-4);
    }
}

TEST_F(VerticesTest, FlatPatchSpansAHundredUnitsWhateverItsShape) {
    struct Case {
        int cols;
        int rows;
        int sphereFlag;  // only 1 makes a sphere
    };
    for (const Case& c : {Case{1404, 702, 0}, Case{50, 400, 0}, Case{2, 2, 0}, Case{9, 8, 2}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        setGrid(c.cols, c.rows, c.sphereFlag, -5, 5, 5, -5);
        buildVertexPositions(1.0f);
        const float dx = 100.0f / c.cols;
        const float dy = 100.0f / c.rows;
        EXPECT_NEAR(at(0, 0).x, -50.0f, 1e-4);
        EXPECT_NEAR(at(0, 0).y, 50.0f, 1e-4);
        EXPECT_NEAR(at(c.cols - 1, c.rows - 1).x, 50.0f - dx, 1e-3);
        EXPECT_NEAR(at(c.cols - 1, c.rows - 1).y, -50.0f + dy, 1e-3);
        // North up, east right, every point on its column and row.
        for (int col = 0; col < c.cols; col += 7) {
            for (int row = 0; row < c.rows; row += 5) {
                EXPECT_NEAR(at(col, row).x, -50.0f + col * dx, 1e-3);
                ASSERT_NEAR(at(col, row).y, 50.0f - row * dy, 1e-3);
            }
        }
    }
}

// A new factor changes the relief and nothing else.
TEST_F(VerticesTest, FactorScalesOnlyTheRelief) {
    setGrid(9, 7, 0, -5, 5, 5, -5);
    fillBumpy();
    buildVertexPositions(1.0f);
    const std::vector<Position> plain(positions, positions + cellIndex(9, 0));
    buildVertexPositions(4.0f);
    for (int c = 0; c < 9; c++) {
        for (int r = 0; r < 7; r++) {
            const Position& was = plain[cellIndex(c, r)];
            EXPECT_EQ(at(c, r).x, was.x);
            EXPECT_EQ(at(c, r).y, was.y);
            EXPECT_EQ(at(c, r).z, 4.0f * was.z);
        }
    }
}

TEST_F(VerticesTest, WritesOnlyTheGrid) {
    for (int sphere : {0, 1}) {
        memset(positions, 0x7f, sizeof positions);
        setGrid(5, 4, sphere, -180, 180, 90, -90);
        fillBumpy();
        buildVertexPositions(2.0f);
        for (int c = 0; c < 6; c++) {
            for (int r = 0; r < 6; r++) {
                const bool inside = c < 5 && r < 4;
                uint32_t bits;
                memcpy(&bits, &at(c, r).x, sizeof bits);
                EXPECT_EQ(bits == 0x7f7f7f7fu, !inside) << c << ", " << r;
            }
        }
    }
}

// Equal heights leave a range of 0 (zeros, which the minimum skips, may still sit below): the
// relief is flat, not NaN.
TEST_F(VerticesTest, ZeroRangeGivesAFlatRelief) {
    for (int sphere : {0, 1}) {
        setGrid(6, 5, sphere, -180, 180, 90, -90);
        cells[cellIndex(2, 3)].height = -100;
        viewer.heightMax = 0.0f;
        viewer.verticalScale = 0.0f;
        buildVertexPositions(2.0f);
        for (int c = 0; c < 6; c++) {
            for (int r = 0; r < 5; r++) {
                const Position& p = at(c, r);
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                if (sphere == 0) {
                    EXPECT_EQ(p.z, 0.0f);
                }
            }
        }
    }
}

// "Vertices", one step after each column 0, 40, 80, ..., then the spinner is wiped.
TEST_F(VerticesTest, ProgressEveryFortyColumns) {
    struct Case {
        int cols;
        int steps;
    };
    for (const Case& c : {Case{2, 1}, Case{40, 1}, Case{41, 2}, Case{48, 2}, Case{1404, 36}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " columns");
        setGrid(c.cols, 2, 1, -180, 180, 90, -90);
        testing::internal::CaptureStdout();
        buildVertexPositions(1.0f);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Vertices" + spinnerText(c.steps) + " \b\n");
        EXPECT_EQ(viewer.progressCount, 0);
    }
}

}  // namespace
