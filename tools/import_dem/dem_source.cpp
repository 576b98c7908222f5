// The GDAL calls of the importer, kept thin: the arithmetic lives in dem_grid.
#include "tools/import_dem/dem_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_progress.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/import_dem/dem_files.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
// What the warp writes where no source cell lands, when the source has no NoData of its own.
constexpr double WARP_NODATA = -1.0e300;

// The open height source (a copy with a NoData tag when one was given by hand); one per run.
GDALDatasetH heightDataset = nullptr;
GDALDatasetH openedDataset = nullptr;
const char* heightPath = "";
// For a projected source: its coordinate system and the geographic one on its datum, as WKT.
char* sourceWkt = nullptr;
char* geographicWkt = nullptr;
bool sourceHasNoData = false;
double sourceNoData = 0.0;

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

void checkInput(const char* path, const char* what) {
    const char* problem = inputFileProblem(path);
    if (problem != nullptr) importFail("cannot open %s%s: %s\n", what, path, problem);
}

void describeBody(OGRSpatialReferenceH srs, HeightSource* out) {
    OGRErr major = OGRERR_NONE;
    OGRErr minor = OGRERR_NONE;
    const double a = OSRGetSemiMajor(srs, &major);
    const double b = OSRGetSemiMinor(srs, &minor);
    if (major != OGRERR_NONE || minor != OGRERR_NONE || !(a > 0.0) || !(b > 0.0)) return;
    out->hasRadius = true;
    out->radiusKm = meanRadiusKm(a, b);
    const char* datum = OSRGetAttrValue(srs, "DATUM", 0);
    snprintf(out->datum, sizeof out->datum, "%s", datum != nullptr ? datum : "");
    const char* ellipsoid = OSRGetAttrValue(srs, "SPHEROID", 0);
    snprintf(out->ellipsoid, sizeof out->ellipsoid, "%s", ellipsoid != nullptr ? ellipsoid : "");
}

// A band unit wins over the vertical coordinate system's; a source with neither is in metres.
void describeUnit(GDALRasterBandH band, OGRSpatialReferenceH srs, HeightSource* out) {
    const char* bandUnit = GDALGetRasterUnitType(band);
    snprintf(out->unitName, sizeof out->unitName, "%s", bandUnit != nullptr ? bandUnit : "");
    out->unit = heightUnitFromName(out->unitName);
    out->unitFromCrs = false;
    if (out->unitName[0] != '\0' || srs == nullptr || !OSRIsCompound(srs)) return;
    char* name = nullptr;
    const double metres = OSRGetTargetLinearUnits(srs, "VERT_CS", &name);
    if (name == nullptr || metres <= 0.0) return;
    snprintf(out->unitName, sizeof out->unitName, "%s", name);
    out->unitFromCrs = true;
    out->unit = heightUnitFromName(name);
    // The system's own factor is exact for any unit it names.
    out->unit.known = true;
    out->unit.metres = metres;
}

// The grid in degrees that GDAL suggests for the source warped to its own datum's longitude
// and latitude.
void suggestGeographicGrid(OGRSpatialReferenceH srs, HeightSource* out) {
    OGRSpatialReferenceH geographic = OSRCloneGeogCS(srs);
    if (geographic == nullptr || OSRExportToWkt(srs, &sourceWkt) != OGRERR_NONE ||
        OSRExportToWkt(geographic, &geographicWkt) != OGRERR_NONE) {
        importFail("cannot find the geographic coordinate system of %s: %s\n", heightPath,
                   gdalReason());
    }
    OSRDestroySpatialReference(geographic);
    void* transformer = GDALCreateGenImgProjTransformer(heightDataset, sourceWkt, nullptr,
                                                        geographicWkt, FALSE, 0.0, 1);
    if (transformer == nullptr ||
        GDALSuggestedWarpOutput(heightDataset, GDALGenImgProjTransform, transformer, out->transform,
                                &out->width, &out->height) != CE_None) {
        importFail("cannot reproject %s to longitude and latitude: %s\n", heightPath, gdalReason());
    }
    GDALDestroyGenImgProjTransformer(transformer);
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
    describeBody(srs, out);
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
    out->referencing = Referencing::projected;
    suggestGeographicGrid(srs, out);
}

// Band 1 warped to cols x rows over the extent in degrees, into importValues and importValid.
void readWarpedBand(const SourceExtent& extent, int cols, int rows) {
    double gt[6] = {extent.west, (extent.east - extent.west) / cols,   0.0, extent.north,
                    0.0,         -(extent.north - extent.south) / rows};
    void* transformer = GDALCreateGenImgProjTransformer(heightDataset, sourceWkt, nullptr,
                                                        geographicWkt, FALSE, 0.0, 1);
    if (transformer == nullptr) {
        importFail("cannot reproject %s to longitude and latitude: %s\n", heightPath, gdalReason());
    }
    GDALSetGenImgProjTransformerDstGeoTransform(transformer, gt);
    // An eighth of a cell of error lets the warp interpolate the projection between samples.
    void* approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer, 0.125);
    GDALApproxTransformerOwnsSubtransformer(approximate, TRUE);

    const double noData = sourceHasNoData ? sourceNoData : WARP_NODATA;
    GDALWarpOptions* warp = GDALCreateWarpOptions();
    warp->hSrcDS = heightDataset;
    warp->nBandCount = 1;
    warp->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp->panSrcBands[0] = 1;
    warp->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp->panDstBands[0] = 1;
    // Near the source's own resolution each cell takes the one source value under it, so the
    // heights stay the source's; coarser cells average what they cover.
    const double cellsPerCell = static_cast<double>(GDALGetRasterXSize(heightDataset)) *
                                GDALGetRasterYSize(heightDataset) /
                                (static_cast<double>(cols) * rows);
    warp->eResampleAlg = cellsPerCell > 2.0 ? GRA_Average : GRA_NearestNeighbour;
    warp->eWorkingDataType = GDT_Float64;
    warp->pfnTransformer = GDALApproxTransform;
    warp->pTransformerArg = approximate;
    if (sourceHasNoData) {
        warp->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        warp->padfSrcNoDataReal[0] = sourceNoData;
    }
    warp->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    warp->padfDstNoDataReal[0] = noData;
    warp->papszWarpOptions = CSLSetNameValue(warp->papszWarpOptions, "INIT_DEST", "NO_DATA");
    warp->papszWarpOptions = CSLSetNameValue(warp->papszWarpOptions, "NUM_THREADS", "ALL_CPUS");

    // The warped dataset owns the transformer from here on.
    GDALDatasetH warped = GDALCreateWarpedVRT(heightDataset, cols, rows, gt, warp);
    GDALDestroyWarpOptions(warp);
    if (warped == nullptr) {
        importFail("cannot reproject %s to longitude and latitude: %s\n", heightPath, gdalReason());
    }
    if (GDALRasterIO(GDALGetRasterBand(warped, 1), GF_Read, 0, 0, cols, rows, importValues, cols,
                     rows, GDT_Float64, 0, 0) != CE_None) {
        importFail("cannot reproject band 1 of %s: %s\n", heightPath, gdalReason());
    }
    GDALClose(warped);
    for (int i = 0; i < cols * rows; i++)
        importValid[i] = importValues[i] != noData && !std::isnan(importValues[i]);
}

}  // namespace

void openHeightSource(const char* path, bool handNoData, double noData, HeightSource* out) {
    startGdal();
    checkInput(path, "");
    heightPath = path;
    openedDataset = GDALOpen(path, GA_ReadOnly);
    if (openedDataset == nullptr)
        importFail("cannot open %s as a raster: %s\n", path, gdalReason());
    if (GDALGetRasterCount(openedDataset) < 1) importFail("%s has no raster band\n", path);
    heightDataset = openedDataset;
    if (handNoData) {
        // A virtual copy carries the tag, so GDAL's own resampling and warping leave those
        // cells out as it does for a tagged source.
        heightDataset = GDALCreateCopy(GDALGetDriverByName("VRT"), "", openedDataset, FALSE,
                                       nullptr, nullptr, nullptr);
        if (heightDataset == nullptr ||
            GDALSetRasterNoDataValue(GDALGetRasterBand(heightDataset, 1), noData) != CE_None) {
            importFail("cannot set NoData %g on %s: %s\n", noData, path, gdalReason());
        }
    }
    *out = HeightSource{};
    out->width = GDALGetRasterXSize(heightDataset);
    out->height = GDALGetRasterYSize(heightDataset);
    out->storedWidth = out->width;
    out->storedHeight = out->height;
    snprintf(out->driver, sizeof out->driver, "%s",
             GDALGetDriverShortName(GDALGetDatasetDriver(openedDataset)));
    describeReferencing(out);
    GDALRasterBandH band = GDALGetRasterBand(heightDataset, 1);
    describeUnit(band, GDALGetSpatialRef(heightDataset), out);
    int found = 0;
    const double scale = GDALGetRasterScale(band, &found);
    out->scale = found ? scale : 1.0;
    const double offset = GDALGetRasterOffset(band, &found);
    out->offset = found ? offset : 0.0;
    const double tag = GDALGetRasterNoDataValue(band, &found);
    out->hasNoData = found != 0;
    out->noData = found ? tag : 0.0;
    sourceHasNoData = out->hasNoData;
    sourceNoData = out->noData;
    out->eightBit = GDALGetRasterDataType(band) == GDT_Byte;
    if (!out->hasNoData) {
        // Exact, not sampled: a filler along one edge is what this looks for.
        double range[2];
        if (GDALComputeRasterMinMax(band, FALSE, range) == CE_None) {
            out->hasRange = true;
            out->lowest = range[0];
            out->highest = range[1];
        }
    }
}

void readHeightBand(const SourceExtent& extent, int cols, int rows) {
    if (sourceWkt != nullptr) {
        readWarpedBand(extent, cols, rows);
        return;
    }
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
    if (heightDataset != nullptr && heightDataset != openedDataset) GDALClose(heightDataset);
    if (openedDataset != nullptr) GDALClose(openedDataset);
    heightDataset = nullptr;
    openedDataset = nullptr;
    CPLFree(sourceWkt);
    CPLFree(geographicWkt);
    sourceWkt = nullptr;
    geographicWkt = nullptr;
}

void readTextureImage(const char* path, int cols, int rows, bool* flipRows, bool* flipCols) {
    startGdal();
    checkInput(path, "the texture image ");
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
                                    GDT_Byte, 3, bandList, TEXTURE_POINT_BYTES,
                                    TEXTURE_POINT_BYTES * static_cast<GSpacing>(cols), 1, &extra);
    } else {
        err = GDALRasterIOEx(first, GF_Read, 0, 0, width, height, textureRead, cols, rows, GDT_Byte,
                             TEXTURE_POINT_BYTES, TEXTURE_POINT_BYTES * static_cast<GSpacing>(cols),
                             &extra);
    }
    if (err != CE_None) importFail("cannot read the texture image %s: %s\n", path, gdalReason());
    if (bands < 3) {
        for (int i = 0; i < cols * rows; i++) {
            uint8_t* p = &textureRead[TEXTURE_POINT_BYTES * i];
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
