// Whole imports the way import_dem runs them: a 5000 x 5000 projected source (open, warp to
// longitude and latitude twice: the envelope, then the cells with data), the README's Jacksboro
// GeoTIFF, a 5000 x 5000 geographic GeoTIFF, and a sparse 1,000,000 x 1,000,000 GeoTIFF,
// far past what is read cell by cell. Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/quiet_stdout.h"
#include "tools/import_dem/import.h"

namespace {

constexpr int SIDE = 5000;

// A new GeoTIFF of width x height Int16 cells with the coordinate system epsg; row(y, values)
// fills each row, or nullptr leaves the file sparse (no block written).
void makeSource(const char* path, int width, int height, int epsg, const double transform[6],
                void (*row)(int y, int16_t* values)) {
    GDALAllRegister();
    char** create = nullptr;
    if (row == nullptr) {
        create = CSLSetNameValue(create, "SPARSE_OK", "TRUE");
        create = CSLSetNameValue(create, "BIGTIFF", "YES");
    }
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path, width, height, 1, GDT_Int16, create);
    CSLDestroy(create);
    if (ds == nullptr) abort();
    GDALSetGeoTransform(ds, const_cast<double*>(transform));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, epsg);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (row != nullptr) {
        GDALSetRasterNoDataValue(band, -9999);
        std::vector<int16_t> values(width);
        for (int y = 0; y < height; y++) {
            row(y, values.data());
            if (GDALRasterIO(band, GF_Write, 0, y, width, 1, values.data(), width, 1, GDT_Int16, 0,
                             0) != CE_None) {
                abort();
            }
        }
    }
    GDALClose(ds);
}

// Rolling hills with a NoData corner.
void hills(int y, int16_t* values) {
    for (int x = 0; x < SIDE; x++) {
        values[x] =
            x + y < 500
                ? -9999
                : static_cast<int16_t>(800 + 400 * std::sin(x * 0.004) * std::cos(y * 0.003));
    }
}

// The Jacksboro DEM's rows, read once from the demo's copy.
std::vector<int16_t> jacksboro;
constexpr int JACKSBORO_COLS = 403;
constexpr int JACKSBORO_ROWS = 344;

void jacksboroRow(int y, int16_t* values) {
    for (int x = 0; x < JACKSBORO_COLS; x++)
        values[x] = jacksboro[static_cast<size_t>(y) * JACKSBORO_COLS + x];
}

// Imports source into a scratch viewer folder as the benchmark's iterations.
void timeImports(benchmark::State& state, const char* source) {
    char folder[] = "/tmp/import-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ImportOptions options = defaultImportOptions();
    options.source = source;
    options.name = "bench";
    options.viewerDir = folder;
    for (auto _ : state) {
        // The import's report would drown the benchmark's own.
        silenceStdout();
        runImport(options);
        restoreStdout();
    }
    const std::string clean = std::string("rm -rf '") + folder + "'";
    if (system(clean.c_str()) != 0) state.SkipWithError("cannot remove the temporary folder");
}

// Makes the source at path, times its imports and removes it.
void importMade(benchmark::State& state, const char* path, int width, int height, int epsg,
                const double transform[6], void (*row)(int y, int16_t* values)) {
    makeSource(path, width, height, epsg, transform, row);
    timeImports(state, path);
    VSIUnlink(path);
}

void importProjected(benchmark::State& state) {
    // 30 m cells in UTM zone 16 north.
    const double transform[6] = {600000.0, 30.0, 0.0, 4100000.0, 0.0, -30.0};
    importMade(state, "/vsimem/utm-5000.tif", SIDE, SIDE, 32616, transform, hills);
}
BENCHMARK(importProjected)->Unit(benchmark::kMillisecond)->Iterations(1);

void importJacksboro(benchmark::State& state) {
    FILE* file = fopen(ULVARO_SOURCE_DIR "/tools/make_demo/jacksboro.i16", "rb");
    jacksboro.resize(static_cast<size_t>(JACKSBORO_COLS) * JACKSBORO_ROWS);
    if (file == nullptr || fread(jacksboro.data(), 2, jacksboro.size(), file) != jacksboro.size()) {
        state.SkipWithError("cannot read the Jacksboro DEM");
        return;
    }
    fclose(file);
    // gdal_translate -a_ullr -84.4129 36.7337 -84.0771 36.4471, as the README makes it.
    const double transform[6] = {-84.4129, (-84.0771 + 84.4129) / JACKSBORO_COLS, 0.0, 36.7337,
                                 0.0,      -(36.7337 - 36.4471) / JACKSBORO_ROWS};
    importMade(state, "/vsimem/jacksboro.tif", JACKSBORO_COLS, JACKSBORO_ROWS, 4326, transform,
               jacksboroRow);
}
BENCHMARK(importJacksboro)->Unit(benchmark::kMillisecond)->Iterations(1);

void importGeographic(benchmark::State& state) {
    const double transform[6] = {-85.0, 1.0 / SIDE, 0.0, 37.0, 0.0, -1.0 / SIDE};
    importMade(state, "/vsimem/geographic-5000.tif", SIDE, SIDE, 4326, transform, hills);
}
BENCHMARK(importGeographic)->Unit(benchmark::kMillisecond)->Iterations(1);

// On disk, as a user would have it: the file is 12 MB of offsets, the raster 2 TB of zeros.
void importSparseHuge(benchmark::State& state) {
    const double transform[6] = {-10.0, 20.0 / 1e6, 0.0, 10.0, 0.0, -20.0 / 1e6};
    char source[] = "/tmp/import-bench-sparse-XXXXXX.tif";
    const int fd = mkstemps(source, 4);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    importMade(state, source, 1000000, 1000000, 4326, transform, nullptr);
}
BENCHMARK(importSparseHuge)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
