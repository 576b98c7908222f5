// The importer's arithmetic, free of GDAL: where a source grid lies in degrees, the viewer's
// grid size and area for it, the heights made from resampled values, and the launch values.
// The GDAL layer fills importValues, importValid and textureRead; everything else here reads
// them and writes importHeights and importTexture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/grid.h"

constexpr int IMPORT_POINTS = MAX_GRID * MAX_GRID;

// Resampled source values of band 1, row-major in the source's own row and column order.
extern double importValues[IMPORT_POINTS];
// 1 where importValues holds a valid value, 0 where the source had no data.
extern uint8_t importValid[IMPORT_POINTS];
// Resampled texture image, red, green, blue a point, in the image's own order.
extern uint8_t textureRead[IMPORT_POINTS * 3];
// The viewer's grid: heights in metres and texture colours, row 0 north, column 0 west.
extern int16_t importHeights[IMPORT_POINTS];
extern uint8_t importTexture[IMPORT_POINTS * 3];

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

// What buildHeights found.
struct HeightReport {
    long long validCells;
    long long noDataCells;   // filled with the fill height
    long long clampedCells;  // outside the signed 16-bit range
    int lowest;              // of the valid cells, after clamping
    int highest;
    int median;
    int fill;  // height given to the no-data cells
};

// importValues x scale + offset, rounded to metres, into importHeights, row 0 north and
// column 0 west; no-data and non-finite cells get the fill height (the lowest valid height
// unless hasFill). False when no cell is valid.
bool buildHeights(int cols, int rows, double scale, double offset, bool flipRows, bool flipCols,
                  bool hasFill, double fill, HeightReport* report);

// textureRead into importTexture, turned the viewer's way up.
void orientTexture(int cols, int rows, bool flipRows, bool flipCols);

// An exaggeration that makes the relief stand out: about 4 units on the 45-unit sphere, about
// 6 units on the 100-unit flat patch. At least 1.
int chooseExaggeration(int lowest, int highest, const ImportArea& area, bool sphere);

// Prints "import_dem: " and the message on standard error and exits with status 1.
[[noreturn]] void importFail(const char* format, ...) __attribute__((format(printf, 1, 2)));
