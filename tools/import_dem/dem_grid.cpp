// The importer's arithmetic over static grids; nothing here allocates or touches GDAL.
#include "tools/import_dem/dem_grid.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double importValues[IMPORT_POINTS];
uint8_t importValid[IMPORT_POINTS];
uint8_t textureRead[IMPORT_POINTS * 3];
int16_t importHeights[IMPORT_POINTS];
uint8_t importTexture[IMPORT_POINTS * 3];

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// Slack for bounds that are whole degrees but arrive as 35.99999999 or 36.00000001.
constexpr double ROUNDING_SLACK = 1e-6;

// Counts of each signed 16-bit height, for the median.
int heightCounts[65536];

int clampToShort(double metres) {
    return metres < -32768.0 ? -32768 : (metres > 32767.0 ? 32767 : static_cast<int>(metres));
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
                  bool hasFill, double fill, HeightReport* report) {
    const int points = cols * rows;
    double lowestValid = HUGE_VAL;
    for (int i = 0; i < points; i++) {
        const double metres = importValues[i] * scale + offset;
        if (importValid[i] && std::isfinite(metres) && metres < lowestValid) lowestValid = metres;
    }
    if (lowestValid == HUGE_VAL) return false;

    const int fillHeight = clampToShort(std::round(hasFill ? fill : lowestValid));
    memset(heightCounts, 0, sizeof heightCounts);
    *report = HeightReport{0, 0, 0, 32767, -32768, 0, fillHeight};
    for (int row = 0; row < rows; row++) {
        const int outRow = flipRows ? rows - 1 - row : row;
        for (int col = 0; col < cols; col++) {
            const int outCol = flipCols ? cols - 1 - col : col;
            const int i = row * cols + col;
            const double metres = importValues[i] * scale + offset;
            int height = fillHeight;
            if (importValid[i] && std::isfinite(metres)) {
                const double rounded = std::round(metres);
                height = clampToShort(rounded);
                if (rounded < -32768.0 || rounded > 32767.0) report->clampedCells++;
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

void orientTexture(int cols, int rows, bool flipRows, bool flipCols) {
    for (int row = 0; row < rows; row++) {
        const int outRow = flipRows ? rows - 1 - row : row;
        for (int col = 0; col < cols; col++) {
            const int outCol = flipCols ? cols - 1 - col : col;
            memcpy(&importTexture[3 * (outRow * cols + outCol)],
                   &textureRead[3 * (row * cols + col)], 3);
        }
    }
}

int chooseExaggeration(int lowest, int highest, const ImportArea& area, bool sphere) {
    const double range = static_cast<double>(highest) - lowest;
    if (range <= 0.0) return 1;
    // Scene units per unit of exaggeration, as the viewer works out its vertical scale.
    const double perUnit = sphere ? range * 0.7853981635 / 58900.0
                                  : range / ((area.north - area.south) * 58900.0) * 100.0;
    const double wanted = (sphere ? 4.0 : 6.0) / perUnit;
    const long e = std::lround(wanted);
    return e < 1 ? 1 : (e > 1000 ? 1000 : static_cast<int>(e));
}

void importFail(const char* format, ...) {
    fputs("import_dem: ", stderr);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    exit(1);
}
