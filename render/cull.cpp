#include "render/cull.h"

#include <GL/gl.h>

#include <algorithm>

#include "app/viewer_state.h"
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

int shortest() {
    return CULL_MIN_ENTRIES / viewer.stripStep + 1;
}

// Entries of run k's quads: its pairs and the pair after them.
int runFirstEntry(int k) {
    return (CULL_RUN_ENTRIES * k) / viewer.stripStep;
}

int runEndEntry(int k) {
    return std::min(viewer.stripLength, (CULL_RUN_ENTRIES * (k + 1)) / viewer.stripStep + 2);
}

// Widens a piece within [low, high) until it is long enough to be drawn.
void lengthen(Piece& p, int low, int high) {
    while (p.end - p.first < shortest() && (p.first > low || p.end < high)) {
        if (p.end < high) p.end += 2;
        if (p.end - p.first < shortest() && p.first > low) p.first -= 2;
    }
}

// The runs of the list between the table's trims that the view can show, from either end
// inward: one piece, or none when the view shows nothing of it.
int trimEnds(const CullView& view, int group, int s, int e, Piece* out) {
    const int runs = runCount();
    int start = s;
    while (start < runs && runHidden(view, false, group, start, false))
        start++;
    if (start >= runs) return 0;
    int end = e;
    while (end < runs && runHidden(view, true, group, end, false))
        end++;
    // The hidden runs from either end may meet: every quad is then in one of them.
    const int quads = viewer.stripLength / 2 - 1;
    const int perRun = CULL_RUN_ROWS / viewer.stripStep;
    if (start * perRun >= quads - end * perRun) return 0;
    Piece p = {runFirstEntry(start), viewer.stripLength - runFirstEntry(end)};
    lengthen(p, runFirstEntry(s), viewer.stripLength - runFirstEntry(e));
    out[0] = p;
    return 1;
}

// The stretches of shown runs between the table's trims, each a piece of its own when a long
// enough hidden stretch parts it from the next, at most CULL_PIECES of them.
int splitAtHiddenRuns(const CullView& view, int group, int s, int e, Piece* out) {
    const int low = runFirstEntry(s);
    const int high = viewer.stripLength - runFirstEntry(e);
    const int runs = runCount();
    Piece pieces[CULL_RUNS];
    int n = 0;
    for (int k = 0; k < runs; k++) {
        const int first = std::max(low, runFirstEntry(k));
        const int end = std::min(high, runEndEntry(k));
        if (first >= end || runHidden(view, false, group, k, true)) continue;
        if (n > 0 && first <= pieces[n - 1].end + (SPLIT_GAP_RUNS - 1) * runFirstEntry(1)) {
            pieces[n - 1].end = end;
        } else {
            pieces[n++] = {first, end};
        }
    }
    // Too many pieces: the shortest hidden stretches are drawn after all.
    while (n > CULL_PIECES) {
        int join = 0;
        for (int i = 1; i + 1 < n; i++) {
            if (pieces[i + 1].first - pieces[i].end < pieces[join + 1].first - pieces[join].end)
                join = i;
        }
        pieces[join].end = pieces[join + 1].end;
        for (int i = join + 1; i + 1 < n; i++)
            pieces[i] = pieces[i + 1];
        n--;
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
        Piece p = pieces[i];
        lengthen(p, low, high);
        // A lengthened piece may reach the one before it.
        if (kept > 0 && p.first <= out[kept - 1].end) {
            out[kept - 1].end = std::max(out[kept - 1].end, p.end);
        } else {
            out[kept++] = p;
        }
    }
    return kept;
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
    // Where the table's trim of faces turned away does not hold, the view's takes its place;
    // those faces may lie anywhere along a strip, not only at its ends. Lines and points turn
    // no face away: the far side shows through them.
    bool withFacing = view != nullptr && !tableFits && viewer.primitive == GL_QUAD_STRIP;
    // Bounds not yet built for this relief and step: the view trims what those built allow.
    if (view != nullptr && !runBoundsBuilt(false)) view = nullptr;
    if (withFacing && !runBoundsBuilt(true)) withFacing = false;
    const int length = viewer.stripLength;
    int group = -1;
    Piece pieces[CULL_PIECES];
    int pieceCount = 0;
    const auto trimGroup = [&](int g) {
        if (g == group) return;
        group = g;
        const int s = slice[g][0];
        const int e = slice[g][1];
        pieces[0] = {(CULL_RUN_ENTRIES * s) / step, length - (CULL_RUN_ENTRIES * e) / step};
        pieceCount = 1;
        // What the table leaves too short to draw stays as the table has it.
        if (view == nullptr || pieces[0].end - pieces[0].first < shortest()) return;
        pieceCount = withFacing ? splitAtHiddenRuns(*view, g, s, e, pieces)
                                : trimEnds(*view, g, s, e, pieces);
    };
    const auto keep = [&](int row) {
        for (int i = 0; i < pieceCount; i++) {
            const int count = pieces[i].end - pieces[i].first;
            if (count <= CULL_MIN_ENTRIES / step) continue;
            culledStrips[n++] = {row, pieces[i].first, count};
        }
    };
    for (int c = 0; c < viewer.gridCols - step - 1; c += step) {
        trimGroup(c / CULL_GROUP_COLUMNS);
        keep(c);
    }
    if (viewer.wholeGlobe) {
        const int seam = viewer.gridCols - 1;
        trimGroup(seam / CULL_GROUP_COLUMNS);
        keep(seam);
    }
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
}
