#include "colour/contours.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/texture_map.h"

static_assert(offsetof(Colour, r) == 0 && offsetof(Colour, g) == 1, "red, green lead a Colour");

// Band of every stored height for the interval in force, indexed by height + 32768; rebuilt on
// every pass, which costs far less than one division per point.
static int16_t bandOfHeight[65536];

// Bands of three neighbouring columns, row r at r + 1, with NO_NEIGHBOUR above the first row and
// below the last, and in the columns beside the grid.
static int16_t bandColumns[3][MAX_GRID + 2];
static constexpr int16_t NO_NEIGHBOUR = INT16_MAX;

// The texture file as read, row-major red, green, blue.
static uint8_t textureBytes[textureMapSize(MAX_GRID, MAX_GRID)];

// Bands by truncating division, counted out step by step from zero in both directions.
static void buildBandTable(int interval) {
    int band = 0;
    int left = interval;
    for (int h = 0; h <= 32767; h++) {
        bandOfHeight[32768 + h] = static_cast<int16_t>(band);
        if (--left == 0) {
            band++;
            left = interval;
        }
    }
    band = 0;
    left = interval;
    for (int h = 1; h <= 32768; h++) {
        if (--left == 0) {
            band++;
            left = interval;
        }
        bandOfHeight[32768 - h] = static_cast<int16_t>(-band);
    }
}

static void fillBandColumn(int16_t* column, int col) {
    const int rows = viewer.gridRows;
    if (col < 0 || col >= viewer.gridCols) {
        for (int r = 0; r < rows + 2; r++)
            column[r] = NO_NEIGHBOUR;
        return;
    }
    const HeightCell* cell = &cells[cellIndex(col, 0)];
    column[0] = NO_NEIGHBOUR;
    for (int r = 0; r < rows; r++)
        column[r + 1] = bandOfHeight[cell[r].height + 32768];
    // A point without data is no neighbour: the edge of the data is no contour.
    if (viewer.noDataSet) {
        const uint8_t* missing = &noDataCells[cellIndex(col, 0)];
        for (int r = 0; r < rows; r++) {
            if (missing[r] != 0) column[r + 1] = NO_NEIGHBOUR;
        }
    }
    column[rows + 1] = NO_NEIGHBOUR;
}

// A pair of neighbours in different bands blackens its higher point, so a point turns black
// exactly when one of its four neighbours lies in a lower band. Deciding per point that way
// reads each band once and needs no branch: every colour word of the grid is written back,
// unchanged unless the point turns black, so rough terrain costs no more than smooth.
void markContours() {
    if (viewer.contourInterval <= 0) return;
    buildBandTable(viewer.contourInterval);

    int16_t* west = bandColumns[0];
    int16_t* here = bandColumns[1];
    int16_t* east = bandColumns[2];
    fillBandColumn(west, -1);
    fillBandColumn(here, 0);
    // The colour bits a blackened point loses, as they lie in a 32-bit load of a Colour.
    const Colour rgb = {255, 255, 255, 0};
    uint32_t rgbBits;
    memcpy(&rgbBits, &rgb, sizeof rgbBits);
    for (int col = 0; col < viewer.gridCols; col++) {
        fillBandColumn(east, col + 1);
        Colour* out = &colours[cellIndex(col, 0)];
        for (int row = 0; row < viewer.gridRows; row++) {
            int16_t lowest = west[row + 1] < east[row + 1] ? west[row + 1] : east[row + 1];
            lowest = here[row] < lowest ? here[row] : lowest;
            lowest = here[row + 2] < lowest ? here[row + 2] : lowest;
            // The same four bytes go back unless the point turns black, so alpha keeps its value.
            // A point without data has no band of its own and is never blackened.
            const bool turns = here[row + 1] > lowest && here[row + 1] != NO_NEIGHBOUR;
            const uint32_t clear = turns ? rgbBits : 0u;
            uint32_t word;
            memcpy(&word, &out[row], sizeof word);
            word &= ~clear;
            memcpy(&out[row], &word, sizeof word);
        }
        int16_t* spare = west;
        west = here;
        here = east;
        east = spare;
    }
}

// The copy runs in tiles of TEXTURE_BAND rows by TEXTURE_BLOCK columns, so the file bytes and
// the colour lines of one tile stay in the first-level cache; these sizes measured fastest.
static constexpr int TEXTURE_BAND = 8;
static constexpr int TEXTURE_BLOCK = 32;

static void copyTexturePoint(int col, int row, int cols) {
    const uint8_t* in = &textureBytes[texturePointAt(col, row, cols)];
    Colour& c = colours[cellIndex(col, row)];
    memcpy(&c, in, 2);  // red and green, the first two bytes of a Colour
    c.b = in[2];
}

// One bulk read, then the bytes go where per-byte reads would have put them: whole points in
// file order, and a point cut short by the end of the file keeps the components it lacks.
void loadTextureMap(const char* path) {
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    size_t got = 0;
    if (!readTextureMap(path, textureBytes, cols, rows, &got)) return;
    viewer.colourScale = 9;

    const int points = static_cast<int>(got / TEXTURE_POINT_BYTES);
    const int fullRows = points / cols;
    for (int band = 0; band < fullRows; band += TEXTURE_BAND) {
        const int end = band + TEXTURE_BAND < fullRows ? band + TEXTURE_BAND : fullRows;
        for (int block = 0; block < cols; block += TEXTURE_BLOCK) {
            const int last = block + TEXTURE_BLOCK < cols ? block + TEXTURE_BLOCK : cols;
            for (int col = block; col < last; col++) {
                for (int row = band; row < end; row++)
                    copyTexturePoint(col, row, cols);
            }
        }
    }
    for (int col = 0; col < points % cols; col++)
        copyTexturePoint(col, fullRows, cols);
    const size_t spare = got % TEXTURE_POINT_BYTES;
    if (spare > 0) {
        Colour& c = colours[cellIndex(points % cols, points / cols)];
        const uint8_t* cut = &textureBytes[texturePointAt(points % cols, points / cols, cols)];
        c.r = cut[0];
        if (spare == 2) c.g = cut[1];
    }

    if (viewer.contoursOn) markContours();
}
