#include "mesh/strips.h"

#include <algorithm>
#include <vector>

#include "mesh/vertices.h"
#include "mesh_test.h"
#include "tests/support/vec3.h"

namespace {

constexpr uint32_t UNWRITTEN = 0xffffffffu;

class StripsTest : public MeshTest {
   protected:
    void SetUp() override {
        MeshTest::SetUp();
        memset(stripIndices, 0xff, sizeof stripIndices);
    }

    // Checks one list: pairs (left, r), (right, r) on rows 0, step, ..., the closing pair on
    // the last row, and (unless an earlier build left more) nothing written after it.
    void expectList(int tableRow, int left, int right, int step, int length,
                    bool restUnwritten = true) {
        const uint32_t* list = stripIndices[tableRow];
        const int lastRow = viewer.gridRows - 1;
        for (int k = 0; k < (restUnwritten ? STRIP_ENTRIES : length); k++) {
            const int pair = k / 2;
            uint32_t want = UNWRITTEN;
            if (k < length) {
                const int row = pair < length / 2 - 1 ? pair * step : lastRow;
                want = static_cast<uint32_t>(cellIndex(k % 2 == 0 ? left : right, row));
            }
            ASSERT_EQ(list[k], want) << "table row " << tableRow << " entry " << k;
        }
    }

    void expectUnwritten(int tableRow) {
        for (int k = 0; k < STRIP_ENTRIES; k++)
            ASSERT_EQ(stripIndices[tableRow][k], UNWRITTEN) << "table row " << tableRow;
    }
};

TEST_F(StripsTest, ListsOfEachStep) {
    struct Case {
        int cols;
        int rows;
        int step;
        int strips;
        int lastStart;
        int seam;
        int length;
    };
    const Case cases[] = {
        {1404, 1404, 1, 1402, 1401, 1402, 2808},
        {1404, 1404, 2, 701, 1400, 1402, 1406},
        {1404, 1404, 3, 467, 1398, 1401, 938},
        // The last row is a multiple of the step: written once, by the closing pair.
        {1404, 1402, 3, 467, 1398, 1401, 936},
        {5, 7, 2, 1, 0, 2, 8},
        {403, 344, 3, 133, 396, 399, 232},
        // Too narrow for an ordinary strip; the seam still closes on itself.
        {2, 2, 1, 0, -1, 0, 4},
        {4, 3, 3, 0, -1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << " step " << c.step);
        memset(stripIndices, 0xff, sizeof stripIndices);
        setGrid(c.cols, c.rows, 1, -180, 180, 90, -90);
        viewer.builtStep = 0;
        buildStripIndices(c.step);
        EXPECT_EQ(viewer.builtStep, c.step);
        EXPECT_EQ(viewer.stripStep, c.step);
        EXPECT_EQ(viewer.stripLength, c.length);
        int strips = 0;
        for (int t = 0; t < STRIP_ROWS; t++) {
            if (t == c.cols - 1) {
                expectList(t, c.seam, 0, c.step, c.length);
            } else if (t % c.step == 0 && t <= c.lastStart) {
                expectList(t, t, t + c.step, c.step, c.length);
                strips++;
            } else {
                expectUnwritten(t);
            }
        }
        EXPECT_EQ(strips, c.strips);
    }
}

TEST_F(StripsTest, SeamJoinsTheLastStripToColumnZero) {
    setGlobe(1404, 1404);
    buildStripIndices(1);
    const uint32_t* seam = stripIndices[1403];
    EXPECT_EQ(seam[0], static_cast<uint32_t>(cellIndex(1402, 0)));
    EXPECT_EQ(seam[1], static_cast<uint32_t>(cellIndex(0, 0)));
    EXPECT_EQ(seam[2806], static_cast<uint32_t>(cellIndex(1402, 1403)));
    EXPECT_EQ(seam[2807], static_cast<uint32_t>(cellIndex(0, 1403)));
    // The last grid column belongs to no strip.
    for (int t = 0; t < 1404; t++) {
        for (int k = 0; k < viewer.stripLength; k++)
            ASSERT_LT(stripIndices[t][k] == UNWRITTEN ? 0u : stripIndices[t][k],
                      static_cast<uint32_t>(cellIndex(1403, 0)));
    }
}

TEST_F(StripsTest, StepChangeLeavesOtherRowsAsTheyWere) {
    setGlobe(1404, 1404);
    buildStripIndices(1);
    buildStripIndices(3);
    EXPECT_EQ(viewer.stripLength, 938);
    // Step 3 rewrites rows 0, 3, ..., 1398 and the seam row only.
    expectList(1401, 1401, 1402, 1, 2808);
    expectUnwritten(1402);
    expectList(1398, 1398, 1401, 3, 938, false);
    expectList(1403, 1401, 0, 3, 938, false);
    // Past the shorter lists the entries of the earlier build stay.
    EXPECT_EQ(stripIndices[0][938], static_cast<uint32_t>(cellIndex(0, 469)));
}

TEST_F(StripsTest, SameStepTouchesNothing) {
    setGlobe(1404, 1404);
    buildStripIndices(2);
    stripIndices[0][0] = 12345;
    viewer.stripStep = 7;
    viewer.stripLength = 99;
    viewer.gridRows = 10;
    buildStripIndices(2);
    EXPECT_EQ(stripIndices[0][0], 12345u);
    EXPECT_EQ(viewer.stripStep, 7);
    EXPECT_EQ(viewer.stripLength, 99);
    EXPECT_EQ(viewer.builtStep, 2);
}

// Each quad runs clockwise seen from outside, the side that front-face culling keeps.
TEST_F(StripsTest, QuadsWindClockwiseSeenFromOutside) {
    for (int sphere : {0, 1}) {
        for (int step : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "sphere " << sphere << " step " << step);
            setGrid(14, 11, sphere, -180, 180, 60, -60);
            fillBumpy();
            buildVertexPositions(1.0f);
            viewer.builtStep = 0;
            buildStripIndices(step);
            for (int c = 0; c < 14 - step - 1; c += step) {
                const uint32_t* list = stripIndices[c];
                for (int k = 0; k + 3 < viewer.stripLength; k += 2) {
                    const Position& p0 = positions[list[k]];
                    const Position& p1 = positions[list[k + 1]];
                    const Position& p2 = positions[list[k + 3]];
                    const float a[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
                    const float b[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
                    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                        a[0] * b[1] - a[1] * b[0]};
                    const float out[3] = {sphere ? p0.x : 0.0f, sphere ? p0.y : 0.0f,
                                          sphere ? p0.z : 1.0f};
                    ASSERT_LT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0f)
                        << "strip " << c << " entry " << k;
                }
            }
        }
    }
}

}  // namespace

namespace {

Vec3 point(uint32_t index) {
    return positionAt(static_cast<int>(index));
}

// Which way a triangle winds seen from outside the body: +1 or -1.
int winding(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 n = cross(minus(point(b), point(a)), minus(point(c), point(a)));
    return dot(n, point(a)) > 0 ? 1 : -1;
}

// The triangle's blend weights of the point where the line from the centre to dir meets it.
bool centreLineMeets(uint32_t a, uint32_t b, uint32_t c, const Vec3& dir) {
    const Vec3 e1 = minus(point(b), point(a));
    const Vec3 e2 = minus(point(c), point(a));
    const Vec3 pv = cross(dir, e2);
    const double det = dot(e1, pv);
    if (det == 0.0) return false;
    const Vec3 tv = minus({0, 0, 0}, point(a));
    const double u = dot(tv, pv) / det;
    const Vec3 qv = cross(tv, e1);
    const double v = dot(dir, qv) / det;
    return u >= 0 && v >= 0 && u + v <= 1;
}

}  // namespace

// A globe of cell centres stops half a row short of each pole; the caps close it there, wound
// like the strips beside them, so front-face culling treats them alike.
TEST_F(StripsTest, PoleCapsCloseAGlobeOfCellCentres) {
    setGlobe(48, 24);
    setCellArea(-180, 180, 90, -90);
    viewer.wholeGlobe = true;
    fillBumpy();
    buildVertexPositions(1.0f);
    buildPoleCaps();
    ASSERT_EQ(poleCapLength, 48);
    const int last = viewer.gridRows - 1;
    for (int cap = 0; cap < 2; cap++) {
        SCOPED_TRACE(cap == 0 ? "north" : "south");
        const int row = cap == 0 ? 0 : last;
        std::vector<bool> seen(48, false);
        for (int k = 0; k < poleCapLength; k++) {
            const uint32_t index = poleCaps[cap][k];
            ASSERT_EQ(index % MAX_GRID, static_cast<uint32_t>(row));
            seen[index / MAX_GRID] = true;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 48) << "every column once";

        // The strips' quads along the cap: (c, r), (c + 1, r), (c + 1, r + 1).
        const int quadRow = cap == 0 ? 0 : last - 1;
        const int strip =
            winding(cellIndex(5, quadRow), cellIndex(6, quadRow), cellIndex(6, quadRow + 1));
        const uint32_t* fan = poleCaps[cap];
        int meets = 0;
        for (int k = 1; k + 1 < poleCapLength; k++) {
            EXPECT_EQ(winding(fan[0], fan[k], fan[k + 1]), strip) << k;
            meets += centreLineMeets(fan[0], fan[k], fan[k + 1], {0, cap == 0 ? 1.0 : -1.0, 0});
        }
        EXPECT_GE(meets, 1) << "the pole itself lies under the cap";
    }

    // Grids whose rows reach the poles, or that do not wrap round, have no caps.
    setGlobe(48, 24);
    viewer.wholeGlobe = true;
    buildPoleCaps();
    EXPECT_EQ(poleCapLength, 0);
    setGrid(48, 24, 1, -40, 80, 90, -30);
    setCellArea(-40, 80, 90, -30);
    viewer.wholeGlobe = false;
    buildPoleCaps();
    EXPECT_EQ(poleCapLength, 0);
}
