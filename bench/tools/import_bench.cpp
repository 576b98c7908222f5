// The whole import of a 5000 x 5000 projected source: open, warp to longitude and latitude
// (twice: the envelope, then the cells with data), heights and files, the way import_dem runs
// it. Run with --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/import_dem/import.h"

namespace {

constexpr int SIDE = 5000;
constexpr const char* SOURCE = "/vsimem/utm-5000.tif";

// 30 m cells of rolling hills in UTM zone 16 north, a corner of them NoData.
void makeProjectedSource() {
    GDALAllRegister();
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), SOURCE, SIDE, SIDE, 1, GDT_Int16, nullptr);
    double transform[6] = {600000.0, 30.0, 0.0, 4100000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 32616);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, -9999);
    std::vector<int16_t> row(SIDE);
    for (int y = 0; y < SIDE; y++) {
        for (int x = 0; x < SIDE; x++) {
            row[x] =
                x + y < 500
                    ? -9999
                    : static_cast<int16_t>(800 + 400 * std::sin(x * 0.004) * std::cos(y * 0.003));
        }
        if (GDALRasterIO(band, GF_Write, 0, y, SIDE, 1, row.data(), SIDE, 1, GDT_Int16, 0, 0) !=
            CE_None) {
            abort();
        }
    }
    GDALClose(ds);
}

void importProjected(benchmark::State& state) {
    makeProjectedSource();
    char folder[] = "/tmp/import-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ImportOptions options = defaultImportOptions();
    options.source = SOURCE;
    options.name = "utm";
    options.viewerDir = folder;
    // The import's report would drown the benchmark's own.
    const int quiet = open("/dev/null", O_WRONLY);
    const int console = dup(STDOUT_FILENO);
    for (auto _ : state) {
        fflush(stdout);
        dup2(quiet, STDOUT_FILENO);
        runImport(options);
        fflush(stdout);
        dup2(console, STDOUT_FILENO);
    }
    close(quiet);
    close(console);
    VSIUnlink(SOURCE);
    const std::string clean = std::string("rm -rf '") + folder + "'";
    if (system(clean.c_str()) != 0) state.SkipWithError("cannot remove the temporary folder");
}
BENCHMARK(importProjected)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
