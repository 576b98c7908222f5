// The importer's arithmetic: where a source lies, the viewer's grid and area for it, heights
// turned the right way up with no-data and clamping, and launch text the viewer accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/description.h"
#include "data/launch.h"
#include "data/loader.h"
#include "tools/import_dem/dem_grid.h"

namespace {

TEST(ImportExtent, ReadsBoundsAndDirectionFromTheTransform) {
    struct Case {
        const char* what;
        double transform[6];
        bool southUp;
        bool eastLeft;
    };
    const Case cases[] = {
        {"north-up", {-85.0, 0.01, 0.0, 37.0, 0.0, -0.01}, false, false},
        {"south-up", {-85.0, 0.01, 0.0, 36.0, 0.0, 0.01}, true, false},
        {"east-left", {-84.0, -0.01, 0.0, 37.0, 0.0, -0.01}, false, true},
        {"both", {-84.0, -0.01, 0.0, 36.0, 0.0, 0.01}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceExtent e;
        ASSERT_TRUE(extentFromTransform(c.transform, 100, 100, &e));
        EXPECT_DOUBLE_EQ(e.west, -85.0);
        EXPECT_DOUBLE_EQ(e.east, -84.0);
        EXPECT_DOUBLE_EQ(e.north, 37.0);
        EXPECT_DOUBLE_EQ(e.south, 36.0);
        EXPECT_DOUBLE_EQ(e.pixelWidth, 0.01);
        EXPECT_DOUBLE_EQ(e.pixelHeight, 0.01);
        EXPECT_EQ(e.southUp, c.southUp);
        EXPECT_EQ(e.eastLeft, c.eastLeft);
    }
}

TEST(ImportExtent, RefusesRotatedOrEmptyGrids) {
    SourceExtent e;
    const double rotated[6] = {0.0, 0.01, 0.002, 10.0, 0.0, -0.01};
    const double sheared[6] = {0.0, 0.01, 0.0, 10.0, 0.001, -0.01};
    const double plain[6] = {0.0, 0.01, 0.0, 10.0, 0.0, -0.01};
    EXPECT_FALSE(extentFromTransform(rotated, 10, 10, &e));
    EXPECT_FALSE(extentFromTransform(sheared, 10, 10, &e));
    EXPECT_FALSE(extentFromTransform(plain, 0, 10, &e));
    EXPECT_TRUE(extentFromTransform(plain, 10, 10, &e));
}

TEST(ImportExtent, EquirectangularMetresBecomeDegrees) {
    // A quarter-degree grid on a 3396 km sphere, centred on 180 degrees east.
    const double radius = 3396000.0;
    const double pixel = radius * 0.25 / 57.29577951308232;
    double t[6] = {-640.5 * pixel, pixel, 0.0, 40.5 * pixel, 0.0, -pixel};
    equirectangularToDegrees(t, radius, 180.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_NEAR(t[0], 19.875, 1e-9);
    EXPECT_NEAR(t[1], 0.25, 1e-12);
    EXPECT_NEAR(t[3], 10.125, 1e-9);
    EXPECT_NEAR(t[5], -0.25, 1e-12);

    // A standard parallel at 60 degrees halves the metres per degree east; false offsets and
    // an origin latitude shift the grid.
    double u[6] = {1000.0 + pixel, pixel, 0.0, 2000.0, 0.0, -pixel};
    equirectangularToDegrees(u, radius, 0.0, 60.0, 5.0, 1000.0, 2000.0);
    EXPECT_NEAR(u[0], 0.5, 1e-9);
    EXPECT_NEAR(u[1], 0.5, 1e-9);
    EXPECT_NEAR(u[3], 5.0, 1e-9);
    EXPECT_NEAR(u[5], -0.25, 1e-12);
}

TEST(ImportExtent, KnowsDegreesAndWholeGlobes) {
    struct Case {
        const char* what;
        SourceExtent extent;
        bool degrees;
        bool whole;
    };
    const Case cases[] = {
        {"0 to 360", {0, 360, 90, -90, 0.25, 0.25, false, false}, true, true},
        {"-180 to 180", {-180, 180, 90, -90, 0.1, 0.1, false, false}, true, true},
        {"a pixel short", {0, 359.8, 90, -90, 0.25, 0.25, false, false}, true, true},
        {"a region", {-85, -84, 37, 36, 0.01, 0.01, false, false}, true, false},
        {"most of a globe", {0, 350, 90, -90, 0.25, 0.25, false, false}, true, false},
        {"pole to equator", {0, 360, 90, 0, 0.25, 0.25, false, false}, true, false},
        {"metres", {500000, 600000, 4100000, 4000000, 30, 30, false, false}, false, false},
        {"past the pole", {0, 10, 91, 80, 0.1, 0.1, false, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(looksLikeDegrees(c.extent), c.degrees);
        EXPECT_EQ(spansWholeGlobe(c.extent), c.whole);
    }
}

TEST(ImportArea, RoundsOutwardToWholeDegrees) {
    struct Case {
        const char* what;
        SourceExtent extent;
        bool whole;
        ImportArea area;
    };
    const Case cases[] = {
        {"jacksboro",
         {-84.4129, -84.0771, 36.7337, 36.4471, 0.0008, 0.0008, false, false},
         false,
         {-85, -84, 37, 36}},
        {"whole degrees with rounding noise",
         {9.9999999999, 20.0000000001, 30.0000000001, 19.9999999999, 0.1, 0.1, false, false},
         false,
         {10, 20, 30, 20}},
        {"inside one degree",
         {10.2, 10.4, 5.7, 5.6, 0.01, 0.01, false, false},
         false,
         {10, 11, 6, 5}},
        {"across zero", {-0.5, 0.5, 0.5, -0.5, 0.01, 0.01, false, false}, false, {-1, 1, 1, -1}},
        {"whole globe",
         {-180.0000001, 179.9, 89.9, -90.0, 0.25, 0.25, false, false},
         true,
         {-180, 180, 90, -90}},
        {"whole globe from 0",
         {0.0, 360.0, 90.0, -90.0, 0.25, 0.25, false, false},
         true,
         {0, 360, 90, -90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportArea a = roundAreaOutward(c.extent, c.whole);
        EXPECT_EQ(a.west, c.area.west);
        EXPECT_EQ(a.east, c.area.east);
        EXPECT_EQ(a.north, c.area.north);
        EXPECT_EQ(a.south, c.area.south);
    }
}

TEST(ImportGrid, KeepsTheShapeWithinTheLargestGrid) {
    struct Case {
        int width, height;
        bool whole;
        int cols, rows;
    };
    const Case cases[] = {
        {3000, 1500, false, 1404, 702}, {403, 344, false, 403, 344},
        {1500, 3000, false, 702, 1404}, {1404, 1404, false, 1404, 1404},
        {5000, 20, false, 1404, 6},     {1, 1, false, 2, 2},
        {720, 360, true, 1404, 1404},   {46080, 23040, true, 1404, 1404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        int cols = 0;
        int rows = 0;
        chooseGridSize(c.width, c.height, c.whole, &cols, &rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(rows, c.rows);
    }
}

class ImportHeights : public ::testing::Test {
   protected:
    // A 3 x 2 source, row-major as read: 1 2 3 / 4 5 6.
    void SetUp() override {
        memset(importHeights, 0, sizeof importHeights);
        for (int i = 0; i < 6; i++) {
            importValues[i] = i + 1;
            importValid[i] = 1;
        }
    }
    int at(int col, int row) const { return importHeights[row * 3 + col]; }
};

TEST_F(ImportHeights, ScalesAndTurnsTheGridNorthUpAndWestLeft) {
    struct Case {
        const char* what;
        bool flipRows, flipCols;
        int topLeft, topRight, bottomLeft;
    };
    // Stored counts times 10 minus 5 metres: 5 15 25 / 35 45 55.
    const Case cases[] = {
        {"as stored", false, false, 5, 25, 35},
        {"south-up", true, false, 35, 55, 5},
        {"east-left", false, true, 25, 5, 55},
        {"both", true, true, 55, 35, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeightReport report;
        ASSERT_TRUE(buildHeights(3, 2, 10.0, -5.0, c.flipRows, c.flipCols, false, 0.0, &report));
        EXPECT_EQ(at(0, 0), c.topLeft);
        EXPECT_EQ(at(2, 0), c.topRight);
        EXPECT_EQ(at(0, 1), c.bottomLeft);
        EXPECT_EQ(report.lowest, 5);
        EXPECT_EQ(report.highest, 55);
        EXPECT_EQ(report.median, 25);
        EXPECT_EQ(report.validCells, 6);
        EXPECT_EQ(report.noDataCells, 0);
    }
}

TEST_F(ImportHeights, FillsNoDataWithTheLowestHeightOrTheChosenOne) {
    importValid[0] = 0;              // would have been the lowest
    importValues[4] = std::nan("");  // a valid flag cannot make NaN a height
    HeightReport report;
    ASSERT_TRUE(buildHeights(3, 2, 1.0, 0.0, false, false, false, 0.0, &report));
    EXPECT_EQ(at(0, 0), 2);
    EXPECT_EQ(at(1, 1), 2);
    EXPECT_EQ(report.fill, 2);
    EXPECT_EQ(report.noDataCells, 2);
    EXPECT_EQ(report.validCells, 4);
    EXPECT_EQ(report.lowest, 2);

    ASSERT_TRUE(buildHeights(3, 2, 1.0, 0.0, false, false, true, -100.4, &report));
    EXPECT_EQ(at(0, 0), -100);
    EXPECT_EQ(at(1, 1), -100);
    EXPECT_EQ(report.lowest, 2) << "the fill is not a measured height";
}

TEST_F(ImportHeights, ClampsToSixteenBitsAndCountsTheCells) {
    importValues[0] = -40000.0;
    importValues[5] = 32767.4;  // rounds into range
    importValues[3] = 32767.6;  // rounds out of it
    HeightReport report;
    ASSERT_TRUE(buildHeights(3, 2, 1.0, 0.0, false, false, false, 0.0, &report));
    EXPECT_EQ(at(0, 0), -32768);
    EXPECT_EQ(at(2, 1), 32767);
    EXPECT_EQ(at(0, 1), 32767);
    EXPECT_EQ(report.clampedCells, 2);
    EXPECT_EQ(report.lowest, -32768);
}

TEST_F(ImportHeights, RefusesABandWithoutAnyValidCell) {
    memset(importValid, 0, 6);
    HeightReport report;
    EXPECT_FALSE(buildHeights(3, 2, 1.0, 0.0, false, false, true, 0.0, &report));
}

TEST(ImportTexture, TurnsTheImageLikeTheHeights) {
    // 2 x 2 pixels whose red byte names the pixel: 1 2 / 3 4.
    memset(textureRead, 0, 12);
    for (int i = 0; i < 4; i++)
        textureRead[3 * i] = static_cast<uint8_t>(i + 1);
    textureRead[1] = 200;  // green of the first pixel travels with it
    orientTexture(2, 2, true, false);
    EXPECT_EQ(importTexture[0], 3);
    EXPECT_EQ(importTexture[3], 4);
    EXPECT_EQ(importTexture[6], 1);
    EXPECT_EQ(importTexture[7], 200);
    orientTexture(2, 2, false, true);
    EXPECT_EQ(importTexture[0], 2);
    EXPECT_EQ(importTexture[3], 1);
    EXPECT_EQ(importTexture[4], 200);
}

TEST(ImportLaunch, ExaggerationShowsTheRelief) {
    struct Case {
        const char* what;
        int lowest, highest;
        ImportArea area;
        bool sphere;
        int exaggeration;
    };
    const Case cases[] = {
        {"jacksboro patch", 236, 1076, {-85, -84, 37, 36}, false, 4},
        {"mars globe", -8200, 21000, {-180, 180, 90, -90}, true, 10},
        {"flat terrain", 500, 500, {0, 1, 1, 0}, false, 1},
        {"mountain range on a wide area", -500, 8000, {60, 100, 45, 5}, false, 17},
        {"a metre of relief", 0, 1, {0, 1, 1, 0}, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseExaggeration(c.lowest, c.highest, c.area, c.sphere), c.exaggeration);
    }
}

// The launch and description text must read back through the viewer's own parsers.
TEST(ImportLaunch, TheViewerReadsWhatIsWritten) {
    resetProgramState();
    char text[2048];
    const LaunchValues launch = {"crater field", "/data/mars/", -4000, 120,  9000, -32000, 12,
                                 1404,           702,           0,     "i16"};
    ASSERT_TRUE(formatLaunch(text, sizeof text, launch));
    const LaunchFields fields = parseLaunchFile(text, strlen(text));
    EXPECT_EQ(fields.converted, 11);
    EXPECT_STREQ(viewer.datasetName, "crater field");
    EXPECT_STREQ(viewer.dataDir, "/data/mars/");
    EXPECT_EQ(viewer.launchLow, -4000);
    EXPECT_EQ(viewer.launchMid, 120);
    EXPECT_EQ(viewer.launchHigh, 9000);
    EXPECT_EQ(viewer.exaggeration, 12);
    EXPECT_EQ(viewer.gridCols, 1404);
    EXPECT_EQ(viewer.gridRows, 702);
    EXPECT_EQ(viewer.sphereFlag, 0);
    EXPECT_STREQ(viewer.heightExt, "i16");
    char small[16];
    EXPECT_FALSE(formatLaunch(small, sizeof small, launch));

    struct Case {
        ImportArea area;
        bool whole;
    };
    const Case cases[] = {
        {{-85, -84, 37, 36}, false}, {{30, 60, 10, -20}, false}, {{0, 360, 90, -90}, true}};
    for (const Case& c : cases) {
        const DescriptionExtras noExtras = {};
        ASSERT_TRUE(formatDescription(text, sizeof text, c.whole, c.area.west, c.area.east,
                                      c.area.north, c.area.south, noExtras));
        EXPECT_EQ(parseDescription(text, strlen(text)), 12) << text;
        EXPECT_EQ(viewer.areaWest, c.area.west) << text;
        EXPECT_EQ(viewer.areaEast, c.area.east) << text;
        EXPECT_EQ(viewer.areaNorth, c.area.north) << text;
        EXPECT_EQ(viewer.areaSouth, c.area.south) << text;
    }
}

}  // namespace
