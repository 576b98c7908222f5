// The GDAL calls of the importer, kept thin: the arithmetic lives in dem_grid.
#include "tools/import_dem/dem_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_progress.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// The open height source; one per run.
GDALDatasetH heightDataset = nullptr;
const char* heightPath = "";

// GDAL's own words about the last failure, or a plain one.
const char* gdalReason() {
    const char* message = CPLGetLastErrorMsg();
    return message[0] != '\0' ? message : "GDAL gave no reason";
}

void startGdal() {
    GDALAllRegister();
    // Failures are reported once, in the importer's own words with GDAL's reason.
    CPLSetErrorHandler(CPLQuietErrorHandler);
}

// Shows GDAL's progress for sources big enough to take a while.
GDALProgressFunc progressFor(int width, int height) {
    return static_cast<double>(width) * height > 16.0e6 ? GDALTermProgress : GDALDummyProgress;
}

void describeReferencing(HeightSource* out) {
    if (GDALGetGeoTransform(heightDataset, out->transform) != CE_None) {
        out->referencing = Referencing::none;
        return;
    }
    OGRSpatialReferenceH srs = GDALGetSpatialRef(heightDataset);
    if (srs == nullptr) {
        out->referencing = Referencing::noCoordinateSystem;
        return;
    }
    double* t = out->transform;
    if (OSRIsGeographic(srs)) {
        const double toDegrees = OSRGetAngularUnits(srs, nullptr) * DEGREES_PER_RADIAN;
        for (int k = 0; k < 6; k++)
            t[k] *= toDegrees;
        out->referencing = Referencing::degrees;
        return;
    }
    const char* projection = OSRIsProjected(srs) ? OSRGetAttrValue(srs, "PROJECTION", 0) : nullptr;
    if (projection != nullptr && EQUAL(projection, SRS_PT_EQUIRECTANGULAR)) {
        const double metres = OSRGetLinearUnits(srs, nullptr);
        for (int k = 0; k < 6; k++)
            t[k] *= metres;
        OGRErr err = OGRERR_NONE;
        const double radius = OSRGetSemiMajor(srs, &err);
        equirectangularToDegrees(t, radius,
                                 OSRGetProjParm(srs, SRS_PP_CENTRAL_MERIDIAN, 0.0, nullptr),
                                 OSRGetProjParm(srs, SRS_PP_STANDARD_PARALLEL_1, 0.0, nullptr),
                                 OSRGetProjParm(srs, SRS_PP_LATITUDE_OF_ORIGIN, 0.0, nullptr),
                                 OSRGetProjParm(srs, SRS_PP_FALSE_EASTING, 0.0, nullptr) * metres,
                                 OSRGetProjParm(srs, SRS_PP_FALSE_NORTHING, 0.0, nullptr) * metres);
        out->referencing = Referencing::equirectangular;
        return;
    }
    const char* name = projection != nullptr ? projection : OSRGetName(srs);
    snprintf(out->projection, sizeof out->projection, "%s", name != nullptr ? name : "unnamed");
    out->referencing = Referencing::otherProjection;
}

}  // namespace

void openHeightSource(const char* path, HeightSource* out) {
    startGdal();
    heightPath = path;
    heightDataset = GDALOpen(path, GA_ReadOnly);
    if (heightDataset == nullptr)
        importFail("cannot open %s as a raster: %s\n", path, gdalReason());
    if (GDALGetRasterCount(heightDataset) < 1) importFail("%s has no raster band\n", path);
    out->width = GDALGetRasterXSize(heightDataset);
    out->height = GDALGetRasterYSize(heightDataset);
    snprintf(out->driver, sizeof out->driver, "%s",
             GDALGetDriverShortName(GDALGetDatasetDriver(heightDataset)));
    out->projection[0] = '\0';
    describeReferencing(out);
    GDALRasterBandH band = GDALGetRasterBand(heightDataset, 1);
    int found = 0;
    const double scale = GDALGetRasterScale(band, &found);
    out->scale = found ? scale : 1.0;
    const double offset = GDALGetRasterOffset(band, &found);
    out->offset = found ? offset : 0.0;
}

void readHeightBand(int cols, int rows) {
    GDALRasterBandH band = GDALGetRasterBand(heightDataset, 1);
    const int width = GDALGetRasterXSize(heightDataset);
    const int height = GDALGetRasterYSize(heightDataset);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // Averaging leaves out the source's no-data cells; a cell with none valid keeps none.
    extra.eResampleAlg = cols > width || rows > height ? GRIORA_Bilinear : GRIORA_Average;
    extra.pfnProgress = progressFor(width, height);
    if (GDALRasterIOEx(band, GF_Read, 0, 0, width, height, importValues, cols, rows, GDT_Float64, 0,
                       0, &extra) != CE_None) {
        importFail("cannot read band 1 of %s: %s\n", heightPath, gdalReason());
    }
    if (GDALGetMaskFlags(band) & GMF_ALL_VALID) {
        memset(importValid, 1, static_cast<size_t>(cols) * rows);
        return;
    }
    GDALRasterIOExtraArg maskExtra;
    INIT_RASTERIO_EXTRA_ARG(maskExtra);
    maskExtra.eResampleAlg = extra.eResampleAlg;
    if (GDALRasterIOEx(GDALGetMaskBand(band), GF_Read, 0, 0, width, height, importValid, cols, rows,
                       GDT_Byte, 0, 0, &maskExtra) != CE_None) {
        importFail("cannot read the no-data mask of %s: %s\n", heightPath, gdalReason());
    }
    for (int i = 0; i < cols * rows; i++)
        importValid[i] = importValid[i] != 0;
}

void closeHeightSource() {
    if (heightDataset != nullptr) GDALClose(heightDataset);
    heightDataset = nullptr;
}

void readTextureImage(const char* path, int cols, int rows, bool* flipRows, bool* flipCols) {
    startGdal();
    GDALDatasetH image = GDALOpen(path, GA_ReadOnly);
    if (image == nullptr) importFail("cannot open the texture image %s: %s\n", path, gdalReason());
    const int bands = GDALGetRasterCount(image);
    if (bands < 1) importFail("the texture image %s has no raster band\n", path);
    GDALRasterBandH first = GDALGetRasterBand(image, 1);
    if (GDALGetRasterDataType(first) != GDT_Byte) {
        importFail(
            "the texture image %s has %s samples, not 8-bit ones; convert it first, for "
            "example with gdal_translate -ot Byte -scale\n",
            path, GDALGetDataTypeName(GDALGetRasterDataType(first)));
    }
    const int width = GDALGetRasterXSize(image);
    const int height = GDALGetRasterYSize(image);
    *flipRows = false;
    *flipCols = false;
    double transform[6];
    if (GDALGetGeoTransform(image, transform) == CE_None) {
        SourceExtent extent;
        if (!extentFromTransform(transform, width, height, &extent)) {
            importFail("the texture image %s is rotated or sheared; warp it north-up first\n",
                       path);
        }
        *flipRows = extent.southUp;
        *flipCols = extent.eastLeft;
    }

    GDALColorTableH palette = bands < 3 ? GDALGetRasterColorTable(first) : nullptr;
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // Palette indices cannot be averaged; colours and grey levels can.
    const bool shrinks = cols <= width && rows <= height;
    extra.eResampleAlg =
        palette != nullptr ? GRIORA_NearestNeighbour : (shrinks ? GRIORA_Average : GRIORA_Bilinear);
    extra.pfnProgress = progressFor(width, height);
    CPLErr err;
    if (bands >= 3) {
        int bandList[3] = {1, 2, 3};
        err = GDALDatasetRasterIOEx(image, GF_Read, 0, 0, width, height, textureRead, cols, rows,
                                    GDT_Byte, 3, bandList, 3, 3 * static_cast<GSpacing>(cols), 1,
                                    &extra);
    } else {
        err = GDALRasterIOEx(first, GF_Read, 0, 0, width, height, textureRead, cols, rows, GDT_Byte,
                             3, 3 * static_cast<GSpacing>(cols), &extra);
    }
    if (err != CE_None) importFail("cannot read the texture image %s: %s\n", path, gdalReason());
    if (bands < 3) {
        for (int i = 0; i < cols * rows; i++) {
            uint8_t* p = &textureRead[3 * i];
            if (palette != nullptr) {
                const GDALColorEntry* entry = GDALGetColorEntry(palette, p[0]);
                const uint8_t r = entry ? static_cast<uint8_t>(entry->c1) : 0;
                const uint8_t g = entry ? static_cast<uint8_t>(entry->c2) : 0;
                const uint8_t b = entry ? static_cast<uint8_t>(entry->c3) : 0;
                p[0] = r;
                p[1] = g;
                p[2] = b;
            } else {
                p[1] = p[0];
                p[2] = p[0];
            }
        }
    }
    GDALClose(image);
}
