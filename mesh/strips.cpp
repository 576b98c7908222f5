#include "mesh/strips.h"

#include "base/viewer_state.h"
#include "mesh/geo.h"

alignas(HUGE_PAGE_BYTES) uint32_t stripIndices[STRIP_ROWS][STRIP_ENTRIES];
uint32_t poleCaps[2][MAX_GRID];
int poleCapLength;
static_assert(sizeof stripIndices == 15786580, "stripIndices byte count");

// Huge pages from the start, like the grid store's arrays: the drawer walks the lists every frame.
__attribute__((constructor)) static void adviseStripStore() {
    adviseHugePages(stripIndices, sizeof stripIndices);
}

namespace {

// Fills one list: pairs (left, r), (right, r) for r = 0, step, ... below the last row, then the
// closing pair on the last row.
void fillStrip(uint32_t* list, int left, int right, int step, int lastRow) {
    const uint32_t leftBase = static_cast<uint32_t>(cellIndex(left, 0));
    const uint32_t rightBase = static_cast<uint32_t>(cellIndex(right, 0));
    // Rows 0, step, ... below the last row; counted up front so the loop runs in vector
    // registers.
    const int pairs = (lastRow + step - 1) / step;
    for (int p = 0; p < pairs; p++) {
        const uint32_t row = static_cast<uint32_t>(p * step);
        list[2 * p] = leftBase + row;
        list[2 * p + 1] = rightBase + row;
    }
    list[2 * pairs] = leftBase + lastRow;
    list[2 * pairs + 1] = rightBase + lastRow;
}

}  // namespace

void buildStripIndices(int step) {
    if (step == viewer.builtStep) return;
    viewer.builtStep = step;
    const int cols = viewer.gridCols;
    const int lastRow = viewer.gridRows - 1;
    int c = 0;
    for (; c < cols - step - 1; c += step)
        fillStrip(stripIndices[c], c, c + step, step, lastRow);
    viewer.stripLength = 2 * ((lastRow + step - 1) / step) + 2;
    // The seam joins the first start column the loop refused back to column 0.
    fillStrip(stripIndices[cols - 1], c, 0, step, lastRow);
    viewer.stripStep = step;
}

void buildPoleCaps() {
    poleCapLength = 0;
    if (!needsPoleCaps()) return;
    const int cols = viewer.gridCols;
    const int last = viewer.gridRows - 1;
    // A strip's quad runs east along its northern row and back west along its southern one: seen
    // from outside, the north cap winds that way by running west, the south cap by running east.
    for (int k = 0; k < cols; k++) {
        const int west = k == 0 ? 0 : cols - k;
        poleCaps[0][k] = static_cast<uint32_t>(cellIndex(west, 0));
        poleCaps[1][k] = static_cast<uint32_t>(cellIndex(k, last));
    }
    poleCapLength = cols;
}
