#include "render/cull.h"

#include <GL/gl.h>

#include <algorithm>

#include "base/viewer_state.h"
#include "mesh/strips.h"

CulledStrip culledStrips[CULLED_STRIP_CAP];
int culledStripCount;

namespace {

// Entries [first, end) of a list, the same for every strip of a group.
struct Piece {
    int first;
    int end;
};

// A hidden stretch inside a strip is left out, at the cost of one more call, only when it is
// at least this many runs long.
constexpr int SPLIT_GAP_RUNS = 4;

// What one walk of the current build needs of it, worked out once.
struct Walk {
    const CullView* view;
    bool withFacing;
    int length;      // entries of a list
    int runs;        // runs that hold a quad
    int runEntries;  // entries of one run's pairs
    int quads;
    int perRun;    // quads of one run
    int shortest;  // entries a piece needs to be drawn
};

// Entries of run k's quads: its pairs and the pair after them.
int runFirstEntry(const Walk& w, int k) {
    return w.runEntries * k;
}

int runEndEntry(const Walk& w, int k) {
    return std::min(w.length, w.runEntries * (k + 1) + 2);
}

// Widens a piece within [low, high) until it is long enough to be drawn.
void lengthen(const Walk& w, Piece& p, int low, int high) {
    while (p.end - p.first < w.shortest && (p.first > low || p.end < high)) {
        if (p.end < high) p.end += 2;
        if (p.end - p.first < w.shortest && p.first > low) p.first -= 2;
    }
}

// The runs of the list between the table's trims (s and e runs) that the view can show, from
// either end inward: one piece, or none when the view shows nothing of it.
int trimEnds(const Walk& w, int group, int planes, int s, int e, Piece* out) {
    int start = s;
    while (start < w.runs && runHidden(*w.view, false, group, start, planes))
        start++;
    if (start >= w.runs) return 0;
    int end = e;
    while (end < w.runs && runHidden(*w.view, true, group, end, planes))
        end++;
    // The hidden runs from either end may meet: every quad is then in one of them.
    if (start * w.perRun >= w.quads - end * w.perRun) return 0;
    Piece p = {runFirstEntry(w, start), w.length - runFirstEntry(w, end)};
    lengthen(w, p, runFirstEntry(w, s), w.length - runFirstEntry(w, e));
    out[0] = p;
    return 1;
}

// The runs between the table's trims that the view can show, from the first to the last, cut
// in up to CULL_PIECES pieces at the longest hidden stretches between them that are long enough
// to be worth a call of their own.
int splitAtHiddenRuns(const Walk& w, int group, int planes, int s, int e, Piece* out) {
    const int low = runFirstEntry(w, s);
    const int high = w.length - runFirstEntry(w, e);
    // Hidden stretches [start, end) of runs; cut[0] the longest.
    struct Stretch {
        int start;
        int end;
    };
    Stretch cut[CULL_PIECES - 1] = {};
    int first = -1;
    int last = -1;
    bool hidden[CULL_RUNS];
    hiddenRuns(*w.view, group, w.runs, true, planes, hidden);
    for (int k = 0; k < w.runs; k++) {
        if (runFirstEntry(w, k) >= high) break;
        if (runEndEntry(w, k) <= low || hidden[k]) continue;
        if (first < 0) first = k;
        const Stretch gap = {last + 1, k};
        if (last >= 0 && gap.end - gap.start >= SPLIT_GAP_RUNS) {
            for (int i = 0; i < CULL_PIECES - 1; i++) {
                if (gap.end - gap.start <= cut[i].end - cut[i].start) continue;
                for (int j = CULL_PIECES - 2; j > i; j--)
                    cut[j] = cut[j - 1];
                cut[i] = gap;
                break;
            }
        }
        last = k;
    }
    if (first < 0) return 0;
    std::sort(cut, cut + CULL_PIECES - 1,
              [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
    int kept = 0;
    int from = first;
    for (int i = 0; i <= CULL_PIECES - 1; i++) {
        const bool isCut = i < CULL_PIECES - 1 && cut[i].end > cut[i].start;
        if (i < CULL_PIECES - 1 && !isCut) continue;
        const int to = isCut ? cut[i].start - 1 : last;
        Piece p = {std::max(low, runFirstEntry(w, from)), std::min(high, runEndEntry(w, to))};
        lengthen(w, p, low, high);
        // A lengthened piece may reach the one before it.
        if (kept > 0 && p.first <= out[kept - 1].end) {
            out[kept - 1].end = std::max(out[kept - 1].end, p.end);
        } else {
            out[kept++] = p;
        }
        if (isCut) from = cut[i].end;
    }
    return kept;
}

// The pieces of group g's strips: the table's trim (s, e), then the view's.
int trimGroup(const Walk& w, int g, int s, int e, Piece* pieces) {
    pieces[0] = {runFirstEntry(w, s), w.length - runFirstEntry(w, e)};
    // What the table leaves too short to draw stays as the table has it.
    if (w.view == nullptr || pieces[0].end - pieces[0].first < w.shortest) return 1;
    // Only the planes the group's box crosses can have a run's box outside them.
    const int planes = groupPlanes(*w.view, g);
    if (planes < 0) return 0;
    if (w.withFacing) return splitAtHiddenRuns(w, g, planes, s, e, pieces);
    return planes != 0 ? trimEnds(w, g, planes, s, e, pieces) : 1;
}

}  // namespace

void cullStrips(const CullView* view) {
    const int step = viewer.stripStep;
    int n = 0;
    // Nothing is built before the first strip build.
    if (step < 1) {
        culledStripCount = 0;
        return;
    }
    // Without a table for this relief nothing is left out by the table.
    static const uint8_t keepAll[CULL_GROUPS][2] = {};
    const bool tableFits = viewer.exaggeration == viewer.cullExaggeration && !viewer.drawWhole;
    const uint8_t(*slice)[2] =
        tableFits ? cullTable[viewer.cullBand][viewer.cullLngBucket][viewer.cullLatBucket]
                  : keepAll;
    if (viewer.drawWhole) view = nullptr;
    // Bounds not yet built for this relief and step: the view trims what those built allow.
    if (view != nullptr && !runBoundsBuilt(false)) view = nullptr;
    Walk w;
    w.view = view;
    // Where the table's trim of faces turned away does not hold, the view's takes its place;
    // those faces may lie anywhere along a strip, not only at its ends. Lines and points turn
    // no face away: the far side shows through them.
    w.withFacing =
        view != nullptr && !tableFits && viewer.primitive == GL_QUAD_STRIP && runBoundsBuilt(true);
    w.length = viewer.stripLength;
    w.runs = runCount();
    w.runEntries = CULL_RUN_ENTRIES / step;
    w.quads = w.length / 2 - 1;
    w.perRun = CULL_RUN_ROWS / step;
    w.shortest = CULL_MIN_ENTRIES / step + 1;
    int group = -1;
    Piece pieces[CULL_PIECES];
    int pieceCount = 0;
    const auto keep = [&](int row) {
        const int g = row / CULL_GROUP_COLUMNS;
        if (g != group) {
            group = g;
            pieceCount = trimGroup(w, g, slice[g][0], slice[g][1], pieces);
        }
        for (int i = 0; i < pieceCount; i++) {
            const int count = pieces[i].end - pieces[i].first;
            if (count <= CULL_MIN_ENTRIES / step) continue;
            culledStrips[n++] = {row, pieces[i].first, count};
        }
    };
    for (int c = 0; c < viewer.gridCols - step - 1; c += step)
        keep(c);
    if (viewer.wholeGlobe) keep(viewer.gridCols - 1);
    culledStripCount = n;
}

void buildCullBounds() {
    if (viewer.drawWhole) return;
    buildRunBounds(viewer.exaggeration != viewer.cullExaggeration &&
                   viewer.primitive == GL_QUAD_STRIP);
}

void drawCulledStrips() {
    float projection[16];
    float modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    CullView view;
    cullStrips(setCullView(projection, modelView, &view) ? &view : nullptr);
    for (int i = 0; i < culledStripCount; i++) {
        const CulledStrip& strip = culledStrips[i];
        viewer.trianglesDrawn += strip.count;
        glDrawElements(viewer.primitive, strip.count, GL_UNSIGNED_INT,
                       &stripIndices[strip.row][strip.offset]);
    }
    // The caps fill what the solid surface leaves open at the poles; the mesh and the points
    // already show every point of them. The table never trims them: they are small.
    if (poleCapLength == 0 || viewer.primitive != GL_QUAD_STRIP) return;
    for (const uint32_t* cap : poleCaps) {
        viewer.trianglesDrawn += poleCapLength;
        glDrawElements(GL_TRIANGLE_FAN, poleCapLength, GL_UNSIGNED_INT, cap);
    }
}

int drawnColumnEnd() {
    const int step = viewer.stripStep;
    // Nothing is drawn before the first build, nor from strips too short to pass the drawer.
    if (step < 1 || viewer.stripLength <= CULL_MIN_ENTRIES / step) return 0;
    const int cols = viewer.gridCols;
    if (viewer.wholeGlobe) return cols;
    int end = 0;
    for (int c = 0; c < cols - step - 1; c += step)
        end = c + step;
    return end;
}
