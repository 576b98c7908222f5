#include "mesh/normals.h"

#include <cmath>
#include <string>
#include <vector>

#include "mesh/vertices.h"
#include "mesh_test.h"

namespace {

using NormalsTest = MeshTest;

struct Vec {
    double x, y, z;
};

Vec minus(const Position& a, const Position& b) {
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}

Vec unit(const Vec& v) {
    const double n = sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

// Face normal worked out independently, in double precision.
Vec face(int c, int r) {
    const Position& p = positions[cellIndex(c, r)];
    const Vec a = minus(positions[cellIndex(c, r + 1)], p);
    const Vec b = minus(positions[cellIndex(c + 1, r)], p);
    return unit({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}

bool sameNormal(const HeightCell& a, const HeightCell& b) {
    return a.nx == b.nx && a.ny == b.ny && a.nz == b.nz;
}

TEST_F(NormalsTest, UnitCross) {
    struct Case {
        float a[3];
        float b[3];
        float out[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 5}, {2, 0, 0}, {0, 1, 0}},  {{0, -3, 0}, {0, 0, 0.5f}, {-1, 0, 0}},
        {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}, {{3, 0, 0}, {0, 0, -4}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        float out[3];
        unitCross(c.a, c.b, out);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(out[k], c.out[k], 1e-6) << "component " << k;
    }
}

// Every inner point carries the normalised sum of its four faces.
TEST_F(NormalsTest, InnerPointsSumTheirFourFaces) {
    for (int sphere : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "sphere " << sphere);
        setGrid(23, 17, sphere, -180, 180, 90, -90);
        viewer.verticalScale = 6.0f;
        fillBumpy();
        buildVertexPositions(1.0f);
        buildNormals();
        for (int i = 1; i < 22; i++) {
            for (int j = 1; j < 16; j++) {
                const Vec f[4] = {face(i - 1, j - 1), face(i - 1, j), face(i, j - 1), face(i, j)};
                const Vec n =
                    unit({f[0].x + f[1].x + f[2].x + f[3].x, f[0].y + f[1].y + f[2].y + f[3].y,
                          f[0].z + f[1].z + f[2].z + f[3].z});
                const HeightCell& got = cell(i, j);
                ASSERT_NEAR(got.nx, 32767 * n.x, 2.0) << i << ", " << j;
                ASSERT_NEAR(got.ny, 32767 * n.y, 2.0) << i << ", " << j;
                ASSERT_NEAR(got.nz, 32767 * n.z, 2.0) << i << ", " << j;
            }
        }
    }
}

// The border points have no face on one side: they copy their inner neighbours.
TEST_F(NormalsTest, BordersCopyTheirInnerNeighbours) {
    const int cols = 19, rows = 13;
    setGrid(cols, rows, 1, -180, 180, 90, -90);
    fillBumpy();
    buildVertexPositions(1.0f);
    buildNormals();
    for (int c = 0; c < cols; c++) {
        EXPECT_TRUE(sameNormal(cell(c, 0), cell(c, 1))) << "column " << c;
        EXPECT_TRUE(sameNormal(cell(c, rows - 1), cell(c, rows - 2))) << "column " << c;
    }
    for (int r = 0; r < rows; r++) {
        EXPECT_TRUE(sameNormal(cell(0, r), cell(1, r))) << "row " << r;
        EXPECT_TRUE(sameNormal(cell(cols - 1, r), cell(cols - 2, r))) << "row " << r;
    }
    EXPECT_TRUE(sameNormal(cell(0, 0), cell(1, 1)));
    EXPECT_TRUE(sameNormal(cell(cols - 1, rows - 1), cell(cols - 2, rows - 2)));
    // The copies carry real normals, not leftovers.
    EXPECT_FALSE(sameNormal(cell(5, 0), cell(5, 3)));
    EXPECT_NE(cell(0, 0).ny, 0);
}

TEST_F(NormalsTest, LevelGroundFacesTheViewerEverywhere) {
    struct Case {
        int cols;
        int rows;
    };
    const Case cases[] = {{2, 2}, {2, 9}, {9, 2}, {3, 3}, {48, 40}, {1404, 4}, {4, 1404}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        memset(cells, 0, sizeof cells);
        setGrid(c.cols, c.rows, 0, -5, 5, 5, -5);
        for (int col = 0; col < c.cols; col++) {
            for (int row = 0; row < c.rows; row++)
                cells[cellIndex(col, row)].height = 700;
        }
        buildVertexPositions(2.0f);
        buildNormals();
        for (int col = 0; col < c.cols; col++) {
            for (int row = 0; row < c.rows; row++) {
                const HeightCell& n = cell(col, row);
                ASSERT_TRUE(n.nx == 0 && n.ny == 0 && n.nz == 32767) << col << ", " << row;
                ASSERT_EQ(n.height, 700);
            }
        }
        // Nothing beyond the grid is written.
        if (c.cols < MAX_GRID) {
            EXPECT_EQ(cell(c.cols, 0).nz, 0);
        }
        if (c.rows < MAX_GRID) {
            EXPECT_EQ(cell(0, c.rows).nz, 0);
        }
    }
}

// A tilted plane on a small patch, its normal worked out from the patch's own geometry and not
// from the builder's positions: a column is 100 / cols units east, a row 100 / rows units south,
// and a stored height h stands (h / heightMax - 0.5) x verticalScale above the patch. Every
// point, borders included, carries the plane's normal, each component trunc(32767 x unit).
TEST_F(NormalsTest, ExactNormalsOfATiltedPlane) {
    struct Case {
        int cols, rows;
        int perColumn, perRow;  // metres the plane rises a column east and a row south
    };
    const Case cases[] = {{6, 4, 30, 70}, {4, 7, -50, 20}, {5, 5, 0, -90}, {3, 3, 80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << ", rises " << c.perColumn
                                        << " east and " << c.perRow << " south");
        setGrid(c.cols, c.rows, 0, -5, 5, 5, -5);
        viewer.verticalScale = 40.0f;
        for (int col = 0; col < c.cols; col++) {
            for (int row = 0; row < c.rows; row++)
                cells[cellIndex(col, row)].height =
                    static_cast<int16_t>(400 + c.perColumn * col + c.perRow * row);
        }
        buildVertexPositions(1.0f);
        buildNormals();
        const double rise = viewer.verticalScale / viewer.heightMax;
        // z = sx x + sy y with y falling a row south: the plane's normal is (-sx, -sy, 1).
        const double slopeEast = c.perColumn * rise / (100.0 / c.cols);
        const double slopeNorth = -c.perRow * rise / (100.0 / c.rows);
        const Vec n = unit({-slopeEast, -slopeNorth, 1.0});
        const int expected[3] = {static_cast<int>(32767 * n.x), static_cast<int>(32767 * n.y),
                                 static_cast<int>(32767 * n.z)};
        for (int col = 0; col < c.cols; col++) {
            for (int row = 0; row < c.rows; row++) {
                const HeightCell& got = cell(col, row);
                SCOPED_TRACE(testing::Message() << "point " << col << ", " << row);
                // Single precision may land a hair either side of a whole number.
                EXPECT_NEAR(got.nx, expected[0], 1);
                EXPECT_NEAR(got.ny, expected[1], 1);
                EXPECT_NEAR(got.nz, expected[2], 1);
            }
        }
    }
}

// On a globe every normal, the borders and poles included, points away from the centre.
TEST_F(NormalsTest, GlobeNormalsPointOutward) {
    for (int cols : {60, 7}) {
        setGlobe(cols, 31);
        viewer.verticalScale = 1.0f;
        fillBumpy();
        buildVertexPositions(1.0f);
        buildNormals();
        for (int c = 0; c < cols; c++) {
            for (int r = 0; r < 31; r++) {
                const Position& p = at(c, r);
                const HeightCell& n = cell(c, r);
                const double length =
                    sqrt(double(n.nx) * n.nx + double(n.ny) * n.ny + double(n.nz) * n.nz);
                EXPECT_NEAR(length, 32767.0, 3.0);
                ASSERT_GT(n.nx * p.x + n.ny * p.y + n.nz * p.z, 0.0f) << c << ", " << r;
            }
        }
    }
}

// Normals follow the relief times normalFactor; the drawn positions keep the plain relief.
TEST_F(NormalsTest, NormalFactorSteepensOnlyTheShading) {
    struct Case {
        float factor;
        int vertexBuilds;
    };
    for (const Case& c : {Case{1.0f, 1}, Case{2.0f, 2}, Case{4.0f, 2}}) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor);
        setGrid(12, 9, 1, -180, 180, 90, -90);
        fillBumpy();
        buildVertexPositions(c.factor);
        buildNormals();
        const std::vector<HeightCell> steep(cells, cells + cellIndex(12, 0));
        buildVertexPositions(1.0f);
        const std::vector<Position> plain(positions, positions + cellIndex(12, 0));

        memset(positions, 0, sizeof positions);
        viewer.normalFactor = c.factor;
        testing::internal::CaptureStdout();
        applyNormalFactor();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(memcmp(positions, plain.data(), plain.size() * sizeof(Position)), 0);
        EXPECT_EQ(memcmp(cells, steep.data(), steep.size() * sizeof(HeightCell)), 0);
        const std::string vertices = "Vertices" + spinnerText(1) + " \b\n";
        std::string want = vertices + "Lighting \b\n";
        if (c.vertexBuilds == 2) want += vertices;
        EXPECT_EQ(out, want);
    }
}

// "Lighting", one step after each column 100, 200, ... (the last column counts too), on grids
// two rows high as well.
TEST_F(NormalsTest, ProgressEveryHundredColumns) {
    struct Case {
        int cols;
        int rows;
        int steps;
    };
    for (const Case& c : {Case{48, 3, 0}, Case{100, 3, 0}, Case{101, 3, 1}, Case{250, 3, 2},
                          Case{1404, 3, 14}, Case{101, 2, 1}, Case{1404, 2, 14}, Case{2, 900, 0}}) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows);
        setGrid(c.cols, c.rows, 0, -5, 5, 5, -5);
        buildVertexPositions(1.0f);
        testing::internal::CaptureStdout();
        buildNormals();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Lighting" + spinnerText(c.steps) + " \b\n");
        EXPECT_EQ(viewer.progressCount, 0);
    }
}

}  // namespace
