// Reading through GDAL: the height source's size, georeferencing, unit, body and band 1, and a
// colour image for the texture map, each resampled straight into the importer's static grids.
// A projected source is warped here to longitude and latitude on its own datum. Anything GDAL
// cannot do ends the program through importFail.
#pragma once

#include "tools/import_dem/dem_grid.h"

// How the source's geotransform relates to longitude and latitude.
enum class Referencing {
    none,                // no geotransform
    degrees,             // a geographic coordinate system; the geotransform is in degrees
    equirectangular,     // projected, turned into degrees here
    projected,           // projected some other way: warped to degrees here
    noCoordinateSystem,  // a geotransform whose units nobody named
};

struct HeightSource {
    int width;  // of the grid in degrees: for a projected source, the warp's suggested one
    int height;
    int storedWidth;  // as the source stores it
    int storedHeight;
    char driver[32];
    double transform[6];  // in degrees unless referencing is none or noCoordinateSystem
    Referencing referencing;
    char projection[96];  // name of the projection warped from
    double scale;         // the band's own scale and offset, 1 and 0 when it has none
    double offset;
    bool hasNoData;  // the band's NoData tag, or the one given by hand
    double noData;
    bool eightBit;  // 8-bit samples
    bool hasRange;  // lowest and highest are known; the importer takes them from the values read
    double lowest;  // of the stored values
    double highest;
    HeightUnit unit;     // of the stored values, after scale and offset
    char unitName[64];   // as the source names it; empty when it names none
    bool unitFromCrs;    // the unit came from a vertical coordinate system
    bool hasRadius;      // the source names an ellipsoid
    double radiusKm;     // its mean radius
    char datum[64];      // its datum's name
    char ellipsoid[64];  // its ellipsoid's name
};

// Opens the source and describes it; refuses what GDAL cannot open or a raster with no band,
// and a source any of whose files (side files GDAL looks for included) is not a regular file.
// With handNoData, band 1's value noData marks cells without data, whatever the source says.
// Reads of more than readLimit source cells are bounded (readSourceWindow). Starts the
// import's clock for reportProgress. Reads no cell: what a read needs is read by it.
void openHeightSource(const char* path, bool handNoData, double noData, double readLimit,
                      HeightSource* out);

// Band 1 of the open source over extent (the source's own, or a part of it), resampled to
// cols x rows (averaged when the grid shrinks, interpolated when it grows) into importValues
// and importValid. A projected source is warped to the extent in degrees on the way. True when
// the source was sampled rather than averaged, being past the read limit (readSourceWindow).
bool readHeightBand(const SourceExtent& extent, int cols, int rows);

// The window (x, y, width, height) of band 1's own cells resampled to cols x rows into
// importValues and importValid, reading only what that takes: a window of no more than the read
// limit's cells is averaged (interpolated when the grid is the larger; GDAL takes the source's
// overviews where they serve); a larger one is averaged from the coarsest overview that still
// has a cell for each point, or, when even that is past the limit, sampled one cell for each
// point; the console says which. A large window is read by several threads, each through a
// handle of its own. On a whole globe the window may run past the last column into the first
// (x + width up to twice the width). True when it sampled.
bool readSourceWindow(int x, int y, int width, int height, int cols, int rows);

// Every file GDAL said the open height source is made of (the source, a VRT's tiles, a
// label's image, side files), as a null-terminated list; nullptr before a source is opened.
const char* const* heightSourceFiles();

// A steady clock in seconds.
double importSeconds();

// A progress line for a long step, "Progress   STEP: N%" (done from 0 to 1; a negative done
// is the seconds spent so far), at most one a second and none in an import's first second.
void reportProgress(const char* step, double done);

// Closes the height source.
void closeHeightSource();

// An 8-bit colour (or grey, or palette) image resampled to cols x rows into textureRead, and
// which way its rows and columns run.
void readTextureImage(const char* path, int cols, int rows, bool* flipRows, bool* flipCols);
