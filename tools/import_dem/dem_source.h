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
    bool hasRange;  // lowest and highest were computed: only for a band without NoData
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

// Opens the source and describes it; refuses what GDAL cannot open or a raster with no band.
// With handNoData, band 1's value noData marks cells without data, whatever the source says.
void openHeightSource(const char* path, bool handNoData, double noData, HeightSource* out);

// Band 1 of the open source over extent (the source's own, or a part of it), resampled to
// cols x rows (averaged when the grid shrinks, interpolated when it grows) into importValues
// and importValid. A projected source is warped to the extent in degrees on the way.
void readHeightBand(const SourceExtent& extent, int cols, int rows);

// Closes the height source.
void closeHeightSource();

// An 8-bit colour (or grey, or palette) image resampled to cols x rows into textureRead, and
// which way its rows and columns run.
void readTextureImage(const char* path, int cols, int rows, bool* flipRows, bool* flipCols);
