// The importer's arithmetic, free of GDAL: where a source grid lies in degrees, the viewer's
// grid size and area for it, the heights made from resampled values, and the launch values.
// The GDAL layer fills importValues, importValid and textureRead; everything else here reads
// them and writes importHeights and importTexture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/grid.h"
#include "data/texture_map.h"

constexpr int IMPORT_POINTS = MAX_GRID * MAX_GRID;

// Resampled source values of band 1, row-major in the source's own row and column order. Single
// precision holds any height to far less than the metre the viewer keeps, in half the memory.
extern float importValues[IMPORT_POINTS];
// 1 where importValues holds a valid value, 0 where the source had no data.
extern uint8_t importValid[IMPORT_POINTS];
// Resampled texture image in the texture map's layout, but in the image's own order.
extern uint8_t textureRead[textureMapSize(MAX_GRID, MAX_GRID)];
// The viewer's grid: heights in metres and texture colours, row 0 north, column 0 west.
extern int16_t importHeights[IMPORT_POINTS];
extern uint8_t importTexture[textureMapSize(MAX_GRID, MAX_GRID)];

// Where a source grid lies, in degrees, and which way its rows and columns run.
struct SourceExtent {
    double west;
    double east;
    double north;
    double south;
    double pixelWidth;   // degrees per source column, positive
    double pixelHeight;  // degrees per source row, positive
    bool southUp;        // the first row is the southern edge
    bool eastLeft;       // the first column is the eastern edge
};

// The extent of a width x height grid from its geotransform in degrees (x = longitude,
// y = latitude). False for a rotated or sheared grid, or one without size.
bool extentFromTransform(const double transform[6], int width, int height, SourceExtent* out);

// Turns the geotransform of an equirectangular projection, in metres, into one in degrees.
// Angles in degrees; radius and false offsets in metres.
void equirectangularToDegrees(double transform[6], double radius, double centralMeridian,
                              double standardParallel, double originLatitude, double falseEasting,
                              double falseNorthing);

// True when the extent reads as longitude and latitude: latitudes within -90..90 and no more
// than 360 degrees of longitude, give or take half a pixel.
bool looksLikeDegrees(const SourceExtent& extent);

// True when the extent spans the whole body, 360 by 180 degrees, give or take a pixel.
bool spansWholeGlobe(const SourceExtent& extent);

// A window of a source's own cells, in its own row and column order.
struct CellWindow {
    int x;
    int y;
    int width;
    int height;
};

// The cells of a width x height source over extent that a window (west, east, north, south,
// degrees) covers, grown outward to whole cells and to at least two a side, into read, and
// the bounds of those cells into readExtent. On a whole globe the window is moved by whole
// turns to start within the source and may run on past its last column into its first (x +
// width up to twice the width); elsewhere it is cut to the source. False when nothing is left.
// readExtent may be extent itself.
bool windowCells(const SourceExtent& extent, int width, int height, bool wholeGlobe,
                 const double window[4], CellWindow* read, SourceExtent* readExtent);

// The viewer's area, in whole degrees.
struct ImportArea {
    int west;
    int east;
    int north;
    int south;
};

// The extent rounded outward to whole degrees; a whole globe becomes exactly 360 by 180.
ImportArea roundAreaOutward(const SourceExtent& extent, bool wholeGlobe);

// The viewer's grid for a width x height source: the source's shape within MAX_GRID a side,
// or MAX_GRID x MAX_GRID for a whole globe, the size the viewer culls.
void chooseGridSize(int width, int height, bool wholeGlobe, int* cols, int* rows);

// The stored value of a point without data. Real heights are clamped to -32767 and up, so
// no measured height can take it.
constexpr int IMPORT_NODATA = -32768;

// What buildHeights found.
struct HeightReport {
    long long validCells;
    long long noDataCells;   // stored as IMPORT_NODATA
    long long clampedCells;  // outside -32767..32767
    int lowest;              // of the valid cells, after clamping
    int highest;
    int median;
};

// importValues x scale + offset, rounded to metres, into importHeights, row 0 north and
// column 0 west; no-data cells and values that are not a number get IMPORT_NODATA, infinite
// ones (values past single precision) are clamped. False when no cell is valid.
bool buildHeights(int cols, int rows, double scale, double offset, bool flipRows, bool flipCols,
                  HeightReport* report);

// The lowest and highest of the first count importValues that importValid marks valid, those
// that are not finite left out. False when none is.
bool rangeOfValues(int count, double* lowest, double* highest);

// The columns and rows, first and last, that hold valid cells.
struct CellBox {
    int firstCol;
    int lastCol;
    int firstRow;
    int lastRow;
};

// The smallest box of importValid (cols x rows, row-major) that holds every valid cell. False
// when none is valid.
bool validBox(int cols, int rows, CellBox* box);

// Keeps only the box of importValues and importValid (cols wide, row-major), packed to the
// box's own width from the start of the arrays.
void cropToBox(int cols, const CellBox& box);

// A height unit as a source names it, and what it is in metres.
struct HeightUnit {
    bool known;
    double metres;     // one unit in metres; 1 when unknown
    const char* word;  // one word for the record: "metre", "foot", "us_survey_foot"
};

// Reads a band's or vertical system's unit name: metres under any of their usual names, the
// international foot ("ft", "foot", "feet") and the US survey foot (1200/3937 m), in any case.
// An empty name is metres, as the viewer has always taken it.
HeightUnit heightUnitFromName(const char* name);

// The value a band's lowest value gives away as a NoData filler that nobody tagged: -9999,
// -32768, -32767, or the lowest float (-3.4e38 and below). False when it is none of those.
bool looksLikeNoDataFiller(double lowest, double* filler);

// The mean radius of an ellipsoid, (2a + b) / 3, in kilometres from axes in metres.
double meanRadiusKm(double semiMajor, double semiMinor);

// Why a dataset name cannot be used, or nullptr when it can: it must be a plain file name
// (no "/", no control character, no apostrophe, not "." or ".."), short enough for the launch
// file, and, in any case, neither "Mars.cul" nor a name whose part before the first dot is one
// the viewer and its tools write: "Ulvaro" (Ulvaro.tmp, .ini, .lst, .gif, .mp4) or "Ulvaro",
// "UlvaroProfile" or "UlvaroModel" with a number of four digits or more.
const char* datasetNameProblem(const char* name);

// True when text holds a control character, which the viewer's line-based files cannot carry.
bool hasControlCharacter(const char* text);

// textureRead into importTexture, turned the viewer's way up.
void orientTexture(int cols, int rows, bool flipRows, bool flipCols);

// An exaggeration that makes the relief stand out: about 4 units on the 45-unit sphere, about
// 6 units on the flat patch, whose longer side of groundKm the viewer draws 100 units long.
// At least 1.
int chooseExaggeration(int lowest, int highest, double groundKm, bool sphere);

// Prints importFailPrefix and the message on standard error and exits with status 1. The
// prefix names the program that imports: "import_dem: " unless that program sets another.
extern const char* importFailPrefix;
[[noreturn]] void importFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
