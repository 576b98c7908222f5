#include "render/view_bounds.h"

#include <algorithm>
#include <cmath>

#include "base/viewer_state.h"
#include "data/cull_table.h"
#include "data/grid.h"
#include "mesh/strips.h"

namespace {

// The points of one run of one group lie within `half` of `centre` along each axis.
struct RunBox {
    float centre[3];
    float half[3];
};

// The faces of the runs of one group from the strips' start at one step, a run per element of
// each array: unit normals within the spread of the axis, planes at least `offset` from the
// body's centre, corners within `reach` of it. A cosSpread of -2 marks a run with a face too
// small to have a direction the rasteriser agrees with. Kept field by field, so that the test
// of a group's runs runs in vector registers.
struct GroupFaces {
    float axisX[CULL_RUNS];
    float axisY[CULL_RUNS];
    float axisZ[CULL_RUNS];
    float cosSpread[CULL_RUNS];
    float sinSquared[CULL_RUNS];  // sin(spread)^2
    float offset[CULL_RUNS];
    float reach[CULL_RUNS];
};

// Runs from the strips' start are tested a stretch of this many at a time first, by a box round
// them all: most stretches lie inside the frustum whole or outside it.
constexpr int STRETCH_RUNS = 26;
constexpr int STRETCHES = (CULL_RUNS + STRETCH_RUNS - 1) / STRETCH_RUNS;

// [from the end][group][run]; the box round each group's runs together; the box round each
// stretch of a group's runs from the start.
RunBox runBoxes[2][CULL_GROUPS][CULL_RUNS];
RunBox groupBoxes[CULL_GROUPS];
RunBox stretchBoxes[CULL_GROUPS][STRETCHES];
// [step - 1][group]
GroupFaces runFaces[3][CULL_GROUPS];

// A box counts as outside a plane only this far beyond it: the driver transforms the points in
// single precision, and a point on the plane may land a rounding step inside.
constexpr double BOX_MARGIN = 0.01;
// A face counts as turned away only when the eye sits at least this angle behind its plane
// (sine of 1 degree), so that the rasteriser's own rounding cannot turn a nearly edge-on face
// toward the eye.
constexpr double FACE_MARGIN = 0.0174524064;
// A triangle whose cross product is shorter than this (edges of a few thousandths of a unit)
// has a direction that the rounding of its corners may turn by more than a tenth of a degree:
// its run is never taken as turned away.
constexpr float SMALLEST_CROSS = 1e-5f;

// Grid rows a run's quads can reach at any step: [*first, *last].
void runRows(bool fromEnd, int run, int lastRow, int* first, int* last) {
    if (!fromEnd) {
        *first = CULL_RUN_ROWS * run;
        *last = std::min(*first + CULL_RUN_ROWS, lastRow);
        return;
    }
    // The end's pairs count back from the last row rounded up to the step, at most 2 past it.
    *first = std::max(0, lastRow - CULL_RUN_ROWS * (run + 1));
    *last = std::min(lastRow, lastRow + 2 - CULL_RUN_ROWS * run);
}

// Runs that hold a quad at some step.
int runsAtAnyStep() {
    const int lastRow = viewer.gridRows - 1;
    int most = 0;
    for (int step = 1; step <= 3; step++) {
        const int quads = (lastRow + step - 1) / step;
        const int perRun = CULL_RUN_ROWS / step;
        most = std::max(most, (quads + perRun - 1) / perRun);
    }
    return std::min(most, CULL_RUNS);
}

// An axis-aligned box as its least and greatest corner.
struct Extent {
    float low[3];
    float high[3];
};

constexpr Extent EMPTY_EXTENT = {{HUGE_VALF, HUGE_VALF, HUGE_VALF},
                                 {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF}};

void widen(Extent& e, const Extent& other) {
    for (int k = 0; k < 3; k++) {
        e.low[k] = std::min(e.low[k], other.low[k]);
        e.high[k] = std::max(e.high[k], other.high[k]);
    }
}

// Rows of a column are boxed three at a time, and each run's box joins the boxes of the three
// rows it spans or, from the end, a few more (its rows rounded out to whole threes).
constexpr int CHUNK_ROWS = 3;

// Per column the boxes of its rows of each run, then per group the boxes of its columns: a
// group's strips join columns 6g to 6g + 6 at every step, and the seam joins the last columns
// to column 0.
void buildRunBoxes() {
    static Extent groupBox[2][CULL_GROUPS][CULL_RUNS];
    static Extent wholeGroup[CULL_GROUPS];
    static Extent chunk[MAX_GRID / CHUNK_ROWS + 1];
    static Extent columnBox[2][CULL_RUNS];
    const int cols = viewer.gridCols;
    const int lastRow = viewer.gridRows - 1;
    const int runs = runsAtAnyStep();
    const int seamGroup = (cols - 1) / CULL_GROUP_COLUMNS;
    for (auto& ends : groupBox) {
        for (auto& group : ends) {
            for (int run = 0; run < runs; run++)
                group[run] = EMPTY_EXTENT;
        }
    }
    for (int x = 0; x < cols; x++) {
        const Position* column = &positions[cellIndex(x, 0)];
        for (int m = 0; m * CHUNK_ROWS <= lastRow; m++) {
            Extent& e = chunk[m];
            e = EMPTY_EXTENT;
            const int end = std::min(lastRow, m * CHUNK_ROWS + CHUNK_ROWS - 1);
            for (int r = m * CHUNK_ROWS; r <= end; r++) {
                const Position& p = column[r];
                e.low[0] = std::min(e.low[0], p.x);
                e.low[1] = std::min(e.low[1], p.y);
                e.low[2] = std::min(e.low[2], p.z);
                e.high[0] = std::max(e.high[0], p.x);
                e.high[1] = std::max(e.high[1], p.y);
                e.high[2] = std::max(e.high[2], p.z);
            }
        }
        for (int end = 0; end < 2; end++) {
            for (int run = 0; run < runs; run++) {
                int first;
                int last;
                runRows(end == 1, run, lastRow, &first, &last);
                Extent& box = columnBox[end][run];
                box = EMPTY_EXTENT;
                for (int m = first / CHUNK_ROWS; m <= last / CHUNK_ROWS; m++)
                    widen(box, chunk[m]);
            }
        }
        int groups[3];
        int n = 0;
        groups[n++] = x / CULL_GROUP_COLUMNS;
        if (x % CULL_GROUP_COLUMNS == 0 && x > 0) groups[n++] = x / CULL_GROUP_COLUMNS - 1;
        if (viewer.wholeGlobe && (x == 0 || (x >= cols - 4 && x <= cols - 2)) &&
            std::find(groups, groups + n, seamGroup) == groups + n) {
            groups[n++] = seamGroup;
        }
        for (int i = 0; i < n; i++) {
            if (groups[i] >= CULL_GROUPS) continue;
            for (int end = 0; end < 2; end++) {
                for (int run = 0; run < runs; run++)
                    widen(groupBox[end][groups[i]][run], columnBox[end][run]);
            }
        }
    }
    const auto toBox = [](const Extent& e, RunBox& box) {
        for (int k = 0; k < 3; k++) {
            box.centre[k] = 0.5f * (e.low[k] + e.high[k]);
            box.half[k] = 0.5f * (e.high[k] - e.low[k]);
        }
    };
    for (int g = 0; g < CULL_GROUPS; g++) {
        wholeGroup[g] = EMPTY_EXTENT;
        Extent stretch[STRETCHES];
        for (Extent& e : stretch)
            e = EMPTY_EXTENT;
        for (int end = 0; end < 2; end++) {
            for (int run = 0; run < runs; run++) {
                toBox(groupBox[end][g][run], runBoxes[end][g][run]);
                widen(wholeGroup[g], groupBox[end][g][run]);
                if (end == 0) widen(stretch[run / STRETCH_RUNS], groupBox[end][g][run]);
            }
        }
        toBox(wholeGroup[g], groupBoxes[g]);
        for (int i = 0; i < STRETCHES; i++)
            toBox(stretch[i], stretchBoxes[g][i]);
    }
}

// Corner triples of the triangles either diagonal of a quad makes, in the quad's own turning
// order: the driver may split a quad along either.
const int triangleCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};

// What one run's faces add up to while its cone is being found.
struct FaceSum {
    float sum[3];
    float offset;
    float reach;
    float lowest;
    bool tiny;
};

// The cones of the face normals of one group's runs at the current step. Each quad's four
// triangles are worked out once, kept, and measured against their run's axis once it is known.
void boundGroupFaces(int step, int group) {
    // The unit normals of every triangle of the group's strips; a tiny one is left at zero.
    static float normals[7 * MAX_GRID * 4][3];
    FaceSum sums[CULL_RUNS];
    int rows[7];
    const int strips = groupStrips(group, rows);
    const int quads = viewer.stripLength / 2 - 1;
    const int perRun = CULL_RUN_ROWS / step;
    const int runs = runCount();
    for (int run = 0; run < runs; run++)
        sums[run] = FaceSum{{0.0f, 0.0f, 0.0f}, HUGE_VALF, 0.0f, 1.0f, false};
    int t = 0;
    for (int s = 0; s < strips; s++) {
        for (int quad = 0; quad < quads; quad++) {
            const uint32_t* e = &stripIndices[rows[s]][2 * quad];
            // Around the quad: left and right of one pair, then right and left of the next.
            const Position* corner[4] = {&positions[e[0]], &positions[e[1]], &positions[e[3]],
                                         &positions[e[2]]};
            FaceSum& run = sums[quad / perRun];
            for (const Position* c : corner)
                run.reach = std::max(run.reach, c->x * c->x + c->y * c->y + c->z * c->z);
            for (const int* tc : triangleCorners) {
                const Position& a = *corner[tc[0]];
                const Position& b = *corner[tc[1]];
                const Position& c = *corner[tc[2]];
                const float ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
                const float ac[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
                // The corners turn clockwise seen from outside, so ac x ab points outward.
                const float n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                                    ac[0] * ab[1] - ac[1] * ab[0]};
                const float square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                float* unit = normals[t++];
                if (!(square >= SMALLEST_CROSS * SMALLEST_CROSS)) {
                    unit[0] = unit[1] = unit[2] = 0.0f;
                    run.tiny = true;
                    continue;
                }
                const float inverse = 1.0f / sqrtf(square);
                for (int k = 0; k < 3; k++) {
                    unit[k] = n[k] * inverse;
                    run.sum[k] += unit[k];
                }
                run.offset = std::min(run.offset, a.x * unit[0] + a.y * unit[1] + a.z * unit[2]);
            }
        }
    }
    float axes[CULL_RUNS][3];
    for (int r = 0; r < runs; r++) {
        const float* sum = sums[r].sum;
        const float length = sqrtf(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        if (!(length > 1e-6f)) sums[r].tiny = true;
        for (int k = 0; k < 3; k++)
            axes[r][k] = length > 0.0f ? sum[k] / length : 0.0f;
    }
    t = 0;
    for (int s = 0; s < strips; s++) {
        for (int quad = 0; quad < quads; quad++) {
            FaceSum& run = sums[quad / perRun];
            const float* axis = axes[quad / perRun];
            for (int k = 0; k < 4; k++) {
                const float* unit = normals[t++];
                run.lowest =
                    std::min(run.lowest, axis[0] * unit[0] + axis[1] * unit[1] + axis[2] * unit[2]);
            }
        }
    }
    GroupFaces& out = runFaces[step - 1][group];
    for (int r = 0; r < runs; r++) {
        const FaceSum& sum = sums[r];
        if (sum.tiny || sum.offset == HUGE_VALF) {
            out.axisX[r] = out.axisY[r] = 0.0f;
            out.axisZ[r] = 1.0f;
            out.cosSpread[r] = -2.0f;
            out.sinSquared[r] = out.offset[r] = out.reach[r] = 0.0f;
            continue;
        }
        // A little wider and lower than found, for the single precision it was found in.
        const double spread = acos(std::max(-1.0, static_cast<double>(sum.lowest))) + 1e-4;
        out.axisX[r] = axes[r][0];
        out.axisY[r] = axes[r][1];
        out.axisZ[r] = axes[r][2];
        out.cosSpread[r] = spread >= M_PI ? -2.0f : static_cast<float>(cos(spread));
        const double sine = sin(std::min(spread, M_PI));
        out.sinSquared[r] = static_cast<float>(sine * sine * (1.0 + 1e-5));
        out.offset[r] = sum.offset - 1e-4f * (1.0f + fabsf(sum.offset));
        out.reach[r] = sqrtf(sum.reach) * (1.0f + 1e-5f);
    }
}

void buildRunFaces(int step) {
    for (int g = 0; g < CULL_GROUPS; g++)
        boundGroupFaces(step, g);
}

// Signed distance of the box's nearest and farthest points from plane p, without the margin.
void boxReach(const double* p, const RunBox& box, double* centre, double* reach) {
    *reach =
        fabs(p[0]) * box.half[0] + fabs(p[1]) * box.half[1] + fabs(p[2]) * box.half[2] + BOX_MARGIN;
    *centre = p[0] * box.centre[0] + p[1] * box.centre[1] + p[2] * box.centre[2] + p[3];
}

// The box lies wholly outside one of the planes in the mask.
bool boxOutside(const CullView& view, const RunBox& box, int planes) {
    for (int i = 0; i < 5; i++) {
        if ((planes & (1 << i)) == 0) continue;
        double centre;
        double reach;
        boxReach(view.planes[i], box, &centre, &reach);
        if (centre + reach < 0.0) return true;
    }
    return false;
}

// Run r of the faces is turned away from the eye. (E - P) . n <= d most - offset for every face
// point P, with most the largest eye-direction . normal over the cone; the run is turned away
// with the margin when that stays below -sin(margin) |E - P|, and |E - P| <= d + reach; so the
// test is most <= limit. Outside the cone most is the cosine of the angle to its rim,
// c cos(spread) + sqrt(1 - c^2) sin(spread), compared here without the root. In single
// precision, which the margin's degree outweighs by far. Written without branches, so that a
// group's runs are tested several at once.
inline bool facesTurnedAway(float d, float inverseD, const float eye[3], const GroupFaces& f,
                            int r) {
    const float limit =
        (f.offset[r] - static_cast<float>(FACE_MARGIN) * (d + f.reach[r])) * inverseD;
    const float c = eye[0] * f.axisX[r] + eye[1] * f.axisY[r] + eye[2] * f.axisZ[r];
    const float room = limit - c * f.cosSpread[r];
    const bool outsideCone = (c < f.cosSpread[r]) & (f.cosSpread[r] > -1.5f);
    return (limit >= 1.0f) |
           (outsideCone & (room >= 0.0f) & ((1.0f - c * c) * f.sinSquared[r] <= room * room));
}

}  // namespace

bool setCullView(const float projection[16], const float modelView[16], CullView* view) {
    // Rows of projection x modelView: clip coordinates of a body point.
    double row[4][4];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            double sum = 0.0;
            for (int k = 0; k < 4; k++)
                sum += static_cast<double>(projection[k * 4 + i]) * modelView[j * 4 + k];
            row[i][j] = sum;
        }
    }
    // -w <= x, x <= w, -w <= y, y <= w, -w <= z.
    const int sign[5] = {1, -1, 1, -1, 1};
    const int axis[5] = {0, 0, 1, 1, 2};
    for (int p = 0; p < 5; p++) {
        double plane[4];
        for (int j = 0; j < 4; j++)
            plane[j] = row[3][j] + sign[p] * row[axis[p]][j];
        const double length = sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (!(length > 0.0)) return false;
        for (int j = 0; j < 4; j++)
            view->planes[p][j] = plane[j] / length;
    }
    // The eye is the point whose clip x, y and w all vanish.
    const double* a = row[0];
    const double* b = row[1];
    const double* c = row[3];
    const double bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2],
                          b[0] * c[1] - b[1] * c[0]};
    const double det = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
    if (!(fabs(det) > 1e-12)) return false;
    const double rhs[3] = {-a[3], -b[3], -c[3]};
    // Cramer's rule, column by column.
    for (int k = 0; k < 3; k++) {
        double m[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
        for (int r = 0; r < 3; r++)
            m[r][k] = rhs[r];
        view->eye[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
                       det;
    }
    view->eyeDistance = sqrt(view->eye[0] * view->eye[0] + view->eye[1] * view->eye[1] +
                             view->eye[2] * view->eye[2]);
    if (!(view->eyeDistance > 0.0)) return false;
    for (int k = 0; k < 3; k++)
        view->eyeAxis[k] = view->eye[k] / view->eyeDistance;
    return true;
}

int groupStrips(int group, int rows[7]) {
    const int step = viewer.stripStep;
    int n = 0;
    for (int c = group * CULL_GROUP_COLUMNS; c < (group + 1) * CULL_GROUP_COLUMNS; c++) {
        if (c % step == 0 && c < viewer.gridCols - step - 1) rows[n++] = c;
    }
    if (viewer.wholeGlobe && group == (viewer.gridCols - 1) / CULL_GROUP_COLUMNS)
        rows[n++] = viewer.gridCols - 1;
    return n;
}

void runQuadRange(bool fromEnd, int run, int* first, int* last) {
    // The drawer starts 12 s / step entries in and stops 12 e / step entries short: that is
    // 6 / step pairs per run, and the quad before a pair goes with it.
    const int step = viewer.stripStep;
    const int quads = viewer.stripLength / 2 - 1;
    const int perRun = CULL_RUN_ROWS / step;
    if (fromEnd) {
        *first = std::max(0, quads - perRun * (run + 1));
        *last = std::max(0, quads - perRun * run);
    } else {
        *first = std::min(quads, perRun * run);
        *last = std::min(quads, perRun * (run + 1));
    }
}

int runCount() {
    const int quads = viewer.stripLength / 2 - 1;
    const int perRun = CULL_RUN_ROWS / viewer.stripStep;
    return std::min(CULL_RUNS, (quads + perRun - 1) / perRun);
}

bool runBoundsBuilt(bool withFacing) {
    if (!viewer.runBoxesBuilt || viewer.runBoxesRelief != viewer.verticalScale) return false;
    const int step = viewer.stripStep;
    return !withFacing || (viewer.runFacesBuilt[step - 1] &&
                           viewer.runFacesRelief[step - 1] == viewer.verticalScale);
}

void buildRunBounds(bool withFacing) {
    if (viewer.stripStep < 1) return;
    if (!runBoundsBuilt(false)) {
        buildRunBoxes();
        viewer.runBoxesRelief = viewer.verticalScale;
        viewer.runBoxesBuilt = true;
    }
    const int step = viewer.stripStep;
    if (withFacing && !runBoundsBuilt(true)) {
        buildRunFaces(step);
        viewer.runFacesRelief[step - 1] = viewer.verticalScale;
        viewer.runFacesBuilt[step - 1] = true;
    }
}

// -1 when the box lies outside one of the planes in the mask, else the planes of the mask it
// crosses.
int planesCrossed(const CullView& view, const RunBox& box, int planes) {
    int crossed = 0;
    for (int i = 0; i < 5; i++) {
        if ((planes & (1 << i)) == 0) continue;
        double centre;
        double reach;
        boxReach(view.planes[i], box, &centre, &reach);
        if (centre + reach < 0.0) return -1;
        if (centre - reach < 0.0) crossed |= 1 << i;
    }
    return crossed;
}

int groupPlanes(const CullView& view, int group) {
    return planesCrossed(view, groupBoxes[group], ALL_PLANES);
}

void hiddenRuns(const CullView& view, int group, int runs, bool withFacing, int planes,
                bool* hidden) {
    for (int k = 0; k < runs; k++)
        hidden[k] = false;
    if (withFacing) {
        const GroupFaces& faces = runFaces[viewer.stripStep - 1][group];
        const float d = static_cast<float>(view.eyeDistance);
        const float inverseD = 1.0f / d;
        const float eye[3] = {static_cast<float>(view.eyeAxis[0]),
                              static_cast<float>(view.eyeAxis[1]),
                              static_cast<float>(view.eyeAxis[2])};
        for (int k = 0; k < runs; k++)
            hidden[k] = facesTurnedAway(d, inverseD, eye, faces, k);
    }
    if (planes == 0) return;
    const RunBox* boxes = runBoxes[0][group];
    for (int i = 0; i * STRETCH_RUNS < runs; i++) {
        const int crossed = planesCrossed(view, stretchBoxes[group][i], planes);
        const int end = std::min(runs, (i + 1) * STRETCH_RUNS);
        for (int k = i * STRETCH_RUNS; k < end && crossed != 0; k++)
            hidden[k] = hidden[k] || crossed < 0 || boxOutside(view, boxes[k], crossed);
    }
}

bool runHidden(const CullView& view, bool fromEnd, int group, int run, int planes) {
    return planes != 0 && boxOutside(view, runBoxes[fromEnd ? 1 : 0][group][run], planes);
}

void forgetRunBounds() {
    viewer.runBoxesBuilt = false;
    for (bool& built : viewer.runFacesBuilt)
        built = false;
}
