// The importer's reads through GDAL: a window of the source at its own cells, the pieces a
// large window is read in by several threads, and the list of the files GDAL read.
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_stamps.h"
#include "tools/import_dem/dem_grid.h"
#include "tools/import_dem/dem_source.h"
#include "tools/import_dem/gdal_guard.h"
#include "tools/import_dem/import.h"

namespace {

// A source cell's value: every cell its own, so that a cell read from the wrong place shows.
int16_t cellValue(int x, int y) {
    return static_cast<int16_t>((x * 7 + y * 13) % 3000);
}

// A GeoTIFF of width x height cells of cellValue in degrees on WGS 84, from (west, north) with
// cells of size degrees, at path; withNoData tags 0 as NoData and makes a hole of it in the
// north-west corner.
void makeSource(const std::string& path, int width, int height, double west, double north,
                double size, bool withNoData = false) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1,
                                 GDT_Int16, nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6] = {west, size, 0.0, north, 0.0, -size};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (withNoData) GDALSetRasterNoDataValue(band, 0);
    std::vector<int16_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            row[x] = withNoData && x < width / 10 && y < height / 10 ? 0 : cellValue(x, y);
        ASSERT_EQ(
            GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Int16, 0, 0),
            CE_None);
    }
    GDALClose(ds);
}

class DemSourceTest : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-dem-source-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Imports source with the window (none when window is nullptr) as the dataset "part".
    void importPart(const std::string& source, const double* window,
                    const char* fileList = nullptr) {
        ImportOptions o = defaultImportOptions();
        o.source = source.c_str();
        o.name = "part";
        o.viewerDir = dir.c_str();
        o.folderInMemory = true;
        o.noCull = true;
        o.shape = 0;
        if (window != nullptr) {
            o.hasWindow = true;
            for (int k = 0; k < 4; k++)
                o.window[k] = window[k];
        }
        o.fileListPath = fileList;
        testing::internal::CaptureStdout();
        runImport(o);
        output = testing::internal::GetCapturedStdout();
    }

    // The imported grid's size, heights and exact bounds.
    void readPart(int* cols, int* rows, std::vector<int16_t>* heights, double bounds[4]) {
        const std::string launch = readText(dir + "part/part.tmp");
        std::istringstream lines(launch);
        std::string line;
        std::vector<std::string> fields;
        while (std::getline(lines, line))
            fields.push_back(line);
        ASSERT_GE(fields.size(), 9u);
        *cols = std::stoi(fields[7]);
        *rows = std::stoi(fields[8]);
        const std::string raw = readText(dir + "part/part.i16");
        ASSERT_EQ(raw.size(), static_cast<size_t>(*cols) * *rows * 2);
        heights->resize(raw.size() / 2);
        for (size_t i = 0; i < heights->size(); i++)
            (*heights)[i] = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) |
                                                 static_cast<uint8_t>(raw[2 * i + 1]) << 8);
        const std::string description = readText(dir + "part/part.ini");
        const size_t extras = description.find("west=");
        ASSERT_NE(extras, std::string::npos) << description;
        ASSERT_EQ(sscanf(description.c_str() + extras, "west=%lf east=%lf north=%lf south=%lf",
                         &bounds[0], &bounds[1], &bounds[2], &bounds[3]),
                  4)
            << description;
    }

    std::string dir;
    std::string output;
};

// A window is grown to whole cells of the source, cut to the source, and read cell for cell:
// the grid holds the source's own heights, and its bounds are those cells' edges.
TEST_F(DemSourceTest, AWindowIsTheSourcesOwnCellsWithTheirBounds) {
    // 300 x 200 cells of 0.01 degrees from 10 E, 50 N; a globe of 360 x 180 one-degree cells.
    makeSource(dir + "area.tif", 300, 200, 10.0, 50.0, 0.01);
    makeSource(dir + "globe.tif", 360, 180, -180.0, 90.0, 1.0);
    struct Case {
        const char* what;
        const char* source;
        double window[4];  // west, east, north, south
        int firstCol, firstRow, cols, rows;
        double bounds[4];
    };
    const Case cases[] = {
        {"inside",
         "area.tif",
         {10.505, 10.853, 49.702, 49.301},
         50,
         29,
         36,
         41,
         {10.50, 10.86, 49.71, 49.30}},
        {"edges on cell edges",
         "area.tif",
         {10.2, 10.4, 49.9, 49.8},
         20,
         10,
         20,
         10,
         {10.2, 10.4, 49.9, 49.8}},
        {"past the source",
         "area.tif",
         {12.5, 14.0, 50.5, 49.95},
         250,
         0,
         50,
         5,
         {12.5, 13.0, 50.0, 49.95}},
        {"narrower than a cell",
         "area.tif",
         {11.0012, 11.0013, 49.5005, 49.5004},
         100,
         49,
         2,
         2,
         {11.0, 11.02, 49.51, 49.49}},
        {"across a globe's seam",
         "globe.tif",
         {170.5, 190.5, 10.0, -5.0},
         350,
         80,
         21,
         15,
         {170.0, 191.0, 10.0, -5.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + dir + "part'").c_str()), 0);
        importPart(dir + c.source, c.window);
        int cols = 0;
        int rows = 0;
        std::vector<int16_t> heights;
        double bounds[4];
        readPart(&cols, &rows, &heights, bounds);
        ASSERT_EQ(cols, c.cols);
        ASSERT_EQ(rows, c.rows);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(bounds[k], c.bounds[k], 1e-9) << k;
        const int sourceWidth = std::string(c.source) == "globe.tif" ? 360 : 300;
        int wrong = 0;
        for (int r = 0; r < rows; r++)
            for (int col = 0; col < cols; col++)
                wrong += heights[static_cast<size_t>(r) * cols + col] !=
                         cellValue((c.firstCol + col) % sourceWidth, c.firstRow + r);
        EXPECT_EQ(wrong, 0) << output;
    }
    // A window that misses the source is refused, naming it.
    const double outside[4] = {20.0, 21.0, 10.0, 9.0};
    EXPECT_EXIT(importPart(dir + "area.tif", outside), ::testing::ExitedWithCode(1),
                "the window 20,21,10,9 lies outside " + dir + "area.tif");
}

// A large window is read by several threads, each a band of the grid through its own handle:
// together they read exactly what one read of the whole window does, NoData left out alike.
TEST_F(DemSourceTest, ThePiecesOfALargeReadAreOneRead) {
    for (bool withNoData : {false, true}) {
        SCOPED_TRACE(withNoData ? "NoData tagged" : "no NoData");
        const std::string path = dir + "large.tif";
        makeSource(path, 4100, 3300, 0.0, 40.0, 0.001, withNoData);
        HeightSource source;
        openHeightSource(path.c_str(), false, 0.0, 2e9, &source);
        const int x = 37, y = 55, width = 4003, height = 3201;
        const int cols = 1404, rows = 1123;
        EXPECT_FALSE(readSourceWindow(x, y, width, height, cols, rows));
        std::vector<double> pieces(importValues, importValues + cols * rows);
        std::vector<uint8_t> valid(importValid, importValid + cols * rows);
        closeHeightSource();
        guardGdalFiles(false);

        GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = GRIORA_Average;
        std::vector<double> whole(static_cast<size_t>(cols) * rows);
        ASSERT_EQ(GDALRasterIOEx(GDALGetRasterBand(ds, 1), GF_Read, x, y, width, height,
                                 whole.data(), cols, rows, GDT_Float64, 0, 0, &extra),
                  CE_None);
        GDALClose(ds);
        int differ = 0;
        int noData = 0;
        for (size_t i = 0; i < whole.size(); i++) {
            if (!valid[i]) {
                noData++;
                continue;
            }
            differ += pieces[i] != whole[i];
        }
        EXPECT_EQ(differ, 0);
        // The hole of NoData: its points hold nothing, those on its rim the average of the rest.
        if (withNoData) {
            EXPECT_GT(noData, 0);
        } else {
            EXPECT_EQ(noData, 0);
        }
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
}

// A VRT's tiles are read with it: the list holds every file GDAL read, and says when one of
// them changes.
TEST_F(DemSourceTest, TheFileListHoldsEveryFileGdalReads) {
    makeSource(dir + "west.tif", 50, 40, 10.0, 50.0, 0.01);
    makeSource(dir + "east.tif", 50, 40, 10.5, 50.0, 0.01);
    const std::string vrt = dir + "tiles.vrt";
    const std::string west = dir + "west.tif";
    const std::string east = dir + "east.tif";
    const char* tiles[] = {west.c_str(), east.c_str()};
    GDALBuildVRTOptions* build = GDALBuildVRTOptionsNew(nullptr, nullptr);
    GDALDatasetH made = GDALBuildVRT(vrt.c_str(), 2, nullptr, tiles, build, nullptr);
    GDALBuildVRTOptionsFree(build);
    ASSERT_NE(made, nullptr);
    GDALClose(made);

    const std::string list = dir + "sources.list";
    importPart(vrt, nullptr, list.c_str());
    const std::string stamps = readText(list);
    for (const std::string& file : {vrt, west, east})
        EXPECT_NE(stamps.find(" " + file + "\n"), std::string::npos) << file << "\n" << stamps;
    EXPECT_TRUE(fileStampsHold(stamps.c_str(), stamps.size()));
    makeSource(east, 50, 40, 10.5, 50.0, 0.01, true);
    EXPECT_FALSE(fileStampsHold(stamps.c_str(), stamps.size())) << "a tile written again";
}

}  // namespace
