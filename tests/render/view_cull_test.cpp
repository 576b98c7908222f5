// The strip walk's trim for the view against the exact trim quad by quad: in views from every
// side, near and far, rolled and in windows of every shape, no quad with a face toward the eye
// inside the frustum is ever left out, also where the relief stands a hundred times its height
// and the faces turned away are trimmed by the view alone; and the trim does leave out most of
// what a close view cannot see.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/cull_table.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/cull.h"
#include "render/trackball.h"
#include "render/view_bounds.h"
#include "tests/support/view_reference.h"

namespace {

struct Terrain {
    const char* name;
    int cols, rows;
    int sphere;
    int west, east, north, south;
    int exaggeration;
    // The relief the table was made for: the table's own trim holds (and is all zero here) when
    // it is the exaggeration, the view trims faces turned away when it is not.
    int tableExaggeration;
};

struct Window {
    int width, height;
};

class ViewCullTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cullTable, 0, sizeof cullTable);
    }

    // Rough relief: a slope, ridges, a deep pit and single-point spikes, so that faces lean
    // every way and stand up past the limb.
    void build(const Terrain& t) {
        viewer.gridCols = t.cols;
        viewer.gridRows = t.rows;
        viewer.sphereFlag = t.sphere;
        setArea(t.west, t.east, t.north, t.south);
        viewer.wholeGlobe = isWholeGlobe();
        uint32_t state = 99;
        for (int c = 0; c < t.cols; c++) {
            for (int r = 0; r < t.rows; r++) {
                state = state * 1664525u + 1013904223u;
                int h = 4000 + (c * 13) % 3000 + ((c / 20 + r / 15) % 2) * 2500;
                if (c > t.cols / 3 && c < t.cols / 3 + 8 && r > t.rows / 2 && r < t.rows / 2 + 8)
                    h = 0;
                if (state % 97 == 0) h = 20000;
                cells[cellIndex(c, r)].height = static_cast<int16_t>(h);
            }
        }
        viewer.heightMin = 0.0f;
        viewer.heightMax = 20000.0f;
        viewer.exaggeration = t.exaggeration;
        viewer.cullExaggeration = t.tableExaggeration;
        viewer.verticalScale = verticalScaleFor(viewer.heightMax);
        ::testing::internal::CaptureStdout();
        buildVertexPositions(1.0f);
        ::testing::internal::GetCapturedStdout();
        viewer.builtStep = 0;
        forgetRunBounds();
    }

    // A view facing (lng, lat), rolled about the view axis.
    static void randomView(std::mt19937& random, float zoom, const Window& w, CullView* view) {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        setView(360.0f * unit(random), -90.0f + 180.0f * unit(random));
        const float zAxis[3] = {0.0f, 0.0f, 1.0f};
        foldSpin(viewer.objectTrackball.matrix, 360.0f * unit(random), zAxis);
        viewFor(viewer.objectTrackball.matrix, zoom, w.width, w.height, view);
    }

    // Quads that show in one view but were left out of every piece the walk sent; adds the
    // entries the walk sent and those it would send uncut.
    static int shownQuadsLeftOut(const CullView& view, long long* sent, long long* whole,
                                 long long* exactSent) {
        std::vector<std::vector<const CulledStrip*>> byRow(STRIP_ROWS);
        cullStrips(&view);
        for (int i = 0; i < culledStripCount; i++) {
            byRow[culledStrips[i].row].push_back(&culledStrips[i]);
            *sent += culledStrips[i].count;
        }
        std::vector<int> rows;
        for (int c = 0; c < viewer.gridCols - viewer.stripStep - 1; c += viewer.stripStep)
            rows.push_back(c);
        if (viewer.wholeGlobe) rows.push_back(viewer.gridCols - 1);
        const int quads = viewer.stripLength / 2 - 1;
        int leftOut = 0;
        for (int row : rows) {
            *whole += viewer.stripLength;
            int first, last;
            if (exactStripTrim(view, row, &first, &last)) *exactSent += 2 * (last - first) + 4;
            for (int quad = 0; quad < quads; quad++) {
                // A piece of entries [offset, offset + count) draws the quads whose two pairs
                // it holds.
                bool drawn = false;
                for (const CulledStrip* s : byRow[row])
                    drawn =
                        drawn || (s->offset <= 2 * quad && 2 * quad + 4 <= s->offset + s->count);
                if (drawn || !quadShows(view, row, quad)) continue;
                if (leftOut++ < 3) ADD_FAILURE() << "row " << row << " quad " << quad << " shows";
            }
        }
        return leftOut;
    }
};

TEST_F(ViewCullTest, NoQuadThatShowsIsLeftOutAtAnyZoomShapeOrRelief) {
    const Terrain terrains[] = {
        {"whole globe, relief x100 past its table's", MAX_GRID, MAX_GRID, 1, -180, 180, 90, -90,
         100, 10},
        {"whole globe, its table's relief x1", MAX_GRID, MAX_GRID, 1, -180, 180, 90, -90, 1, 1},
        {"small globe without a table, x100", 301, 151, 1, -180, 180, 90, -90, 100, 0},
        {"partial sphere, x50", 200, 97, 1, -30, 60, 40, -20, 50, 0},
        {"flat patch, x20", 403, 344, 0, -85, -84, 37, 36, 20, 0},
    };
    const float zooms[] = {-300.0f, -200.0f, -130.0f, -90.0f, -60.0f};
    const Window windows[] = {{640, 640}, {800, 450}, {300, 700}};
    for (const Terrain& t : terrains) {
        SCOPED_TRACE(t.name);
        build(t);
        std::mt19937 random(5);
        for (int step = 1; step <= 3; step++) {
            buildStripIndices(step);
            buildCullBounds();
            for (float zoom : zooms) {
                long long sent = 0;
                long long whole = 0;
                long long exactSent = 0;
                int cut = 0;
                for (int v = 0; v < 12; v++) {
                    CullView view;
                    randomView(random, zoom, windows[v % 3], &view);
                    cut += shownQuadsLeftOut(view, &sent, &whole, &exactSent);
                }
                EXPECT_EQ(cut, 0) << "step " << step << " zoom " << zoom;
                // Close in, the frustum holds a small part of the body: a trim that left out
                // little would keep most of the strips.
                if (zoom == -60.0f) {
                    EXPECT_LT(sent, whole * 4 / 5)
                        << "step " << step << ": sent " << sent << " of " << whole
                        << " entries, the exact trim " << exactSent;
                }
            }
        }
    }
}

TEST_F(ViewCullTest, EveryQuadIsInItsRunsBoundsAtEveryStep) {
    // For quads picked all over the lists: a view that sees only a column round one corner must
    // find neither of the two runs that hold the quad (from the strip's start and from its
    // end) outside it, and one whose eye stands right in front of one of its faces must not
    // find the run from the start turned away.
    const Terrain terrains[] = {
        {"whole globe x100", MAX_GRID, MAX_GRID, 1, -180, 180, 90, -90, 100, 10},
        {"odd small globe x20", 301, 151, 1, -180, 180, 90, -90, 20, 0},
        {"flat patch x4", 403, 344, 0, -85, -84, 37, 36, 4, 0},
    };
    for (const Terrain& t : terrains) {
        SCOPED_TRACE(t.name);
        build(t);
        std::mt19937 random(11);
        for (int step = 1; step <= 3; step++) {
            buildStripIndices(step);
            buildCullBounds();
            ASSERT_TRUE(runBoundsBuilt(true));
            std::vector<int> rows;
            for (int g = 0; g < CULL_GROUPS; g++) {
                int inGroup[7];
                const int n = groupStrips(g, inGroup);
                rows.insert(rows.end(), inGroup, inGroup + n);
            }
            const int quads = viewer.stripLength / 2 - 1;
            const int perRun = CULL_RUN_ROWS / step;
            int missed = 0;
            for (int i = 0; i < 20000; i++) {
                const int row = rows[random() % rows.size()];
                const int quad = static_cast<int>(random() % quads);
                const int group = row / CULL_GROUP_COLUMNS;
                const int runs[2] = {quad / perRun, (quads - 1 - quad) / perRun};
                const uint32_t* e = &stripIndices[row][2 * quad];
                const Position* corner[4] = {&positions[e[0]], &positions[e[1]], &positions[e[3]],
                                             &positions[e[2]]};
                const Position& p = *corner[random() % 4];
                CullView column = {};
                const double planes[5][4] = {{1, 0, 0, -p.x},
                                             {-1, 0, 0, p.x},
                                             {0, 1, 0, -p.y},
                                             {0, -1, 0, p.y},
                                             {0, 0, 1, -p.z}};
                memcpy(column.planes, planes, sizeof planes);
                column.eyeDistance = 1.0;
                column.eyeAxis[2] = 1.0;
                // A face of the quad, and an eye a unit in front of it; every plane takes all.
                const Position& a = *corner[0];
                const Position& b = *corner[1 + random() % 2];
                const Position& c = *corner[3];
                const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
                const double ac[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
                double n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                               ac[0] * ab[1] - ac[1] * ab[0]};
                const double length = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                CullView front = {};
                for (auto& plane : front.planes) {
                    plane[0] = 1.0;
                    plane[3] = 1e9;
                }
                const double eye[3] = {a.x + n[0] / length, a.y + n[1] / length,
                                       a.z + n[2] / length};
                memcpy(front.eye, eye, sizeof eye);
                front.eyeDistance = sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
                for (int k = 0; k < 3; k++)
                    front.eyeAxis[k] = eye[k] / front.eyeDistance;
                // Faces are trimmed only by runs from the strips' start.
                bool hidden[CULL_RUNS];
                hiddenRuns(front, group, runCount(), true, 0, hidden);
                const bool facing = length < 1e-4 || !hidden[runs[0]];
                for (int end = 0; end < 2; end++) {
                    const bool inBox = !runHidden(column, end == 1, group, runs[end]);
                    if ((!inBox || (end == 0 && !facing)) && missed++ < 3) {
                        ADD_FAILURE()
                            << "step " << step << " row " << row << " quad " << quad
                            << (end ? " from the end" : " from the start")
                            << (inBox ? "" : ": corner outside the box")
                            << (end == 1 || facing ? ""
                                                   : ": face toward the eye taken as turned away");
                    }
                }
            }
        }
    }
}

TEST_F(ViewCullTest, LinesAndPointsKeepTheFarSide) {
    // Seen whole from afar, half the globe turns away; drawn as lines or points it shows
    // through, and every strip goes whole.
    build({"whole globe x1", MAX_GRID, MAX_GRID, 1, -180, 180, 90, -90, 1, 10});
    buildStripIndices(3);
    float facing[16];
    rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, facing);
    CullView view;
    viewFor(facing, -300.0f, 640, 640, &view);
    for (unsigned int primitive : {GL_LINE_STRIP, GL_POINTS}) {
        viewer.primitive = primitive;
        buildCullBounds();
        cullStrips(&view);
        ASSERT_EQ(culledStripCount, 468) << primitive;
        for (int i = 0; i < culledStripCount; i++)
            ASSERT_EQ(culledStrips[i].count, viewer.stripLength) << culledStrips[i].row;
    }
    viewer.primitive = GL_QUAD_STRIP;
    buildCullBounds();
    cullStrips(&view);
    long long sent = 0;
    for (int i = 0; i < culledStripCount; i++)
        sent += culledStrips[i].count;
    EXPECT_LT(sent, 468LL * viewer.stripLength * 7 / 10) << "solid, the far side goes";
}

TEST_F(ViewCullTest, TheTablesTrimStaysWhereTheViewSeesMore) {
    // At the table's relief the table decides which faces turn away; the view only adds what
    // lies outside the frustum, and a group the table leaves too short to draw stays undrawn.
    build({"whole globe", MAX_GRID, MAX_GRID, 1, -180, 180, 90, -90, 10, 10});
    buildStripIndices(1);
    buildCullBounds();
    uint8_t(*slice)[2] = cullTable[0][0][0];
    slice[10][0] = 40;
    slice[10][1] = 50;
    slice[11][0] = 120;
    slice[11][1] = 113;
    CullView view;
    float facing[16];
    rotationMatrix(0.0f, 1.0f, 0.0f, 0.0f, facing);
    viewFor(facing, -300.0f, 640, 640, &view);
    cullStrips(&view);
    int seen10 = 0;
    for (int i = 0; i < culledStripCount; i++) {
        const CulledStrip& s = culledStrips[i];
        EXPECT_NE(s.row / 6, 11) << "row " << s.row;
        if (s.row / 6 != 10) continue;
        seen10++;
        EXPECT_GE(s.offset, 12 * 40);
        EXPECT_LE(s.offset + s.count, 2808 - 12 * 50);
    }
    EXPECT_EQ(seen10, 6);
}

}  // namespace
