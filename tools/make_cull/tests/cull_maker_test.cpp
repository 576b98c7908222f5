/*
 * Holds the cull table maker's bounds against random views, eyes and points, and its tables and
 * input checks against known outcomes. The limit tests draw a bucket and a shape, skip the draws
 * that fail the limit, and check by direct geometry that the passing ones really are hidden; a
 * minimum count of passes keeps them from checking nothing. The shell and table tests run on
 * synthetic globes built in memory, the input tests on files in a temporary folder. The code under
 * test works on global state, so both fixtures reset it first.
 */
#include "tools/make_cull/cull_maker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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
#include "render/frame.h"
#include "render/trackball.h"
#include "tools/make_cull/globe_input.h"

namespace {

constexpr double RAD = 3.14159265358979323846 / 180.0;

// Per band: the eye distances a zoom inside it gives, its far end included.
const double bandNear[CULL_BANDS] = {140.0, 110.0, 50.0};
const double bandFar[CULL_BANDS] = {300.0, 140.0, 110.0};

// The longitude and latitude ranges of a bucket's window, in degrees.
void windowRange(int lngBucket, int latBucket, double range[4]) {
    // Bucket 0 spans -9 to 9 degrees and bucket 20 spans 351 to 369, which is the same window one
    // turn on.
    range[0] = 18.0 * lngBucket - 9.0;
    range[1] = 18.0 * lngBucket + 9.0;
    // The end buckets are cut at the poles: bucket 0 would start at -94.5 and keeps -90 to -85.5,
    // bucket 20 keeps 85.5 to 90.
    range[2] = std::max(-90.0, 9.0 * latBucket - 94.5);
    range[3] = std::min(90.0, 9.0 * latBucket - 85.5);
}

// A view direction drawn from inside the window.
void randomView(std::mt19937& random, int lngBucket, int latBucket, double out[3]) {
    double range[4];
    windowRange(lngBucket, latBucket, range);
    std::uniform_real_distribution<double> lng(range[0], range[1]);
    std::uniform_real_distribution<double> lat(range[2], range[3]);
    viewDirection(lng(random), lat(random), out);
}

// Three normal deviates give a direction spread evenly over the sphere, which evenly drawn
// coordinates would not. A vector too short to divide by is drawn again.
void randomUnit(std::mt19937& random, double out[3]) {
    std::normal_distribution<double> n(0.0, 1.0);
    double len = 0.0;
    do {
        for (int k = 0; k < 3; k++)
            out[k] = n(random);
        len = sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    } while (len < 1e-6);
    for (int k = 0; k < 3; k++)
        out[k] /= len;
}

double dot3(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Sets by hand the grid size, sphere flag and area that readGlobe would demand of a launch file,
// so these tests need no files. The table is cleared because tests write into it and it outlives
// each of them.
class CullMakerTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        viewer.gridCols = MAX_GRID;
        viewer.gridRows = MAX_GRID;
        viewer.sphereFlag = 1;
        setArea(-180, 180, 90, -90);
        viewer.wholeGlobe = true;
        memset(cullTable, 0, sizeof cullTable);
    }

    // A globe whose stored height is height(col, row), built as the loader builds it.
    void buildGlobe(int (*height)(int col, int row), float verticalScale) {
        // Starts at 0, so a height function that is negative throughout would leave heightMax at 0
        // instead of its true peak.
        int high = 0;
        for (int c = 0; c < MAX_GRID; c++) {
            for (int r = 0; r < MAX_GRID; r++) {
                // Heights must fit in 16 bits; the functions below stay between 100 and 9900.
                cells[cellIndex(c, r)].height = static_cast<int16_t>(height(c, r));
                high = std::max(high, height(c, r));
            }
        }
        viewer.heightMax = static_cast<float>(high);
        viewer.verticalScale = verticalScale;
        buildVertexPositions(1.0f);
    }
};

TEST_F(CullMakerTest, MaxViewDotBoundsEveryDirectionOfTheWindowAndNoMore) {
    // Pole caps, the windows round longitude 0/360, an equatorial and a mid-latitude one.
    const int windows[][2] = {{0, 0}, {0, 1}, {20, 20}, {0, 10}, {20, 10}, {7, 10}, {13, 4}};
    std::mt19937 random(5);
    for (const auto& w : windows) {
        ViewWindow window;
        setViewWindow(w[0], w[1], &window);
        double range[4];
        windowRange(w[0], w[1], range);
        for (int trial = 0; trial < 300; trial++) {
            double x[3];
            randomUnit(random, x);
            // Below any dot product of two unit vectors, so the first sample replaces it.
            double sampled = -2.0;
            const int n = 90;
            // Both loops include their end value, giving 91 x 91 samples with the window's edges
            // and corners among them. That matters because the peak for an x outside the window
            // lies on its border.
            for (int i = 0; i <= n; i++) {
                for (int j = 0; j <= n; j++) {
                    double v[3];
                    viewDirection(range[0] + (range[1] - range[0]) * i / n,
                                  range[2] + (range[3] - range[2]) * j / n, v);
                    sampled = std::max(sampled, dot3(v, x));
                }
            }
            const double bound = maxViewDot(window, x);
            // The bound may fall short of a sample only by rounding; a smaller bound would let
            // faces be cut that some view in the window can see.
            EXPECT_GE(bound, sampled - 1e-12) << "window " << w[0] << "," << w[1];
            // Samples 0.2 degrees apart come within 1 - cos(0.15 degree) of the true peak.
            EXPECT_LE(bound, sampled + 1e-5) << "window " << w[0] << "," << w[1];
        }
    }
}

TEST_F(CullMakerTest, WindowsHoldTheViewsTheViewerFilesUnderThem) {
    // Views set the way a landmark jump sets them, then rolled about the view axis as a drag
    // can: the viewer's own angles must fall in the bucket whose window holds the view.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> lng(0.0f, 360.0f);
    std::uniform_real_distribution<float> lat(-90.0f, 90.0f);
    std::uniform_real_distribution<float> roll(-180.0f, 180.0f);
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    for (int trial = 0; trial < 2000; trial++) {
        const float l = lng(random);
        // The first 20 trials step from 90 down to 89.81 degrees, close to the pole, where a small
        // change of direction swings the longitude widely. Random latitudes would seldom land
        // there.
        const float a = trial < 20 ? 90.0f - trial * 0.01f : lat(random);
        setView(l, a);
        foldSpin(viewer.objectTrackball.matrix, roll(random), zAxis);
        const float* m = viewer.objectTrackball.matrix;
        double expected[3];
        viewDirection(l, a, expected);
        // The third row of the column-major rotation is the body direction that it turns onto the
        // eye's z axis. A roll about that axis leaves the row unchanged, so it must still match
        // the direction of the angles before the roll.
        const double third[3] = {m[2], m[6], m[10]};
        EXPECT_NEAR(dot3(expected, third), 1.0, 1e-6) << l << " " << a;

        // The angles are recovered from the rolled matrix, not taken from l and a, because the
        // bucket has to follow from what the viewer itself computes. They must be stored before
        // the slice is chosen.
        viewAnglesFromMatrix(m, &viewer.viewLng, &viewer.viewLat);
        chooseCullSlice();
        ViewWindow window;
        setViewWindow(viewer.cullLngBucket, viewer.cullLatBucket, &window);
        // Inside the window the largest dot product with the view itself is 1; the margin the
        // maker adds is a quarter of a degree, 1 - cos(0.25 degree) = 9.5e-6.
        EXPECT_GT(maxViewDot(window, third), 1.0 - 9.5e-6) << l << " " << a;
    }
}

// Writes skip counts into one group by hand and compares two readings of them: the quads that
// runQuadRange assigns to the skipped runs, which the maker must prove hidden, and the quads that
// cullStrips stops sending. A difference of one quad would either open a hole in the terrain or
// draw a quad already counted as cut.
TEST_F(CullMakerTest, RunsFromEitherEndAreTheQuadsTheDrawerLeavesOut) {
    struct Case {
        int skipStart, skipEnd;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {0, 1}, {2, 3}, {117, 100}, {0, 231}, {231, 0}};
    const int group = 100;
    for (int step = 1; step <= 3; step++) {
        buildStripIndices(step);
        // Strip entries come in pairs, and n pairs in a row enclose n - 1 quads.
        const int quads = viewer.stripLength / 2 - 1;
        for (const Case& c : cases) {
            uint8_t* skip = cullTable[0][0][0][group];
            skip[0] = static_cast<uint8_t>(c.skipStart);
            skip[1] = static_cast<uint8_t>(c.skipEnd);
            std::vector<bool> cut(quads, false);
            // Runs are numbered from the strip's start here and from its end in the next loop, as
            // the first argument says. Both loops mark the half-open range from first to last.
            for (int run = 0; run < c.skipStart; run++) {
                int first, last;
                runQuadRange(false, run, &first, &last);
                for (int i = first; i < last; i++)
                    cut[i] = true;
            }
            for (int run = 0; run < c.skipEnd; run++) {
                int first, last;
                runQuadRange(true, run, &first, &last);
                for (int i = first; i < last; i++)
                    cut[i] = true;
            }
            // cullStrips takes its slice from these three fields, so they must name the slice that
            // was filled in above.
            viewer.cullBand = viewer.cullLngBucket = viewer.cullLatBucket = 0;
            cullStrips();
            bool found = false;
            for (int k = 0; k < culledStripCount; k++) {
                // Column 600 is the group's first and is divisible by 1, 2 and 3, so its strip
                // exists at every step tested.
                if (culledStrips[k].row != group * 6) continue;
                found = true;
                // Quad i joins pairs i and i + 1; it is drawn when both pairs are sent.
                const int firstPair = culledStrips[k].offset / 2;
                const int pairs = culledStrips[k].count / 2;
                for (int i = 0; i < quads; i++) {
                    // An offset of 12 and a count of 20 mean pairs 6 to 15, so quads 6 to 14 are
                    // drawn; quad 15 would need pair 16.
                    const bool drawn = i >= firstPair && i + 1 < firstPair + pairs;
                    EXPECT_EQ(drawn, !cut[i]) << "step " << step << " cut " << c.skipStart << "/"
                                              << c.skipEnd << " quad " << i;
                }
            }
            // None of the cases hides the whole strip. Without this check a strip that went
            // missing would be compared with nothing and pass.
            EXPECT_TRUE(found) << "step " << step;
        }
    }
}

// Draws a face and a bucket, and where the limit calls the face turned away, checks that eyes all
// over the window lie behind its plane.
TEST_F(CullMakerTest, FaceLimitKeepsEveryEyeOfTheSliceBehindTheFace) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int passed = 0;
    for (int trial = 0; trial < 4000; trial++) {
        const int band = trial % CULL_BANDS;
        const int lngBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        const int latBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        ViewWindow window;
        setViewWindow(lngBucket, latBucket, &window);
        // A face near the surface whose normal leans up to 60 degrees off its point's radius.
        double point[3];
        randomUnit(random, point);
        const double radius = 43.0 + 4.0 * unit(random);
        double normal[3];
        // Draws until the normal falls in the 60 degree cone round the radius. The cone covers a
        // quarter of the sphere, so about four draws are needed.
        for (;;) {
            randomUnit(random, normal);
            if (dot3(normal, point) > cos(60.0 * RAD)) break;
        }
        double p[3];
        for (int k = 0; k < 3; k++)
            p[k] = point[k] * radius;
        // A single face has a single normal, hence a spread of 0; the plane's offset is the
        // point's component along that normal.
        const double limit = faceLimit(dot3(p, normal), radius, 0.0, band);
        // A limit promises something only when it is met. A face over it may still be hidden, so
        // nothing can be checked.
        if (maxViewDot(window, normal) > limit) continue;
        passed++;
        for (int eye = 0; eye < 20; eye++) {
            double v[3];
            randomView(random, lngBucket, latBucket, v);
            // Alternates between the two ends of the band, 110 and 140 for band 1. The eye's
            // height over the plane is linear in its distance, so if both ends lie behind the
            // face, the distances between them do too.
            const double d = bandNear[band] + (bandFar[band] - bandNear[band]) * (eye % 2);
            const double toEye[3] = {d * v[0] - p[0], d * v[1] - p[1], d * v[2] - p[2]};
            EXPECT_LT(dot3(toEye, normal), 0.0) << "band " << band;
        }
    }
    // A limit that almost never passed would satisfy the loop above without testing anything.
    EXPECT_GT(passed, 500);
}

TEST_F(CullMakerTest, FloorLimitPutsTheFloorBetweenEveryEyeOfTheSliceAndThePoint) {
    // measureShell would fill these flags from a globe; none is built here, so every band is
    // declared clear.
    globeFigures.eyeClear[0] = globeFigures.eyeClear[1] = globeFigures.eyeClear[2] = true;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int passed = 0;
    for (int trial = 0; trial < 4000; trial++) {
        const int band = trial % CULL_BANDS;
        const int lngBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        const int latBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        ViewWindow window;
        setViewWindow(lngBucket, latBucket, &window);
        double dir[3];
        randomUnit(random, dir);
        const double radius = 44.0 + 3.0 * unit(random);
        // The floor lies between 0.001 and 2.001 below the point, never at or above it.
        const double floor = radius - 2.0 * unit(random) - 0.001;
        if (maxViewDot(window, dir) > floorLimit(floor, radius, 0.0, band)) continue;
        passed++;
        for (int eye = 0; eye < 20; eye++) {
            double v[3];
            randomView(random, lngBucket, latBucket, v);
            const double d = bandNear[band] + (bandFar[band] - bandNear[band]) * unit(random);
            // Nearest approach to the centre of the segment from the eye to the point.
            const double e[3] = {d * v[0], d * v[1], d * v[2]};
            const double p[3] = {dir[0] * radius, dir[1] * radius, dir[2] * radius};
            const double seg[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
            // The parameter of the point on the eye's line nearest the centre, held to the stretch
            // between eye and point. With the eye at 100 and the point at -45 on one axis, t is
            // 14500 / 21025 = 0.69 and the line meets the centre. With the point at +45, t would
            // be 1.82 and is cut to 1, leaving the point itself at 45, above the floor.
            const double t = std::max(0.0, std::min(1.0, -dot3(e, seg) / dot3(seg, seg)));
            const double near[3] = {e[0] + t * seg[0], e[1] + t * seg[1], e[2] + t * seg[2]};
            EXPECT_LT(sqrt(dot3(near, near)), floor) << "band " << band;
        }
    }
    EXPECT_GT(passed, 500);
}

// Places a sphere that passes both limits before eyes with random distance, roll and window shape,
// and checks that no sampled point of it falls inside the view pyramid.
TEST_F(CullMakerTest, FrustumLimitsKeepTheSphereOutOfEveryWindowShapeAndRoll) {
    std::mt19937 random(6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int passed = 0;
    for (int trial = 0; trial < 6000; trial++) {
        const int band = 1 + trial % 2;  // the far band reaches too far to leave anything out
        const int lngBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        const int latBucket = static_cast<int>(unit(random) * CULL_BUCKETS);
        ViewWindow window;
        setViewWindow(lngBucket, latBucket, &window);
        double dir[3];
        randomUnit(random, dir);
        const double distance = 43.0 + 4.0 * unit(random);
        const double sphere = 0.8 * unit(random);
        double front, back;
        frustumLimits(distance, sphere, band, &front, &back);
        const double opposite[3] = {-dir[0], -dir[1], -dir[2]};
        // Both tests must pass: one bounds how far the views may lean toward the sphere's centre,
        // the other how far away from it.
        if (maxViewDot(window, dir) > front || maxViewDot(window, opposite) > back) continue;
        passed++;
        for (int eye = 0; eye < 10; eye++) {
            double v[3];
            randomView(random, lngBucket, latBucket, v);
            const double d = bandNear[band] + (bandFar[band] - bandNear[band]) * unit(random);
            // Eye axes: forward toward the centre, a random roll, and a window whose longer
            // side has the half extent 0.245.
            double up[3];
            randomUnit(random, up);
            // Taking out the part along v leaves an up vector square to the line of sight; its
            // random direction is what supplies the roll.
            const double along = dot3(up, v);
            for (int k = 0; k < 3; k++)
                up[k] -= along * v[k];
            const double upLen = sqrt(dot3(up, up));
            for (int k = 0; k < 3; k++)
                up[k] /= upLen;
            const double side[3] = {up[1] * v[2] - up[2] * v[1], up[2] * v[0] - up[0] * v[2],
                                    up[0] * v[1] - up[1] * v[0]};
            const double aspect = 0.3 + 0.7 * unit(random);
            // Odd eyes get a wide window and even eyes a tall one. An aspect of 0.5 gives half
            // extents of 0.245 and 0.1225 per unit of depth.
            const double halfW = eye % 2 ? 0.245 : 0.245 * aspect;
            const double halfH = eye % 2 ? 0.245 * aspect : 0.245;
            for (int s = 0; s < 30; s++) {
                double off[3];
                randomUnit(random, off);
                double x[3];
                // A point within the sphere, taken relative to the eye at d * v.
                for (int k = 0; k < 3; k++)
                    x[k] = dir[k] * distance + off[k] * sphere * unit(random) - d * v[k];
                // The eye looks along -v, so depth grows toward the centre and is negative behind
                // the eye. At depth 60 the longer side reaches 0.245 x 60 = 14.7 from the axis.
                const double depth = -dot3(x, v);
                const bool inside = depth > 0.0 && fabs(dot3(x, side)) <= halfW * depth &&
                                    fabs(dot3(x, up)) <= halfH * depth;
                EXPECT_FALSE(inside) << "band " << band;
            }
        }
    }
    EXPECT_GT(passed, 500);
}

// The same height everywhere, so the globe has no relief and what it hides can be told from
// geometry alone.
int smoothSphere(int, int) {
    return 100;
}

// Smooth swells whose lows and highs lie a few degrees apart, so that the lowest face near an
// axis depends on how far round it one looks.
int swells(int col, int row) {
    // Column 1404 would be 360 degrees, so the last column stops one step short of the first and
    // the seam is not doubled.
    const double theta = col * 360.0 / MAX_GRID * RAD;
    // The rows take in both poles: row 0 is at 90 degrees and row 1403 at -90, hence the division
    // by 1403.
    const double phi = (90.0 - row * 180.0 / (MAX_GRID - 1)) * RAD;
    return static_cast<int>(5000.0 + 4900.0 * sin(23.0 * theta) * cos(17.0 * phi));
}

// Compares the floor search with a plain scan of every step-3 quad for each axis and angle. The
// order of the first three calls is fixed: the strips index the positions, and measureShell reads
// the faces of the strips just built.
TEST_F(CullMakerTest, ShellFloorStaysBelowEveryFaceThatReachesNearTheAxis) {
    buildGlobe(swells, 4.0f);
    buildStripIndices(3);
    measureShell();
    // Axes at the poles, on the seam between the last and the first column, and anywhere.
    std::vector<std::vector<double>> axes = {
        {0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.3, 1.0}, {-0.02, 0.0, 1.0}, {0.01, -0.9, 0.05}};
    std::mt19937 random(9);
    for (int i = 0; i < 15; i++) {
        double a[3];
        randomUnit(random, a);
        axes.push_back({a[0], a[1], a[2]});
    }
    const double angles[] = {0.5 * RAD, 2.0 * RAD, 5.0 * RAD, 12.0 * RAD};
    const int quads = viewer.stripLength / 2 - 1;
    int checked = 0;
    for (std::vector<double>& axis : axes) {
        // The axes are listed at any length, while shellFloor and the angle test below need unit
        // vectors.
        const double len = sqrt(dot3(axis.data(), axis.data()));
        for (double& k : axis)
            k /= len;
        for (double angle : angles) {
            const double floor = shellFloor(axis.data(), angle);
            // Every quad of the step-3 strips with a corner that near: its lowest corner lies
            // no nearer the centre than its faces do.
            for (int c = 0; c < MAX_GRID; c++) {
                // Keeps the columns taken as strips at step 3: multiples of 3 up to 1398, and the
                // last column, 1403.
                if (!(c % 3 == 0 && c < MAX_GRID - 4) && c != MAX_GRID - 1) continue;
                for (int i = 0; i < quads; i++) {
                    bool near = false;
                    double lowest = 1e30;
                    for (int k = 0; k < 4; k++) {
                        // Quad i owns entries 2i to 2i + 3, sharing its last two with the next
                        // quad.
                        const Position& p = positions[stripIndices[c][2 * i + k]];
                        const double v[3] = {p.x, p.y, p.z};
                        const double r = sqrt(dot3(v, v));
                        // The corner is not a unit vector, so the cosine is scaled by its length
                        // r. One corner within the angle is enough for the whole quad to count.
                        near = near || dot3(v, axis.data()) >= r * cos(angle);
                        lowest = std::min(lowest, r);
                    }
                    if (!near) continue;
                    checked++;
                    // Stops at the first failure, since a wrong floor could otherwise print a
                    // message for thousands of quads.
                    ASSERT_LE(floor, lowest + 1e-6)
                        << "axis " << axis[0] << "," << axis[1] << "," << axis[2] << " angle "
                        << angle / RAD << " strip " << c << " quad " << i;
                }
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST_F(CullMakerTest, SmoothSphereLosesItsFarSideAndKeepsWhatFacesTheEye) {
    buildGlobe(smoothSphere, 0.0f);
    makeCullTable();
    // Group g holds longitudes near 6 g x 360 / 1404 degrees; row 702 is the equator.
    auto hidesEquator = [](const uint8_t* skip) {
        // Tells whether the equator's row is cut: by the whole strip, from the start or from the
        // end. From the start 117 runs reach row 702 and still keep it, while 118 hide it; from
        // the end 116 runs leave row 707 as the last and 117 leave row 701, which hides it.
        return skip[0] == CULL_RUNS || 6 * skip[0] > 702 || 1403 - 6 * skip[1] < 702;
    };
    for (int band = 0; band < CULL_BANDS; band++) {
        for (int lng = 0; lng < CULL_BUCKETS; lng++) {
            // The group under the middle of the window, 11.7 groups per bucket, rounded. Bucket 7
            // gives 81.9 and so group 82; bucket 20 gives 234, which wraps to group 0.
            const int facing = static_cast<int>(lng * 18.0 / 360.0 * 1404.0 / 6.0 + 0.5) % 234;
            // Half of the 234 groups further on is the opposite side of the globe.
            const int behind = (facing + 117) % 234;
            // Latitude bucket 10 is centred on the equator, so the facing group must keep that row
            // and the group behind must vanish entirely.
            EXPECT_FALSE(hidesEquator(cullTable[band][lng][10][facing])) << band << " " << lng;
            EXPECT_EQ(cullTable[band][lng][10][behind][0], CULL_RUNS) << band << " " << lng;
        }
        for (int lng = 0; lng < CULL_BUCKETS; lng++) {
            for (int lat = 0; lat < CULL_BUCKETS; lat++) {
                for (int g = 0; g < CULL_GROUPS; g++) {
                    const uint8_t* skip = cullTable[band][lng][lat][g];
                    // An entry takes one of two forms: the whole strip cut, with the second count
                    // 0, or two counts that together come to at most 231 runs, so the cuts from
                    // both ends cannot meet.
                    EXPECT_TRUE(skip[0] == CULL_RUNS ? skip[1] == 0 : skip[0] + skip[1] <= 231);
                }
            }
        }
    }
    // A nearer eye sees less of a smooth ball, so every slice of a nearer band cuts as much.
    long long fewer = 0;
    for (int lng = 0; lng < CULL_BUCKETS; lng++) {
        for (int lat = 0; lat < CULL_BUCKETS; lat++) {
            for (int g = 0; g < CULL_GROUPS; g++) {
                for (int band = 1; band < CULL_BANDS; band++) {
                    // A higher band index means a nearer eye, so each band is compared with the
                    // one before it.
                    const uint8_t* near = cullTable[band][lng][lat][g];
                    const uint8_t* far = cullTable[band - 1][lng][lat][g];
                    const int nearCut = near[0] == CULL_RUNS ? CULL_RUNS : near[0] + near[1];
                    const int farCut = far[0] == CULL_RUNS ? CULL_RUNS : far[0] + far[1];
                    // Counted instead of checked one by one, so that a failure gives a single
                    // figure and not a message for each entry.
                    if (nearCut < farCut) fewer++;
                }
            }
        }
    }
    EXPECT_EQ(fewer, 0);
}

// A folder of its own with files the tool is pointed at.
class GlobeInputTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char folder[] = "/tmp/make-cull-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The slash is kept in `dir` because file names are appended to it directly.
        dir = std::string(folder) + "/";
    }

    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    void write(const std::string& name, const std::string& text) {
        FILE* f = fopen((dir + name).c_str(), "wb");
        // A failed assertion here leaves only this helper; the test that called it runs on and is
        // reported as failed.
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    // Writes the eleven values of a launch file, one to a line. The first and last, with the
    // folder between them, lead to globe.ini and globe.i16.
    std::string launch(int cols, int rows, int sphere) {
        char text[1024];
        snprintf(text, sizeof text, "globe\n%s\n-8000\n0\n14000\n-32000\n10\n%d\n%d\n%d\ni16\n",
                 dir.c_str(), cols, rows, sphere);
        return text;
    }

    std::string dir;
};

// Runs readGlobe on the launch file with standard input at end of file, so the key wait of an
// error stop ends at once.
void readGlobeWithoutKeys(const std::string& path) {
    // Status 3 marks a failed setup, so it cannot be mistaken for the status 1 of an error stop.
    if (freopen("/dev/null", "r", stdin) == nullptr) exit(3);
    readGlobe(path.c_str());
    // Reached only if readGlobe accepted the file, which fails a test that expects status 1.
    exit(0);
}

// Each case breaks one condition and names the words its refusal must contain. The first three
// stop at the grid check, before the description is read.
TEST_F(GlobeInputTest, RefusesWhatIsNotAWholeGlobeOf1404By1404) {
    struct Case {
        const char* what;
        int cols, rows, sphere;
        const char* area;
        const char* message;
    };
    const Case cases[] = {
        {"narrow grid", 702, 1404, 1, "Globe -180 180 90 -90\n", "a 702 x 1404 grid"},
        {"short grid", 1404, 1403, 1, "Globe -180 180 90 -90\n", "a 1404 x 1403 grid"},
        {"flat patch", 1404, 1404, 0, "Globe -180 180 90 -90\n", "with sphere flag 0"},
        {"half globe", 1404, 1404, 1, "Globe -180 180 90 0\n", "spans 360 x 90 degrees"},
        {"part of a sphere", 1404, 1404, 1, "Globe -90 90 45 -45\n", "spans 180 x 90 degrees"},
        // A width that wraps to 360 in int, and the widest bounds: the viewer reads no table for
        // either, so none is made; the refusal may come from the description's own checks.
        {"width wrapping to 360", 1404, 1404, 1, "Globe 2147483388 -2147483548 90 -90\n",
         "<ERROR> .*globe.ini"},
        {"bounds at the ends of int", 1404, 1404, 1,
         "Globe -2147483648 2147483647 2147483647 -2147483648\n", "<ERROR> .*globe.ini"},
    };
    for (const Case& c : cases) {
        write("globe.ini", c.area);
        write("globe.tmp", launch(c.cols, c.rows, c.sphere));
        // The statement runs in a child process, so the exit of an error stop ends that child and
        // the loop goes on. The message is matched as a regular expression against its standard
        // error.
        EXPECT_EXIT(readGlobeWithoutKeys(dir + "globe.tmp"), ::testing::ExitedWithCode(1),
                    c.message)
            << c.what;
    }
}

// The files are added one at a time, so that each run gets one stage further before it stops:
// launch file, description, heights.
TEST_F(GlobeInputTest, MissingFilesAreNamed) {
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "none.tmp"), ::testing::ExitedWithCode(1),
                "<ERROR> Cannot open .*none.tmp - Press any key");
    write("globe.tmp", launch(1404, 1404, 1));
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "globe.tmp"), ::testing::ExitedWithCode(1),
                "<ERROR> Cannot open file - Press any key");
    write("globe.ini", "Globe -180 180 90 -90\n");
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "globe.tmp"), ::testing::ExitedWithCode(1),
                "<ERROR> Cannot open .*globe.i16 - Press any key");
    // What is not a regular file is refused as a missing one is, without waiting on a FIFO.
    ASSERT_EQ(mkfifo((dir + "globe.i16").c_str(), 0644), 0);
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "globe.tmp"), ::testing::ExitedWithCode(1),
                "<ERROR> Cannot open .*globe.i16 - Press any key");
    // On Linux a folder can be opened for reading and fails only when read, so it would otherwise
    // be reported as something other than a file that cannot be opened.
    ASSERT_EQ(mkdir((dir + "folder.tmp").c_str(), 0755), 0);
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "folder.tmp"), ::testing::ExitedWithCode(1),
                "<ERROR> Cannot open .*folder.tmp - Press any key");
    // Four lines stand for four values: the name, the folder, 1 and 2.
    write("short.tmp", "globe\n" + dir + "\n1\n2\n");
    EXPECT_EXIT(readGlobeWithoutKeys(dir + "short.tmp"), ::testing::ExitedWithCode(1),
                "short.tmp holds 4 of its 11 values");
}

TEST_F(GlobeInputTest, TableThatCannotBeWrittenIsNamed) {
    // The path is set directly, since writing needs no loaded globe; the child process inherits
    // it.
    snprintf(viewer.cullPath, sizeof viewer.cullPath, "%sno/such/folder/Mars.cul", dir.c_str());
    EXPECT_EXIT(
        {
            if (freopen("/dev/null", "r", stdin) == nullptr) exit(3);
            writeCullTable();
        },
        ::testing::ExitedWithCode(1), "<ERROR> Cannot write .*no/such/folder/Mars.cul");
}

TEST_F(GlobeInputTest, TableReplacesALinkAtItsNameWithoutFollowingIt) {
    write("outside", "keep");
    snprintf(viewer.cullPath, sizeof viewer.cullPath, "%sMars.cul", dir.c_str());
    ASSERT_EQ(symlink((dir + "outside").c_str(), viewer.cullPath), 0);
    writeCullTable();
    struct stat st;
    // lstat looks at the name itself, so a link still standing there would fail the regular file
    // check.
    ASSERT_EQ(lstat(viewer.cullPath, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(static_cast<size_t>(st.st_size), sizeof cullTable);
    ASSERT_EQ(stat((dir + "outside").c_str(), &st), 0);
    // The link's target must still hold the four bytes of "keep".
    EXPECT_EQ(st.st_size, 4) << "written through the link";
    // Exactly two names may remain, the link's old target and the table. Hidden names are counted
    // too, so a leftover temporary file would make three.
    std::string command = "test $(ls -A '" + dir + "' | wc -l) -eq 2";
    EXPECT_EQ(system(command.c_str()), 0) << "a partial file is left";
}

}  // namespace
