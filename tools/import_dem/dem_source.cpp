// The GDAL calls of the importer, kept thin: the arithmetic lives in dem_grid.
#include "tools/import_dem/dem_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_progress.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdal_vrt.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "data/scene.h"
#include "tools/import_dem/dem_files.h"
#include "tools/import_dem/gdal_guard.h"
#include "tools/import_dem/import_options.h"

namespace {

// What the warp writes where no source cell lands, when the source has no NoData of its own:
// not a number, which no height is.
const double WARP_NODATA = std::nan("");

// The open height source (a copy with a NoData tag when one was given by hand); one per run.
GDALDatasetH heightDataset = nullptr;
GDALDatasetH openedDataset = nullptr;
const char* heightPath = "";
// For a projected source: its coordinate system and the geographic one on its datum, as WKT.
char* sourceWkt = nullptr;
char* geographicWkt = nullptr;
bool sourceHasNoData = false;
double sourceNoData = 0.0;
// Sources of more cells than this are read through an overview or sampled, never cell by cell.
double readLimit = DEFAULT_READ_LIMIT;
// Every file GDAL said the height source is made of, for the caller's record of them.
char** sourceFiles = nullptr;

// GDAL's block cache while the importer reads. A read goes through the source once, so a block
// is seldom wanted again: a few megabytes hold those the threads are at, tiled and compressed
// sources as fast as with more. A cache of GDAL's usual size (a twentieth of the memory) only
// fills with blocks, and making room for them costs more than the reading itself.
constexpr GIntBig IMPORT_BLOCK_CACHE = 4 << 20;
// A window of more cells than this is read by several threads, each its own band of the grid
// through a handle of its own on the source; at most this many, and no more than the
// processors there are.
constexpr double CELLS_PER_READ_THREAD = 4.0e6;
constexpr int MOST_READ_THREADS = 8;

// The import's clock: when it began and when it last printed a progress line.
double importStart = 0.0;
double lastProgress = 0.0;

// GDAL's progress callback; data names the step.
int CPL_STDCALL gdalProgress(double done, const char*, void* data) {
    reportProgress(static_cast<const char*>(data), done);
    return TRUE;
}

// GDAL's own words about the last failure, or a plain one.
const char* gdalReason() {
    const char* message = CPLGetLastErrorMsg();
    return message[0] != '\0' ? message : "GDAL gave no reason";
}

void startGdal() {
    GDALAllRegister();
    GDALSetCacheMax64(IMPORT_BLOCK_CACHE);
    guardGdalFiles(true);
    // Failures are reported once, in the importer's own words with GDAL's reason.
    CPLSetErrorHandler(CPLQuietErrorHandler);
}

// Refuses source when GDAL met a file beside it that is no regular file, whether GDAL then
// went on without it or failed. Called after every call that may open files: GDAL looks for
// some (a mask's NAME.msk, a VRT's tiles) only when a read needs them.
void refuseGuardedFile(const char* source) {
    char kept[PATH_MAX + 64];
    if (takeGuardedFile(kept, sizeof kept)) importFail("cannot open %s: %s\n", source, kept);
}

// Every file GDAL says the dataset is made of must be a regular file, as the source is, or a
// folder (some formats, an ArcInfo grid for one, are folders of files).
// The list is the caller's to free.
char** vetFileList(GDALDatasetH dataset, const char* source) {
    char** files = GDALGetFileList(dataset);
    refuseGuardedFile(source);
    for (char** file = files; file != nullptr && *file != nullptr; file++) {
        struct stat st;
        if (stat(*file, &st) != 0 || S_ISDIR(st.st_mode)) continue;
        const char* problem = inputFileProblem(*file);
        if (problem != nullptr) {
            importFail("cannot open %s: GDAL reads %s with it, and %s\n", source, *file, problem);
        }
    }
    return files;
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

// How a window of band 1 is read into a grid: from the band or one of its overviews, averaged
// or sampled, so that no more than readLimit source cells are read.
struct ReadPlan {
    int overview;  // the overview read, -1 for the band itself
    int x;         // the window in that band's cells
    int y;
    int width;
    int height;
    GDALRIOResampleAlg resampling;
    bool bounded;  // the window holds more than readLimit cells of the source
};

GDALRasterBandH plannedBand(GDALDatasetH dataset, const ReadPlan& plan) {
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    return plan.overview < 0 ? band : GDALGetOverview(band, plan.overview);
}

// The plan for the window (x, y, width, height) of the source's own cells, in dataset, into
// cols x rows.
ReadPlan planRead(GDALDatasetH dataset, int x, int y, int width, int height, int cols, int rows) {
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    const bool grows = cols > width || rows > height;
    ReadPlan plan = {-1, x, y, width, height, grows ? GRIORA_Bilinear : GRIORA_Average, false};
    const double cells = static_cast<double>(width) * height;
    if (cells <= readLimit || grows) return plan;
    // The coarsest overview that still has a cell for each point of the grid, as GDAL would
    // pick; the band itself when there is none.
    plan.bounded = true;
    const double fullWidth = GDALGetRasterBandXSize(band);
    const double fullHeight = GDALGetRasterBandYSize(band);
    for (int k = 0; k < GDALGetOverviewCount(band); k++) {
        GDALRasterBandH overview = GDALGetOverview(band, k);
        const double sx = GDALGetRasterBandXSize(overview) / fullWidth;
        const double sy = GDALGetRasterBandYSize(overview) / fullHeight;
        const int ox = static_cast<int>(x * sx);
        const int oy = static_cast<int>(y * sy);
        const int ow = std::min(static_cast<int>(std::ceil(width * sx)),
                                GDALGetRasterBandXSize(overview) - ox);
        const int oh = std::min(static_cast<int>(std::ceil(height * sy)),
                                GDALGetRasterBandYSize(overview) - oy);
        if (ow >= cols && oh >= rows &&
            static_cast<double>(ow) * oh < static_cast<double>(plan.width) * plan.height) {
            plan = {k, ox, oy, ow, oh, GRIORA_Average, true};
        }
    }
    // Past the limit even so: one cell for each point, as near its centre as the source has.
    if (static_cast<double>(plan.width) * plan.height > readLimit) {
        plan.resampling = GRIORA_NearestNeighbour;
    }
    return plan;
}

// Says how a bounded read goes, so that a sampled grid is never taken for an average.
void reportPlan(const ReadPlan& plan, int width, int height, int cols, int rows) {
    if (!plan.bounded) return;
    const bool overview = plan.overview >= 0;
    printf("Large      %d x %d cells, more than --read-limit %.0f: ", width, height, readLimit);
    if (plan.resampling == GRIORA_Average) {
        printf("averaged to %d x %d from its overview of %d x %d\n", cols, rows, plan.width,
               plan.height);
    } else {
        printf(
            "sampled, one cell for each of the %d x %d points, from %s%d x %d; %s (gdaladdo) "
            "or a higher --read-limit lets it be averaged\n",
            cols, rows, overview ? "its overview of " : "", plan.width, plan.height,
            overview ? "a coarser overview" : "an overview");
    }
}

// The source as the reads see it: a copy that carries the NoData given by hand, the source
// itself otherwise.
GDALDatasetH withHandNoData(GDALDatasetH opened) {
    if (!sourceHasNoData ||
        GDALGetRasterNoDataValue(GDALGetRasterBand(opened, 1), nullptr) == sourceNoData) {
        return opened;
    }
    // A virtual copy carries the tag, so GDAL's own resampling and warping leave those cells
    // out as it does for a tagged source.
    GDALDatasetH copy =
        GDALCreateCopy(GDALGetDriverByName("VRT"), "", opened, FALSE, nullptr, nullptr, nullptr);
    if (copy == nullptr ||
        GDALSetRasterNoDataValue(GDALGetRasterBand(copy, 1), sourceNoData) != CE_None) {
        importFail("cannot set NoData %g on %s: %s\n", sourceNoData, heightPath, gdalReason());
    }
    return copy;
}

// A whole globe twice side by side, so that a window across its seam is one window.
GDALDatasetH besideItself(GDALDatasetH source) {
    const int width = GDALGetRasterXSize(source);
    const int height = GDALGetRasterYSize(source);
    GDALRasterBandH band = GDALGetRasterBand(source, 1);
    VRTDatasetH twice = VRTCreate(2 * width, height);
    GDALAddBand(twice, GDALGetRasterDataType(band), nullptr);
    auto out = static_cast<VRTSourcedRasterBandH>(GDALGetRasterBand(twice, 1));
    int found = 0;
    const double noData = GDALGetRasterNoDataValue(band, &found);
    if (found) GDALSetRasterNoDataValue(out, noData);
    for (int k = 0; k < 2; k++) {
        VRTAddSimpleSource(out, band, 0, 0, width, height, k * width, 0, width, height, nullptr,
                           VRT_NODATA_UNSET);
    }
    return twice;
}

// One band of the grid's rows, read by one thread through its own handles on the source.
struct ReadPiece {
    int firstRow;
    int rowCount;
    bool failed;
    char reason[512];
};

// The handles a piece reads through, closed in the reverse order.
struct PieceHandles {
    GDALDatasetH opened = nullptr;
    GDALDatasetH tagged = nullptr;
    GDALDatasetH twice = nullptr;
    GDALDatasetH reading() const { return twice != nullptr ? twice : tagged; }
    void close(GDALDatasetH shared) {
        if (twice != nullptr) GDALClose(twice);
        if (tagged != nullptr && tagged != opened && tagged != shared) GDALClose(tagged);
        if (opened != nullptr && opened != shared) GDALClose(opened);
    }
};

// Reads a piece's rows of the plan's window into importValues and importValid; a failure is
// kept in the piece, in GDAL's words, for the thread that waits for it.
void readPiece(const ReadPlan& plan, GDALDatasetH dataset, int cols, int rows, bool progress,
               ReadPiece* piece) {
    GDALRasterBandH band = plannedBand(dataset, plan);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // Averaging leaves out the source's no-data cells; a cell with none valid keeps none.
    extra.eResampleAlg = plan.resampling;
    if (progress) {
        extra.pfnProgress = gdalProgress;
        extra.pProgressData = const_cast<char*>("reading band 1");
    }
    // The piece's share of the window, to the fraction of a cell, so that the pieces together
    // read exactly what one read of the whole window would.
    int y = plan.y;
    int height = plan.height;
    if (piece->rowCount != rows) {
        extra.bFloatingPointWindowValidity = TRUE;
        extra.dfXOff = plan.x;
        extra.dfXSize = plan.width;
        extra.dfYOff = plan.y + static_cast<double>(plan.height) * piece->firstRow / rows;
        extra.dfYSize = static_cast<double>(plan.height) * piece->rowCount / rows;
        y = static_cast<int>(std::floor(extra.dfYOff));
        height = std::min(static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)),
                          GDALGetRasterBandYSize(band)) -
                 y;
    }
    const size_t first = static_cast<size_t>(piece->firstRow) * cols;
    if (GDALRasterIOEx(band, GF_Read, plan.x, y, plan.width, height, importValues + first, cols,
                       piece->rowCount, GDT_Float32, 0, 0, &extra) != CE_None) {
        piece->failed = true;
        snprintf(piece->reason, sizeof piece->reason, "cannot read band 1 of %s: %s", heightPath,
                 gdalReason());
        return;
    }
    uint8_t* valid = importValid + first;
    const size_t count = static_cast<size_t>(piece->rowCount) * cols;
    if (GDALGetMaskFlags(band) & GMF_ALL_VALID) {
        memset(valid, 1, count);
        return;
    }
    extra.pProgressData = const_cast<char*>("reading the no-data mask");
    if (GDALRasterIOEx(GDALGetMaskBand(band), GF_Read, plan.x, y, plan.width, height, valid, cols,
                       piece->rowCount, GDT_Byte, 0, 0, &extra) != CE_None) {
        piece->failed = true;
        snprintf(piece->reason, sizeof piece->reason, "cannot read the no-data mask of %s: %s",
                 heightPath, gdalReason());
        return;
    }
    for (size_t i = 0; i < count; i++)
        valid[i] = valid[i] != 0;
}

// The plan's window of dataset (the height source, or it twice side by side when twice) read
// into cols x rows values and validity, a large window by several threads at once.
void readPlanned(const ReadPlan& plan, GDALDatasetH dataset, bool twice, int cols, int rows) {
    const double cells = static_cast<double>(plan.width) * plan.height;
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    const int threads = std::max(1, std::min({static_cast<int>(cells / CELLS_PER_READ_THREAD),
                                              MOST_READ_THREADS, std::max(processors, 1), rows}));
    std::vector<ReadPiece> pieces(static_cast<size_t>(threads));
    for (int k = 0; k < threads; k++) {
        const int first = rows * k / threads;
        pieces[k] = {first, rows * (k + 1) / threads - first, false, ""};
    }
    std::vector<std::thread> others;
    for (int k = 1; k < threads; k++) {
        others.emplace_back([&plan, twice, cols, rows, piece = &pieces[k]] {
            PieceHandles handles;
            handles.opened = GDALOpen(heightPath, GA_ReadOnly);
            if (handles.opened == nullptr) {
                piece->failed = true;
                snprintf(piece->reason, sizeof piece->reason, "cannot open %s again: %s",
                         heightPath, gdalReason());
                return;
            }
            handles.tagged = withHandNoData(handles.opened);
            if (twice) handles.twice = besideItself(handles.tagged);
            readPiece(plan, handles.reading(), cols, rows, false, piece);
            handles.close(nullptr);
        });
    }
    readPiece(plan, dataset, cols, rows, true, &pieces[0]);
    for (std::thread& thread : others)
        thread.join();
    refuseGuardedFile(heightPath);
    for (const ReadPiece& piece : pieces)
        if (piece.failed) importFail("%s\n", piece.reason);
}

// For a warp of a source past readLimit: a virtual copy of it, twice the grid a side within
// its shape, that reads the source as planRead does; the warp then averages that. nullptr when
// the source is within the limit and is warped as it is.
GDALDatasetH shrunkForWarp(int cols, int rows, bool* sampled) {
    const int width = GDALGetRasterXSize(heightDataset);
    const int height = GDALGetRasterYSize(heightDataset);
    if (static_cast<double>(width) * height <= readLimit) return nullptr;
    const double factor =
        std::max(static_cast<double>(width) / (2 * cols), static_cast<double>(height) / (2 * rows));
    const int shrunkWidth = std::max(2, static_cast<int>(std::ceil(width / factor)));
    const int shrunkHeight = std::max(2, static_cast<int>(std::ceil(height / factor)));
    const ReadPlan plan = planRead(heightDataset, 0, 0, width, height, shrunkWidth, shrunkHeight);
    reportPlan(plan, width, height, shrunkWidth, shrunkHeight);
    *sampled = plan.resampling == GRIORA_NearestNeighbour;
    char widthText[16];
    char heightText[16];
    snprintf(widthText, sizeof widthText, "%d", shrunkWidth);
    snprintf(heightText, sizeof heightText, "%d", shrunkHeight);
    const char* arguments[] = {"-of",
                               "VRT",
                               "-outsize",
                               widthText,
                               heightText,
                               "-r",
                               plan.resampling == GRIORA_Average ? "average" : "nearest",
                               nullptr};
    GDALTranslateOptions* translate =
        GDALTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH shrunk = GDALTranslate("", heightDataset, translate, nullptr);
    GDALTranslateOptionsFree(translate);
    if (shrunk == nullptr) importFail("cannot read %s: %s\n", heightPath, gdalReason());
    return shrunk;
}

// Band 1 warped to cols x rows over the extent in degrees, into importValues and importValid;
// true when the source was sampled on the way.
bool readWarpedBand(const SourceExtent& extent, int cols, int rows) {
    double gt[6] = {extent.west, (extent.east - extent.west) / cols,   0.0, extent.north,
                    0.0,         -(extent.north - extent.south) / rows};
    bool sampled = false;
    GDALDatasetH shrunk = shrunkForWarp(cols, rows, &sampled);
    GDALDatasetH source = shrunk != nullptr ? shrunk : heightDataset;
    void* transformer =
        GDALCreateGenImgProjTransformer(source, sourceWkt, nullptr, geographicWkt, FALSE, 0.0, 1);
    if (transformer == nullptr) {
        importFail("cannot reproject %s to longitude and latitude: %s\n", heightPath, gdalReason());
    }
    GDALSetGenImgProjTransformerDstGeoTransform(transformer, gt);
    // An eighth of a cell of error lets the warp interpolate the projection between samples.
    void* approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, transformer, 0.125);
    GDALApproxTransformerOwnsSubtransformer(approximate, TRUE);

    const double noData = sourceHasNoData ? sourceNoData : WARP_NODATA;
    GDALWarpOptions* warp = GDALCreateWarpOptions();
    warp->hSrcDS = source;
    warp->nBandCount = 1;
    warp->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp->panSrcBands[0] = 1;
    warp->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    warp->panDstBands[0] = 1;
    // Near the source's own resolution each cell takes the one source value under it, so the
    // heights stay the source's; coarser cells average what they cover.
    const double cellsPerCell = static_cast<double>(GDALGetRasterXSize(source)) *
                                GDALGetRasterYSize(source) / (static_cast<double>(cols) * rows);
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
    GDALDatasetH warped = GDALCreateWarpedVRT(source, cols, rows, gt, warp);
    GDALDestroyWarpOptions(warp);
    if (warped == nullptr) {
        importFail("cannot reproject %s to longitude and latitude: %s\n", heightPath, gdalReason());
    }
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.pfnProgress = gdalProgress;
    extra.pProgressData = const_cast<char*>("reprojecting band 1");
    if (GDALRasterIOEx(GDALGetRasterBand(warped, 1), GF_Read, 0, 0, cols, rows, importValues, cols,
                       rows, GDT_Float32, 0, 0, &extra) != CE_None) {
        refuseGuardedFile(heightPath);
        importFail("cannot reproject band 1 of %s: %s\n", heightPath, gdalReason());
    }
    GDALClose(warped);
    if (shrunk != nullptr) GDALClose(shrunk);
    for (int i = 0; i < cols * rows; i++)
        importValid[i] =
            importValues[i] != static_cast<float>(noData) && !std::isnan(importValues[i]);
    refuseGuardedFile(heightPath);
    return sampled;
}

}  // namespace

double importSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

void reportProgress(const char* step, double done) {
    const double now = importSeconds();
    if (now - importStart < 1.0 || now - lastProgress < 1.0) return;
    lastProgress = now;
    if (done >= 0.0) {
        printf("Progress   %s: %d%%\n", step, static_cast<int>(done * 100.0));
    } else {
        printf("Progress   %s: %.0f s\n", step, -done);
    }
    fflush(stdout);
}

void openHeightSource(const char* path, bool handNoData, double noData, double limit,
                      HeightSource* out) {
    importStart = importSeconds();
    lastProgress = 0.0;
    readLimit = limit;
    startGdal();
    checkInput(path, "");
    heightPath = path;
    openedDataset = GDALOpen(path, GA_ReadOnly);
    refuseGuardedFile(path);
    if (openedDataset == nullptr)
        importFail("cannot open %s as a raster: %s\n", path, gdalReason());
    CSLDestroy(sourceFiles);
    sourceFiles = vetFileList(openedDataset, path);
    if (GDALGetRasterCount(openedDataset) < 1) importFail("%s has no raster band\n", path);
    sourceHasNoData = handNoData;
    sourceNoData = noData;
    heightDataset = handNoData ? withHandNoData(openedDataset) : openedDataset;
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
}

bool readHeightBand(const SourceExtent& extent, int cols, int rows) {
    if (sourceWkt != nullptr) return readWarpedBand(extent, cols, rows);
    return readSourceWindow(0, 0, GDALGetRasterXSize(heightDataset),
                            GDALGetRasterYSize(heightDataset), cols, rows);
}

bool readSourceWindow(int x, int y, int width, int height, int cols, int rows) {
    const bool twice = x + width > GDALGetRasterXSize(heightDataset);
    GDALDatasetH dataset = twice ? besideItself(heightDataset) : heightDataset;
    const ReadPlan plan = planRead(dataset, x, y, width, height, cols, rows);
    reportPlan(plan, width, height, cols, rows);
    readPlanned(plan, dataset, twice, cols, rows);
    if (twice) GDALClose(dataset);
    return plan.resampling == GRIORA_NearestNeighbour;
}

const char* const* heightSourceFiles() {
    return sourceFiles;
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
    refuseGuardedFile(path);
    if (image == nullptr) importFail("cannot open the texture image %s: %s\n", path, gdalReason());
    CSLDestroy(vetFileList(image, path));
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
    extra.pfnProgress = gdalProgress;
    extra.pProgressData = const_cast<char*>("reading the texture image");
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
    refuseGuardedFile(path);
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
