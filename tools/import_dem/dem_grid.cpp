// The importer's arithmetic over static grids; nothing here allocates or touches GDAL.
#include "tools/import_dem/dem_grid.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/viewer_state.h"
#include "data/scene.h"

float importValues[IMPORT_POINTS];
uint8_t importValid[IMPORT_POINTS];
uint8_t textureRead[textureMapSize(MAX_GRID, MAX_GRID)];
int16_t importHeights[IMPORT_POINTS];
uint8_t importTexture[textureMapSize(MAX_GRID, MAX_GRID)];

namespace {

// Slack for bounds that are whole degrees but arrive as 35.99999999 or 36.00000001.
constexpr double ROUNDING_SLACK = 1e-6;
// The same for a window's edges that lie on cell edges, in cells.
constexpr double CELL_SLACK = 1e-6;

// Counts of each signed 16-bit height, for the median.
int heightCounts[65536];

// Real heights stop one above the NoData value.
int clampToHeight(double metres) {
    return metres < -32767.0 ? -32767 : (metres > 32767.0 ? 32767 : static_cast<int>(metres));
}

// Compares ignoring case, with "_" and "-" read as blanks, so "US_survey_foot" is
// "us survey foot".
bool sameUnitName(const char* a, const char* b) {
    for (;; a++, b++) {
        auto fold = [](char c) {
            return c == '_' || c == '-' ? ' '
                                        : static_cast<char>(tolower(static_cast<unsigned char>(c)));
        };
        if (fold(*a) != fold(*b)) return false;
        if (*a == '\0') return true;
    }
}

bool sameName(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

// The part of name before its first dot is "Ulvaro", alone or followed by at least four digits,
// or "UlvaroProfile" or "UlvaroModel" followed by at least four digits, in any case.
bool isViewerStem(const char* name) {
    const size_t stem = strcspn(name, ".");
    for (const char* prefix : {"UlvaroProfile", "UlvaroModel", "Ulvaro"}) {
        const size_t length = strlen(prefix);
        if (stem < length || strncasecmp(name, prefix, length) != 0) continue;
        const size_t digits = strspn(name + length, "0123456789");
        if (length + digits == stem && (digits >= 4 || (digits == 0 && prefix[6] == '\0'))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool extentFromTransform(const double t[6], int width, int height, SourceExtent* out) {
    if (width <= 0 || height <= 0 || t[1] == 0.0 || t[5] == 0.0) return false;
    // A shear term this small against the pixel size is rounding in the file, not a rotation.
    if (std::fabs(t[2]) > 1e-9 * std::fabs(t[1]) || std::fabs(t[4]) > 1e-9 * std::fabs(t[5])) {
        return false;
    }
    const double x0 = t[0];
    const double x1 = t[0] + width * t[1];
    const double y0 = t[3];
    const double y1 = t[3] + height * t[5];
    out->west = x0 < x1 ? x0 : x1;
    out->east = x0 < x1 ? x1 : x0;
    out->north = y0 > y1 ? y0 : y1;
    out->south = y0 > y1 ? y1 : y0;
    out->pixelWidth = std::fabs(t[1]);
    out->pixelHeight = std::fabs(t[5]);
    out->southUp = t[5] > 0.0;
    out->eastLeft = t[1] < 0.0;
    return true;
}

void equirectangularToDegrees(double t[6], double radius, double centralMeridian,
                              double standardParallel, double originLatitude, double falseEasting,
                              double falseNorthing) {
    const double perEast =
        DEGREES_PER_RADIAN / (radius * std::cos(standardParallel / DEGREES_PER_RADIAN));
    const double perNorth = DEGREES_PER_RADIAN / radius;
    t[0] = centralMeridian + (t[0] - falseEasting) * perEast;
    t[1] *= perEast;
    t[2] *= perEast;
    t[3] = originLatitude + (t[3] - falseNorthing) * perNorth;
    t[4] *= perNorth;
    t[5] *= perNorth;
}

bool looksLikeDegrees(const SourceExtent& e) {
    const double slackX = 0.5 * e.pixelWidth;
    const double slackY = 0.5 * e.pixelHeight;
    return e.south >= -90.0 - slackY && e.north <= 90.0 + slackY &&
           e.east - e.west <= 360.0 + slackX && e.west >= -360.0 - slackX &&
           e.east <= 720.0 + slackX;
}

bool spansWholeGlobe(const SourceExtent& e) {
    return std::fabs(e.east - e.west - 360.0) <= e.pixelWidth &&
           std::fabs(e.north - e.south - 180.0) <= e.pixelHeight;
}

// The whole cells from first to last (fractional cell edges), grown to at least two, within
// 0..most.
void wholeCells(double first, double last, int most, int* start, int* count) {
    int a = static_cast<int>(std::floor(first + CELL_SLACK));
    int b = static_cast<int>(std::ceil(last - CELL_SLACK));
    a = std::max(a, 0);
    b = std::min(b, most);
    if (b - a < 2) {
        b = std::min(a + 2, most);
        a = std::max(b - 2, 0);
    }
    *start = a;
    *count = b - a;
}

bool windowCells(const SourceExtent& source, int width, int height, bool wholeGlobe,
                 const double window[4], CellWindow* read, SourceExtent* out) {
    // out may be the source's own extent.
    const SourceExtent e = source;
    double west = window[0];
    double east = window[1];
    const double north = std::fmin(window[2], e.north);
    const double south = std::fmax(window[3], e.south);
    if (wholeGlobe) {
        // Whole turns, so that the window starts within the source where its columns start.
        const double turns =
            e.eastLeft ? std::ceil((east - e.east) / 360.0) : std::floor((west - e.west) / 360.0);
        west -= 360.0 * turns;
        east -= 360.0 * turns;
        if (e.eastLeft) {
            west = std::fmax(west, east - 360.0);
        } else {
            east = std::fmin(east, west + 360.0);
        }
    } else {
        west = std::fmax(west, e.west);
        east = std::fmin(east, e.east);
    }
    if (!(west < east) || !(south < north)) return false;
    const double pw = e.pixelWidth;
    const double ph = e.pixelHeight;
    // Columns and rows as the source stores them.
    const double c0 = e.eastLeft ? (e.east - east) / pw : (west - e.west) / pw;
    const double c1 = e.eastLeft ? (e.east - west) / pw : (east - e.west) / pw;
    const double r0 = e.southUp ? (south - e.south) / ph : (e.north - north) / ph;
    const double r1 = e.southUp ? (north - e.south) / ph : (e.north - south) / ph;
    wholeCells(c0, c1, wholeGlobe ? 2 * width : width, &read->x, &read->width);
    wholeCells(r0, r1, height, &read->y, &read->height);
    if (read->width > width) read->width = width;
    const int x1 = read->x + read->width;
    const int y1 = read->y + read->height;
    *out = e;
    out->west = e.eastLeft ? e.east - x1 * pw : e.west + read->x * pw;
    out->east = e.eastLeft ? e.east - read->x * pw : e.west + x1 * pw;
    out->north = e.southUp ? e.south + y1 * ph : e.north - read->y * ph;
    out->south = e.southUp ? e.south + read->y * ph : e.north - y1 * ph;
    return true;
}

ImportArea roundAreaOutward(const SourceExtent& e, bool wholeGlobe) {
    ImportArea area;
    if (wholeGlobe) {
        area.west = static_cast<int>(std::lround(e.west));
        area.east = area.west + 360;
        area.north = 90;
        area.south = -90;
        return area;
    }
    area.west = static_cast<int>(std::floor(e.west + ROUNDING_SLACK));
    area.east = static_cast<int>(std::ceil(e.east - ROUNDING_SLACK));
    area.north = static_cast<int>(std::ceil(e.north - ROUNDING_SLACK));
    area.south = static_cast<int>(std::floor(e.south + ROUNDING_SLACK));
    // A sliver inside one whole degree still needs a degree of extent each way.
    if (area.east == area.west) area.east++;
    if (area.north == area.south) area.north++;
    return area;
}

void chooseGridSize(int width, int height, bool wholeGlobe, int* cols, int* rows) {
    if (wholeGlobe) {
        *cols = MAX_GRID;
        *rows = MAX_GRID;
        return;
    }
    double shrink = 1.0;
    if (width > MAX_GRID) shrink = static_cast<double>(MAX_GRID) / width;
    if (height > MAX_GRID && static_cast<double>(MAX_GRID) / height < shrink) {
        shrink = static_cast<double>(MAX_GRID) / height;
    }
    *cols = static_cast<int>(std::lround(width * shrink));
    *rows = static_cast<int>(std::lround(height * shrink));
    if (*cols > MAX_GRID) *cols = MAX_GRID;
    if (*rows > MAX_GRID) *rows = MAX_GRID;
    if (*cols < 2) *cols = 2;
    if (*rows < 2) *rows = 2;
}

bool buildHeights(int cols, int rows, double scale, double offset, bool flipRows, bool flipCols,
                  HeightReport* report) {
    memset(heightCounts, 0, sizeof heightCounts);
    *report = HeightReport{0, 0, 0, 32767, -32768, 0};
    for (int row = 0; row < rows; row++) {
        const int outRow = flipRows ? rows - 1 - row : row;
        for (int col = 0; col < cols; col++) {
            const int outCol = flipCols ? cols - 1 - col : col;
            const int i = row * cols + col;
            const double metres = static_cast<double>(importValues[i]) * scale + offset;
            int height = IMPORT_NODATA;
            // A source value past single precision's range arrives infinite: a height far out
            // of the viewer's, clamped as they are. Not a number is no height at all.
            if (importValid[i] && !std::isnan(metres)) {
                const double rounded = std::round(metres);
                height = clampToHeight(rounded);
                if (rounded < -32767.0 || rounded > 32767.0) report->clampedCells++;
                report->validCells++;
                heightCounts[height + 32768]++;
                if (height < report->lowest) report->lowest = height;
                if (height > report->highest) report->highest = height;
            } else {
                report->noDataCells++;
            }
            importHeights[outRow * cols + outCol] = static_cast<int16_t>(height);
        }
    }
    if (report->validCells == 0) return false;
    long long seen = 0;
    for (int k = 0; k < 65536; k++) {
        seen += heightCounts[k];
        if (2 * seen >= report->validCells) {
            report->median = k - 32768;
            break;
        }
    }
    return true;
}

bool rangeOfValues(int count, double* lowest, double* highest) {
    *lowest = HUGE_VAL;
    *highest = -HUGE_VAL;
    for (int i = 0; i < count; i++) {
        if (importValid[i] == 0 || !std::isfinite(importValues[i])) continue;
        *lowest = std::fmin(*lowest, static_cast<double>(importValues[i]));
        *highest = std::fmax(*highest, static_cast<double>(importValues[i]));
    }
    return *lowest <= *highest;
}

bool validBox(int cols, int rows, CellBox* box) {
    *box = CellBox{cols, -1, rows, -1};
    for (int row = 0; row < rows; row++) {
        for (int col = 0; col < cols; col++) {
            if (!importValid[row * cols + col]) continue;
            if (col < box->firstCol) box->firstCol = col;
            if (col > box->lastCol) box->lastCol = col;
            if (row < box->firstRow) box->firstRow = row;
            if (row > box->lastRow) box->lastRow = row;
        }
    }
    return box->lastCol >= 0;
}

void cropToBox(int cols, const CellBox& box) {
    const int width = box.lastCol - box.firstCol + 1;
    // Each row moves towards the start, never over a row still to move.
    for (int row = box.firstRow; row <= box.lastRow; row++) {
        const int from = row * cols + box.firstCol;
        const int to = (row - box.firstRow) * width;
        memmove(&importValues[to], &importValues[from], width * sizeof importValues[0]);
        memmove(&importValid[to], &importValid[from], width * sizeof importValid[0]);
    }
}

HeightUnit heightUnitFromName(const char* name) {
    static const char* const metreNames[] = {"", "m", "metre", "metres", "meter", "meters"};
    static const char* const footNames[] = {"ft", "foot", "feet", "international foot"};
    static const char* const surveyNames[] = {"us survey foot", "us survey feet", "ftus", "us ft",
                                              "survey foot"};
    for (const char* n : metreNames)
        if (sameUnitName(name, n)) return {true, 1.0, "metre"};
    for (const char* n : footNames)
        if (sameUnitName(name, n)) return {true, 0.3048, "foot"};
    for (const char* n : surveyNames)
        if (sameUnitName(name, n)) return {true, 1200.0 / 3937.0, "us_survey_foot"};
    return {false, 1.0, "metre"};
}

bool looksLikeNoDataFiller(double lowest, double* filler) {
    static const double fillers[] = {-9999.0, -32768.0, -32767.0};
    for (double f : fillers) {
        if (lowest == f) {
            *filler = f;
            return true;
        }
    }
    // The lowest single-precision float, however it was rounded on the way.
    if (lowest <= -3.4e38) {
        *filler = lowest;
        return true;
    }
    return false;
}

double meanRadiusKm(double semiMajor, double semiMinor) {
    return (2.0 * semiMajor + semiMinor) / 3000.0;
}

bool hasControlCharacter(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; p++)
        if (*p < 0x20 || *p == 0x7f) return true;
    return false;
}

const char* datasetNameProblem(const char* name) {
    if (name[0] == '\0') return "is empty";
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return "names a folder";
    if (strchr(name, '/') != nullptr) return "holds a /";
    if (strchr(name, '\'') != nullptr) return "holds a ', which ends a launch-file line";
    if (hasControlCharacter(name)) return "holds a control character";
    if (strlen(name) >= TEXT_CAP) return "is too long";
    // The name is also the default data folder's, so it may not be a viewer file's either, nor
    // the name of anything the viewer or its tools write beside the data: the launch, settings
    // and list files and the animations (Ulvaro.*), and the shots, profiles and models it
    // numbers (UlvaroNNNN.*, UlvaroProfileNNNN.*, UlvaroModelNNNN.*).
    if (isViewerStem(name) || sameName(name, "Mars.cul")) {
        return "would replace one of the viewer's own files";
    }
    return nullptr;
}

void orientTexture(int cols, int rows, bool flipRows, bool flipCols) {
    for (int row = 0; row < rows; row++) {
        const int outRow = flipRows ? rows - 1 - row : row;
        for (int col = 0; col < cols; col++) {
            const int outCol = flipCols ? cols - 1 - col : col;
            memcpy(&importTexture[texturePointAt(outCol, outRow, cols)],
                   &textureRead[texturePointAt(col, row, cols)], TEXTURE_POINT_BYTES);
        }
    }
}

int chooseExaggeration(int lowest, int highest, double groundKm, bool sphere) {
    const double range = static_cast<double>(highest) - lowest;
    if (range <= 0.0) return 1;
    // Scene units per unit of exaggeration, as the viewer works out its vertical scale: on the
    // patch the relief at the scale of the ground.
    const double perUnit =
        sphere ? range * 0.7853981635 / 58900.0 : range * PATCH_SIZE / (groundKm * 1000.0);
    const double wanted = (sphere ? 4.0 : 6.0) / perUnit;
    const long e = std::lround(wanted);
    return e < 1 ? 1 : (e > 1000 ? 1000 : static_cast<int>(e));
}

const char* importFailPrefix = "import_dem: ";

void importFail(const char* format, ...) {
    fflush(stdout);
    fputs(importFailPrefix, stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    exit(1);
}
