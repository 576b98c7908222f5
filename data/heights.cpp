#include "data/heights.h"

#include <algorithm>

#include "base/console.h"
#include "base/viewer_state.h"
#include "data/bmp.h"
#include "data/grid.h"

namespace {

// Widest pixel row a BMP of the largest grid can have: 24-bit pixels padded to 4 bytes.
constexpr int BMP_ROW_CAP = (MAX_GRID * 3 + 3) / 4 * 4;
constexpr int PROGRESS_ROWS = 80;

// The whole height file, or the pixel data of a BMP, read in one go. Only one reader runs per
// load, so they share it.
alignas(HUGE_PAGE_BYTES) uint8_t fileBytes[MAX_GRID * BMP_ROW_CAP];
static_assert(sizeof fileBytes >= MAX_GRID * MAX_GRID * 2, "a raw grid fits the file buffer");

__attribute__((constructor)) void adviseFileBuffer() {
    adviseHugePages(fileBytes, sizeof fileBytes);
}

// The single-precision constant a shade above 2 to the power -24, used in double arithmetic.
constexpr double BMP_HEIGHT_UNIT = static_cast<double>(5.960465e-8f);

int16_t heightFromPixelValue(int32_t v) {
    return static_cast<int16_t>(static_cast<int>(v * BMP_HEIGHT_UNIT * 32000.0));
}

// Spreads the row-major raw grid over the column-major store. Four neighbouring columns go
// at once, so every 8-byte read of a file row serves four sequential streams of cells. With
// a NoData value, its points are flagged in noDataCells and kept out of the range. Returns
// the number of points without data.
template <bool withNoData>
size_t storeRawGrid(int& low, int& high) {
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    const size_t rowBytes = static_cast<size_t>(cols) * 2;
    const int16_t noData = static_cast<int16_t>(viewer.noDataValue);
    int gridLow = low;
    int gridHigh = high;
    size_t missingCount = 0;
    auto take = [&](HeightCell& cell, const uint8_t* p) {
        const int16_t h = static_cast<int16_t>(p[0] | p[1] << 8);
        cell.height = h;
        sourceHeights[&cell - cells] = h;
        if (withNoData) {
            const bool missing = h == noData;
            noDataCells[&cell - cells] = missing;
            missingCount += missing;
            if (missing) return;
        }
        gridHigh = std::max(gridHigh, static_cast<int>(h));
        // A zero is a hole in the data, never the lowest point.
        gridLow = std::min(gridLow, h == 0 ? gridLow : static_cast<int>(h));
    };
    int x = 0;
    for (; x + 4 <= cols; x += 4) {
        HeightCell* c0 = &cells[cellIndex(x, 0)];
        HeightCell* c1 = c0 + MAX_GRID;
        HeightCell* c2 = c1 + MAX_GRID;
        HeightCell* c3 = c2 + MAX_GRID;
        const uint8_t* src = fileBytes + x * 2;
        for (int y = 0; y < rows; y++, src += rowBytes) {
            take(c0[y], src);
            take(c1[y], src + 2);
            take(c2[y], src + 4);
            take(c3[y], src + 6);
        }
    }
    for (; x < cols; x++) {
        HeightCell* c = &cells[cellIndex(x, 0)];
        const uint8_t* src = fileBytes + x * 2;
        for (int y = 0; y < rows; y++, src += rowBytes)
            take(c[y], src);
    }
    low = gridLow;
    high = gridHigh;
    return missingCount;
}

}  // namespace

int16_t bmpHeight24(uint8_t b0, uint8_t b1, uint8_t b2) {
    return heightFromPixelValue(((b0 - 128) * 256 + b1) * 256 + b2);
}

int16_t bmpHeight8(uint8_t b) {
    return heightFromPixelValue((b - 128) * 65536);
}

void readRawHeights(FILE* file) {
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    const size_t needed = static_cast<size_t>(cols) * rows;
    const size_t held = fread(fileBytes, 2, needed, file);
    if (held < needed) {
        fatalError("\n<ERROR> %s ends after %zu of its %zu heights - Press any key",
                   viewer.heightPath, held, needed);
    }
    // Integer extremes from the same start values are the same numbers as float ones.
    int low = 20000;
    int high = -20000;
    viewer.noDataPoints = 0;
    if (viewer.noDataSet) {
        const size_t missing = storeRawGrid<true>(low, high);
        if (missing == needed) {
            fatalError("\n<ERROR> %s holds no height but its NoData value %d - Press any key",
                       viewer.heightPath, viewer.noDataValue);
        }
        viewer.noDataPoints = static_cast<long long>(missing);
    } else {
        storeRawGrid<false>(low, high);
    }
    // One step for each row 0, 80, 160, ...; the grid was stored column by column, so they
    // come together at the end.
    for (int y = 0; y < rows; y += PROGRESS_ROWS)
        showProgress();
    viewer.heightMin = static_cast<float>(low);
    viewer.heightMax = static_cast<float>(high);
}

void readBmpHeights(FILE* file) {
    viewer.noDataPoints = 0;
    uint8_t header[BMP_HEADER_SIZE];
    const size_t headerBytes = fread(header, 1, sizeof header, file);
    if (headerBytes < sizeof header) {
        fatalError("\n<ERROR> %s ends after %zu bytes of its %d-byte BMP header - Press any key",
                   viewer.heightPath, headerBytes, BMP_HEADER_SIZE);
    }
    const BmpHeader fields = parseBmpHeader(header);
    const uint32_t dataOffset = fields.dataOffset;
    const int32_t width = fields.width;
    const int32_t height = fields.height;
    const int bits = fields.bits;
    const uint32_t compression = fields.compression;

    if (bits != 24 && bits != 8) {
        fatalError("\n<ERROR> BMP file %d bits, it must be either 8 or 24 - Press any key", bits);
    }
    if (compression != 0) fatalError("\n<ERROR> Cannot read compressed BMP files - Press any key");
    // A negative height marks rows stored top first.
    const bool topDown = height < 0;
    const long long rowCount = topDown ? -static_cast<long long>(height) : height;
    if (width < 1 || width > MAX_GRID || rowCount < 1 || rowCount > MAX_GRID) {
        fatalError(
            "\n<ERROR> %s is a %d x %lld image, each side must be 1 to %d pixels"
            " - Press any key",
            viewer.heightPath, width, rowCount, MAX_GRID);
    }
    if (width != viewer.gridCols || rowCount != viewer.gridRows) {
        fatalError("\n<ERROR> %s is a %d x %lld image but the grid is %d x %d - Press any key",
                   viewer.heightPath, width, rowCount, viewer.gridCols, viewer.gridRows);
    }
    if (dataOffset < BMP_HEADER_SIZE) {
        fatalError(
            "\n<ERROR> %s puts its pixels at byte %u, inside its %d-byte header"
            " - Press any key",
            viewer.heightPath, dataOffset, BMP_HEADER_SIZE);
    }

    const int rows = static_cast<int>(rowCount);
    const int pixelBytes = bits / 8;
    const int stride = bmpRowSize(width, pixelBytes);
    // The last row's padding may be missing; its pixels may not.
    const size_t needed = static_cast<size_t>(rows - 1) * stride + width * pixelBytes;
    size_t got = 0;
    if (fseek(file, static_cast<long>(dataOffset), SEEK_SET) == 0) {
        got = fread(fileBytes, 1, static_cast<size_t>(rows) * stride, file);
    }
    if (got < needed) {
        const size_t partial = std::min(got % stride / pixelBytes, static_cast<size_t>(width));
        fatalError("\n<ERROR> %s ends after %zu of its %d pixels - Press any key",
                   viewer.heightPath, got / stride * width + partial, width * rows);
    }

    // An 8-bit image has only 256 heights: work each out once.
    int16_t greyHeights[256];
    for (int b = 0; b < 256; b++)
        greyHeights[b] = bmpHeight8(static_cast<uint8_t>(b));
    for (int i = 0; i < rows; i++) {
        const int r = topDown ? i : rows - 1 - i;
        const uint8_t* p = fileBytes + static_cast<size_t>(i) * stride;
        HeightCell* dst = &cells[cellIndex(0, r)];
        int16_t* source = &sourceHeights[cellIndex(0, r)];
        if (pixelBytes == 3) {
            for (int x = 0; x < width; x++, p += 3)
                dst[x * MAX_GRID].height = source[x * MAX_GRID] = bmpHeight24(p[0], p[1], p[2]);
        } else {
            for (int x = 0; x < width; x++)
                dst[x * MAX_GRID].height = source[x * MAX_GRID] = greyHeights[p[x]];
        }
        if (r % PROGRESS_ROWS == 0) showProgress();
    }
    viewer.heightMax = 16000.0f;
    viewer.heightMin = -16000.0f;
}
