// Reading through GDAL: the height source's size, georeferencing and band 1, and a colour
// image for the texture map, each resampled straight into the importer's static grids.
// Anything GDAL cannot do ends the program through importFail.
#pragma once

#include "tools/import_dem/dem_grid.h"

// How the source's geotransform relates to longitude and latitude.
enum class Referencing {
    none,                // no geotransform
    degrees,             // a geographic coordinate system; the geotransform is in degrees
    equirectangular,     // projected, turned into degrees here
    otherProjection,     // projected some other way: cannot be expressed in degrees
    noCoordinateSystem,  // a geotransform whose units nobody named
};

struct HeightSource {
    int width;
    int height;
    char driver[32];
    double transform[6];  // in degrees when referencing is degrees or equirectangular
    Referencing referencing;
    char projection[96];  // name of the projection that cannot be expressed in degrees
    double scale;         // the band's own scale and offset, 1 and 0 when it has none
    double offset;
};

// Opens the source and describes it; refuses what GDAL cannot open or a raster with no band.
void openHeightSource(const char* path, HeightSource* out);

// Band 1 of the open source, resampled to cols x rows (averaged when the grid shrinks,
// interpolated when it grows) into importValues and importValid.
void readHeightBand(int cols, int rows);

// Closes the height source.
void closeHeightSource();

// An 8-bit colour (or grey, or palette) image resampled to cols x rows into textureRead, and
// which way its rows and columns run.
void readTextureImage(const char* path, int cols, int rows, bool* flipRows, bool* flipCols);
