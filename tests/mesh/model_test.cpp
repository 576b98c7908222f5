#include "mesh/model.h"

#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "mesh/geo.h"
#include "mesh_test.h"

namespace {

constexpr double RADIUS_KM = 1000.0;

// What a mesh is made of, seen as a program that reads the file would see it: vertices are
// told apart by their coordinates alone.
struct Shape {
    int vertices = 0;
    int edges = 0;
    int parts = 0;
    int degenerate = 0;   // triangles without area
    int unpaired = 0;     // directed edges not met once each way
    double volume = 0.0;  // signed: positive when the triangles face out
};

Shape shapeOf(const TerrainModel& model) {
    std::map<std::array<float, 3>, int> byPlace;
    std::vector<int> place(model.vertexCount);
    for (int i = 0; i < model.vertexCount; i++) {
        const float* p = model.positions + 3 * i;
        place[i] =
            byPlace
                .emplace(std::array<float, 3>{p[0], p[1], p[2]}, static_cast<int>(byPlace.size()))
                .first->second;
    }
    std::map<std::pair<int, int>, int> directed;
    std::vector<int> parent(model.triangleCount);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int t) {
        while (parent[t] != t)
            t = parent[t] = parent[parent[t]];
        return t;
    };
    std::map<std::pair<int, int>, int> firstFace;
    Shape s;
    std::set<int> used;
    for (int t = 0; t < model.triangleCount; t++) {
        const uint32_t* c = model.triangles + 3 * t;
        int v[3];
        double q[3][3];
        for (int k = 0; k < 3; k++) {
            v[k] = place[c[k]];
            used.insert(v[k]);
            for (int axis = 0; axis < 3; axis++)
                q[k][axis] = model.positions[3 * c[k] + axis];
        }
        const double a[3] = {q[1][0] - q[0][0], q[1][1] - q[0][1], q[1][2] - q[0][2]};
        const double b[3] = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 1e-6) s.degenerate++;
        s.volume += (q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                     q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                     q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0])) /
                    6.0;
        for (int k = 0; k < 3; k++) {
            const std::pair<int, int> edge(v[k], v[(k + 1) % 3]);
            directed[edge]++;
            const std::pair<int, int> key(std::min(edge.first, edge.second),
                                          std::max(edge.first, edge.second));
            auto found = firstFace.emplace(key, t);
            if (!found.second) parent[root(t)] = root(found.first->second);
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) s.unpaired++;
    }
    s.vertices = static_cast<int>(used.size());
    s.edges = static_cast<int>(firstFace.size());
    for (int t = 0; t < model.triangleCount; t++)
        s.parts += root(t) == t ? 1 : 0;
    return s;
}

class ModelTest : public MeshTest {
   protected:
    void SetUp() override {
        MeshTest::SetUp();
        memset(noDataCells, 0, sizeof noDataCells);
        memset(sourceHeights, 0, sizeof sourceHeights);
        viewer.bodyRadiusKm = RADIUS_KM;
        viewer.exaggeration = 3;
    }
    void TearDown() override { freeTerrainModel(&model); }

    // A grid in real degrees, heights 100 m and up in metres, corner by corner different.
    void grid(int cols, int rows, int sphere, double west, double east, double north,
              double south) {
        setGrid(cols, rows, sphere, static_cast<int>(west), static_cast<int>(east),
                static_cast<int>(north), static_cast<int>(south));
        viewer.exactWest = west;
        viewer.exactEast = east;
        viewer.exactNorth = north;
        viewer.exactSouth = south;
        viewer.wholeGlobe = sphere == 1 && east - west == 360.0 && north - south == 180.0;
        // The source heights alone count; what is drawn (cells) stays flat.
        for (int c = 0; c < cols; c++) {
            for (int r = 0; r < rows; r++)
                sourceHeights[cellIndex(c, r)] =
                    static_cast<int16_t>(100 + (c * 37 + r * r * 11 + c * r * 5) % 1001);
        }
        for (int c = 0; c < cols; c++) {
            for (int r = 0; r < rows; r++)
                colours[cellIndex(c, r)] =
                    Colour{static_cast<uint8_t>(c), static_cast<uint8_t>(r), 7, 0};
        }
    }

    void noData(std::initializer_list<std::pair<int, int>> points) {
        for (const auto& [c, r] : points)
            noDataCells[cellIndex(c, r)] = 1;
    }

    double metres(int c, int r) const { return sourceHeights[cellIndex(c, r)]; }

    // One grid of a table of cases, from a clean state.
    struct GridCase {
        const char* name;
        int cols, rows, sphere;
        double west, east, north, south;
        std::initializer_list<std::pair<int, int>> missing;
        bool centres = false;  // exact bounds: points are the cells' centres
    };
    void useCase(const GridCase& c) {
        SetUp();
        grid(c.cols, c.rows, c.sphere, c.west, c.east, c.north, c.south);
        viewer.cellCentres = c.centres;
        noData(c.missing);
    }

    void build(ModelKind kind) {
        freeTerrainModel(&model);
        const char* problem = buildTerrainModel(kind, &model);
        ASSERT_EQ(problem, nullptr) << problem;
    }

    TerrainModel model{};
};

// Every solid is one closed part that faces out, each edge met once each way, its surface a
// sphere's (vertices - edges + faces = 2), whatever NoData cuts out of it: a hole, a strip that
// parts the data in two, data meeting only corner to corner, a missing corner of the area, a
// globe's pole ring.
TEST_F(ModelTest, SolidsAreOneClosedPartWithAndWithoutNoData) {
    struct Case {
        GridCase grid;
        int triangles;  // 0: not counted by hand
    };
    // NoData on every other point of a diagonal lattice, one corner out of step.
    const std::initializer_list<std::pair<int, int>> checkerboard = {
        {1, 1}, {3, 1}, {5, 1}, {2, 2}, {4, 2}, {1, 3}, {3, 3}, {5, 3}, {2, 4}, {4, 5}};
    const Case cases[] = {
        // 12 top, 2 for each of the 10 edge walls, 10 in the base.
        {{"patch", 4, 3, 0, -84.4, -84.1, 36.7, 36.4, {}}, 42},
        // 24 top, 8 floor, 16 in the hole's walls, 32 edge walls, 16 base.
        {{"hole", 5, 5, 0, 10, 11, 46, 45, {{2, 2}}}, 96},
        // The two top cells that touch only at (1, 1) lose one to the floor: 8 top, 10 floor,
        // 8 inner walls, 26 edge walls (an edge point with floor and top stops at both), 12 base.
        {{"corner to corner", 4, 4, 0, 10, 11, 46, 45, {{2, 0}, {0, 2}}}, 64},
        {{"parted in two", 6, 3, 0, 10, 11, 46, 45, {{2, 0}, {2, 1}, {2, 2}}}, 0},
        {{"missing corner", 5, 4, 0, 10, 11, 46, 45, {{4, 3}}}, 0},
        {{"checkerboard", 7, 7, 0, 10, 11, 46, 45, checkerboard}, 0},
        {{"partial sphere", 6, 5, 1, 10, 40, 50, 20, {{3, 2}}}, 0},
        // Caps of 8 and 8 and 24 cells between: a pole row of the grid is one point.
        {{"globe", 8, 5, 1, -180, 180, 90, -90, {}}, 64},
        // The first ring without (3, 1): the whole northern cap goes to the floor.
        {{"globe, ring hole", 8, 5, 1, -180, 180, 90, -90, {{3, 1}}}, 84},
        {{"globe, holes", 9, 7, 1, -180, 180, 90, -90, {{0, 3}, {8, 3}, {4, 6}, {5, 5}}}, 0},
        {{"globe of two rows", 6, 2, 1, -180, 180, 90, -90, {}}, 0},
        // Cells' centres stop short of both poles: caps of 8 round each, 32 cells between.
        {{"globe of centres", 8, 5, 1, -180, 180, 90, -90, {}, true}, 80},
        {{"globe of centres, holes", 8, 5, 1, -180, 180, 90, -90, {{0, 0}, {5, 2}}, true}, 0},
        {{"patch of centres", 5, 4, 0, -84.4, -84.1, 36.7, 36.4, {{2, 1}}, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid.name);
        useCase(c.grid);
        build(ModelKind::solid);
        if (c.triangles > 0) {
            EXPECT_EQ(model.triangleCount, c.triangles);
        }
        const Shape s = shapeOf(model);
        EXPECT_EQ(s.unpaired, 0);
        EXPECT_EQ(s.degenerate, 0);
        EXPECT_EQ(s.parts, 1);
        EXPECT_EQ(s.vertices - s.edges + model.triangleCount, 2);
        EXPECT_GT(s.volume, 0.0);
        EXPECT_EQ(s.vertices, model.vertexCount) << "no vertex twice, none unused";
    }
}

// The top lies where the ground is, in metres at the exaggeration: on a patch's map the
// north-south extent is the meridian's length and the east-west one the middle parallel's; on a
// partial sphere each top is R + h x exaggeration from the body's centre, which lies R below
// the area's centre, and two tops make the great-circle angle of their places; on a globe the
// body's centre is at 0 and the north pole is up.
TEST_F(ModelTest, TopsAreTrueMetresFromTheAreasCentre) {
    const double R = RADIUS_KM * 1000.0;
    const double perDegree = R * PI / 180.0;

    // Points at the centres of 0.4 x 0.25 degree cells: from 10.2 to 11.8 east, 45.875 to
    // 45.125 north, symmetric about the area's centre.
    grid(5, 4, 0, 10.0, 12.0, 46.0, 45.0);
    viewer.cellCentres = true;
    build(ModelKind::surface);
    ASSERT_EQ(model.vertexCount, 20);
    const double eastWest = 1.6 * perDegree * std::cos(45.5 * PI / 180.0);
    const double northSouth = 0.75 * perDegree;
    EXPECT_NEAR(model.highest[0] - model.lowest[0], eastWest, 0.05);
    EXPECT_NEAR(model.highest[1] - model.lowest[1], northSouth, 0.05);
    EXPECT_NEAR(model.lowest[0], -model.highest[0], 0.01);
    EXPECT_NEAR(model.lowest[1], -model.highest[1], 0.01);
    double lowest = 1e9;
    double highest = -1e9;
    for (int c = 0; c < 5; c++) {
        for (int r = 0; r < 4; r++) {
            lowest = std::min(lowest, 3.0 * metres(c, r));
            highest = std::max(highest, 3.0 * metres(c, r));
        }
    }
    EXPECT_NEAR(model.lowest[2], lowest, 1e-3);
    EXPECT_NEAR(model.highest[2], highest, 1e-3);

    grid(6, 5, 1, 10.0, 40.0, 50.0, 20.0);
    build(ModelKind::surface);
    ASSERT_EQ(model.vertexCount, 30);
    auto top = [&](int c, int r) {
        // Surface vertices follow the grid points, column by column.
        const float* p = model.positions + 3 * (c * 5 + r);
        return std::array<double, 3>{p[0], p[1], p[2] + R};
    };
    for (int c = 0; c < 6; c++) {
        for (int r = 0; r < 5; r++) {
            const auto p = top(c, r);
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), R + 3.0 * metres(c, r),
                        1.0)
                << c << " " << r;
        }
    }
    const auto a = top(0, 0);
    const auto b = top(5, 4);
    const double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) /
                          std::sqrt((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                                    (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
    const double lat1 = gridLatitude(0) * PI / 180.0;
    const double lat2 = gridLatitude(4) * PI / 180.0;
    const double dLng = (gridLongitude(5) - gridLongitude(0)) * PI / 180.0;
    const double haversine =
        2.0 *
        std::asin(std::sqrt(std::pow(std::sin((lat2 - lat1) / 2.0), 2) +
                            std::cos(lat1) * std::cos(lat2) * std::pow(std::sin(dLng / 2.0), 2)));
    EXPECT_NEAR(std::acos(std::min(1.0, cosine)), haversine, 1e-6);
    // North is +y and east +x: the north-east corner is right of and above the south-west one.
    EXPECT_GT(top(5, 0)[0], top(0, 4)[0]);
    EXPECT_GT(top(5, 0)[1], top(0, 4)[1]);

    grid(8, 5, 1, -180.0, 180.0, 90.0, -90.0);
    build(ModelKind::surface);
    double poleSum = 0.0;
    for (int c = 0; c < 8; c++)
        poleSum += metres(c, 0);
    EXPECT_NEAR(model.highest[2], R + 3.0 * poleSum / 8.0, 1.0) << "the north pole is up";
    for (int i = 0; i < model.vertexCount; i++) {
        const float* p = model.positions + 3 * i;
        const double r = std::sqrt(double{p[0]} * p[0] + double{p[1]} * p[1] + double{p[2]} * p[2]);
        EXPECT_GT(r, R + 3.0 * 99.0);
        EXPECT_LT(r, R + 3.0 * 1101.0);
    }
}

// The base lies its share of the longer side below the lowest top, a hole's floor half as far.
TEST_F(ModelTest, BaseAndHoleFloorsLieTheirDepthBelowTheLowestTop) {
    grid(5, 5, 0, 10.0, 11.0, 46.0, 45.0);
    noData({{2, 2}});
    build(ModelKind::surface);
    const float lowestTop = model.lowest[2];
    const double longer =
        std::max(model.highest[0] - model.lowest[0], model.highest[1] - model.lowest[1]);
    build(ModelKind::solid);
    EXPECT_NEAR(model.lowest[2], lowestTop - BASE_DEPTH_SHARE * longer, 1e-2);
    std::set<float> levels;
    for (int i = 0; i < model.vertexCount; i++) {
        const float* p = model.positions + 3 * i;
        if (p[2] < lowestTop) levels.insert(p[2]);
    }
    ASSERT_EQ(levels.size(), 2u) << "the base and the floor";
    EXPECT_NEAR(*levels.rbegin(), lowestTop - BASE_DEPTH_SHARE * longer / 2.0, 1e-2);
}

// The surface is the top alone: the cells whose corners all hold data, each point used once
// with its drawn colour and a unit normal that points up out of the ground.
TEST_F(ModelTest, SurfaceIsTheTopWithColoursAndOutwardNormals) {
    struct Case {
        GridCase grid;
        int vertices;
        int triangles;
    };
    const Case cases[] = {
        {{"patch", 4, 3, 0, 10, 11, 46, 45, {}}, 12, 12},
        {{"hole", 5, 5, 0, 10, 11, 46, 45, {{2, 2}}}, 24, 24},
        // Nothing is taken from corner-to-corner data: a surface need not be closed.
        {{"corner to corner", 4, 4, 0, 10, 11, 46, 45, {{2, 0}, {0, 2}}}, 12, 10},
        // 6 x 4 rings and the two poles; caps of 6 triangles, 18 cells between.
        {{"globe", 6, 5, 1, -180, 180, 90, -90, {}}, 26, 48},
        // 6 x 5 rings of centres and the poles: caps of 6, 24 cells between.
        {{"globe of centres", 6, 5, 1, -180, 180, 90, -90, {}, true}, 32, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid.name);
        useCase(c.grid);
        build(ModelKind::surface);
        EXPECT_EQ(model.vertexCount, c.vertices);
        EXPECT_EQ(model.triangleCount, c.triangles);
        std::vector<int> uses(model.vertexCount);
        for (int i = 0; i < 3 * model.triangleCount; i++)
            uses[model.triangles[i]]++;
        for (int i = 0; i < model.vertexCount; i++) {
            EXPECT_GT(uses[i], 0) << i;
            const float* n = model.normals + 3 * i;
            const float* p = model.positions + 3 * i;
            EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5) << i;
            // Out of the ground: up on a patch, away from the centre on a globe.
            const double out = c.grid.sphere == 1 ? n[0] * p[0] + n[1] * p[1] + n[2] * p[2] : n[2];
            EXPECT_GT(out, 0.0) << i;
        }
    }
    // Colours follow their points: on the patch, the first vertex is grid point (0, 0) and
    // the last (3, 2), each with its own colour.
    grid(4, 3, 0, 10, 11, 46, 45);
    build(ModelKind::surface);
    EXPECT_EQ(model.colours[0], 0);
    EXPECT_EQ(model.colours[1], 0);
    EXPECT_EQ(model.colours[3 * 11], 3);
    EXPECT_EQ(model.colours[3 * 11 + 1], 2);
    EXPECT_EQ(model.colours[3 * 11 + 2], 7);
}

TEST_F(ModelTest, NoCellWithDataIsRefused) {
    grid(4, 4, 0, 10, 11, 46, 45);
    noData({{1, 1}, {2, 2}, {1, 3}, {3, 1}});
    for (const ModelKind kind : {ModelKind::solid, ModelKind::surface}) {
        const char* problem = buildTerrainModel(kind, &model);
        ASSERT_NE(problem, nullptr);
        EXPECT_STREQ(problem, "holds no cell with data on all its corners");
        EXPECT_EQ(model.positions, nullptr);
        EXPECT_EQ(model.triangleCount, 0);
    }
}

}  // namespace
