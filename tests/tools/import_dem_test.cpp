// The importer's arithmetic: where a source lies, the viewer's grid and area for it, heights
// turned the right way up with NoData and clamping, units and NoData fillers, the refusals of
// names and options, link-safe writes, and launch text the viewer accepts.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/launch.h"
#include "data/loader.h"
#include "tools/import_dem/dem_files.h"
#include "tools/import_dem/dem_grid.h"
#include "tools/import_dem/import_options.h"

namespace {

// All four transforms cover the same box, 85 to 84 west and 36 to 37 north, with 100 x 100 cells
// of 0.01 degrees. Only the corner they start from differs: the south-up case starts at 36 and
// steps by +0.01, so 36 + 100 x 0.01 gives its north edge, 37. extentFromTransform returns the
// edges in order and the cell sizes positive, and the two flags alone keep the storage direction.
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

// A window counts cells the way the source stores them: from the east edge in a source stored
// east-left, from the south edge in one stored south-up; its bounds are those of the cells.
TEST(ImportWindow, CellsCountFromWhereTheSourceStartsEachWay) {
    // Edges are widened outward to whole cells. North-up, the west edge lies (-84.805 + 85) / 0.01
    // = 19.5 cells in, so the window starts at cell 19 and ends at 30, 11 cells wide. South-up,
    // rows count from 36, so the south edge 36.75 makes row 75 the first. East-left, columns count
    // from -84, so the east edge -84.7 makes column 70 the first.
    struct Case {
        const char* what;
        double transform[6];
        bool globe;
        double window[4];  // west, east, north, south
        CellWindow cells;
        double bounds[4];
    };
    const Case cases[] = {
        {"north-up",
         {-85.0, 0.01, 0.0, 37.0, 0.0, -0.01},
         false,
         {-84.805, -84.7, 36.9, 36.75},
         {19, 10, 11, 15},
         {-84.81, -84.70, 36.90, 36.75}},
        {"south-up",
         {-85.0, 0.01, 0.0, 36.0, 0.0, 0.01},
         false,
         {-84.805, -84.7, 36.9, 36.75},
         {19, 75, 11, 15},
         {-84.81, -84.70, 36.90, 36.75}},
        {"east-left",
         {-84.0, -0.01, 0.0, 37.0, 0.0, -0.01},
         false,
         {-84.805, -84.7, 36.9, 36.75},
         {70, 10, 11, 15},
         {-84.81, -84.70, 36.90, 36.75}},
        {"a globe, a turn to the west",
         {0.0, 3.6, 0.0, 90.0, 0.0, -1.8},
         true,
         {-20, 10, 9, -9},
         {94, 45, 9, 10},
         {338.4, 370.8, 9.0, -9.0}},
        {"a globe stored east-left, across its seam",
         {360.0, -3.6, 0.0, 90.0, 0.0, -1.8},
         true,
         {350, 370, 9, -9},
         {97, 45, 6, 10},
         {-10.8, 10.8, 9.0, -9.0}},
    };
    // On a globe the window may be turned by 360 degrees to meet the source. -20 to 10 becomes 340
    // to 370, which is cells 94 to 102 of 3.6 degrees, so it runs past the last column, 99. In the
    // east-left globe 350 to 370 becomes -10 to 10; it starts at column 97, whose east edge is 360
    // - 97 x 3.6 = 10.8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceExtent e;
        ASSERT_TRUE(extentFromTransform(c.transform, 100, 100, &e));
        CellWindow cells;
        SourceExtent part;
        ASSERT_TRUE(windowCells(e, 100, 100, c.globe, c.window, &cells, &part));
        EXPECT_EQ(cells.x, c.cells.x);
        EXPECT_EQ(cells.y, c.cells.y);
        EXPECT_EQ(cells.width, c.cells.width);
        EXPECT_EQ(cells.height, c.cells.height);
        const double bounds[4] = {part.west, part.east, part.north, part.south};
        // Cell sizes such as 0.01 have no exact binary form, so the bounds are compared within
        // 1e-9 degrees, while the cell numbers above must match exactly.
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(bounds[k], c.bounds[k], 1e-9) << k;
        // Cutting a window does not turn it: part keeps both direction flags of the source, which
        // say how its cells still have to be flipped.
        EXPECT_EQ(part.southUp, e.southUp);
        EXPECT_EQ(part.eastLeft, e.eastLeft);
    }
}

// Entries 2 and 4 of the transform are its rotation terms. Either one nonzero is refused, since
// rows and columns would no longer run along parallels and meridians. The last check accepts plain
// at 10 x 10, which shows that the zero width alone caused the refusal before it.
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
    // A quarter of a degree in metres on the sphere: the angle in radians times the radius, about
    // 14.8 km.
    const double pixel = radius * 0.25 / 57.29577951308232;
    double t[6] = {-640.5 * pixel, pixel, 0.0, 40.5 * pixel, 0.0, -pixel};
    // After the radius come the central longitude, the standard parallel, the latitude of origin
    // and the false easting and northing. The west edge is -640.5 x 0.25 + 180 = 19.875 degrees
    // and the north edge 40.5 x 0.25 = 10.125.
    equirectangularToDegrees(t, radius, 180.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_NEAR(t[0], 19.875, 1e-9);
    EXPECT_NEAR(t[1], 0.25, 1e-12);
    EXPECT_NEAR(t[3], 10.125, 1e-9);
    EXPECT_NEAR(t[5], -0.25, 1e-12);

    // A standard parallel at 60 degrees halves the metres per degree east; false offsets and
    // an origin latitude shift the grid.
    double u[6] = {1000.0 + pixel, pixel, 0.0, 2000.0, 0.0, -pixel};
    // Less the false easting, the west edge is one pixel: 0.25 degrees divided by cos 60 = 0.5 is
    // 0.5 degrees. The north edge less the false northing is 0, plus the origin latitude 5. The
    // row step stays at 0.25, since the standard parallel changes only the east-west scale.
    equirectangularToDegrees(u, radius, 0.0, 60.0, 5.0, 1000.0, 2000.0);
    EXPECT_NEAR(u[0], 0.5, 1e-9);
    EXPECT_NEAR(u[1], 0.5, 1e-9);
    EXPECT_NEAR(u[3], 5.0, 1e-9);
    EXPECT_NEAR(u[5], -0.25, 1e-12);
}

// An extent carries no unit, so looksLikeDegrees has only its numbers to go by: an edge at 500000
// or a north of 91 cannot be degrees. spansWholeGlobe needs both directions full, with some slack:
// 0 to 359.8 lacks 0.2 degrees, less than one pixel of 0.25, and passes, while 0 to 350 does not.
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

// The longer side is brought down to 1404 and the other scaled with it: 5000 x 20 gives 20 x 1404
// / 5000 = 5.6, rounded to 6. A region within the limit keeps its own size, but a side of 1 is
// raised to 2. Both whole globes here get 1404 x 1404, even the one of only 720 x 360.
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

// Fixture for the steps that work on the importer's shared buffers: importValues and importValid
// go in, and buildHeights fills importHeights. The buffers outlive each test, so SetUp fills them
// again, and a test then changes single cells before it calls.
class ImportHeights : public ::testing::Test {
   protected:
    // A 3 x 2 source, row-major as read: 1 2 3 / 4 5 6.
    void SetUp() override {
        // Heights left by an earlier test could otherwise pass for this test's result.
        memset(importHeights, 0, sizeof importHeights);
        for (int i = 0; i < 6; i++) {
            importValues[i] = i + 1;
            importValid[i] = 1;
        }
    }
    // The grid is packed at its own width of three columns, so column 1 of row 1 is element 4.
    int at(int col, int row) const { return importHeights[row * 3 + col]; }
};

// The first cell becomes 1 x 10 - 5 = 5 and the last 55. Turning the rows brings 35 45 55 to the
// top, and turning the columns swaps the ends of each row. The cases share the importValues of
// SetUp, so buildHeights must leave its input as it was.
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
        ASSERT_TRUE(buildHeights(3, 2, 10.0, -5.0, c.flipRows, c.flipCols, &report));
        EXPECT_EQ(at(0, 0), c.topLeft);
        EXPECT_EQ(at(2, 0), c.topRight);
        EXPECT_EQ(at(0, 1), c.bottomLeft);
        EXPECT_EQ(report.lowest, 5);
        EXPECT_EQ(report.highest, 55);
        // With an even count the median is the lower of the two middle heights: 25 of 5 15 25 35
        // 45 55, not 30.
        EXPECT_EQ(report.median, 25);
        EXPECT_EQ(report.validCells, 6);
        EXPECT_EQ(report.noDataCells, 0);
    }
}

TEST_F(ImportHeights, KeepsNoDataAsNoDataAndOutOfTheRange) {
    importValid[0] = 0;              // would have been the lowest
    importValues[4] = std::nan("");  // a valid flag cannot make NaN a height
    importValues[5] = -32768.0;      // a real height may not take the NoData value
    // The -32768 moves up by one to -32767 and counts as clamped yet valid, which is why four
    // cells are valid although three were spoiled. Elements 4 and 5 are columns 1 and 2 of row 1.
    HeightReport report;
    ASSERT_TRUE(buildHeights(3, 2, 1.0, 0.0, false, false, &report));
    EXPECT_EQ(at(0, 0), IMPORT_NODATA);
    EXPECT_EQ(at(1, 1), IMPORT_NODATA);
    EXPECT_EQ(at(2, 1), -32767);
    EXPECT_EQ(report.noDataCells, 2);
    EXPECT_EQ(report.validCells, 4);
    EXPECT_EQ(report.clampedCells, 1);
    EXPECT_EQ(report.lowest, -32767);
    EXPECT_EQ(report.highest, 4);
    EXPECT_EQ(report.median, 2) << "the median of -32767 2 3 4, real cells only";
}

// The limits are -32767 and 32767, and clamping is judged after rounding: 32767.4 becomes 32767
// and is not counted, while 32767.6 would become 32768 and is. With -40000 and the infinite value
// that makes three clamped cells. They stay valid, so noDataCells is 0.
TEST_F(ImportHeights, ClampsToSixteenBitsAndCountsTheCells) {
    importValues[0] = -40000.0;
    importValues[5] = 32767.4;  // rounds into range
    importValues[3] = 32767.6;  // rounds out of it
    // A source's 1e308 reads as infinite in single precision: far too high, not missing.
    importValues[1] = INFINITY;
    HeightReport report;
    ASSERT_TRUE(buildHeights(3, 2, 1.0, 0.0, false, false, &report));
    EXPECT_EQ(at(0, 0), -32767);
    EXPECT_EQ(at(2, 1), 32767);
    EXPECT_EQ(at(0, 1), 32767);
    EXPECT_EQ(at(1, 0), 32767);
    EXPECT_EQ(report.clampedCells, 3);
    EXPECT_EQ(report.noDataCells, 0);
    EXPECT_EQ(report.lowest, -32767);
    double lowest = 0.0;
    double highest = 0.0;
    // rangeOfValues looks at the values as read, not at the clamped heights. The buffer holds
    // single precision, so 32767.6 comes back as the nearest float, about 32767.5996, and the
    // expected value has to go through a float too.
    ASSERT_TRUE(rangeOfValues(6, &lowest, &highest));
    EXPECT_EQ(highest, static_cast<double>(32767.6f)) << "the infinite value is no height read";
}

// Without a valid cell there is no lowest, highest or median, so the false return is all the
// caller gets. Validity takes one byte a cell, so clearing 6 bytes covers the 3 x 2 grid.
TEST_F(ImportHeights, RefusesABandWithoutAnyValidCell) {
    memset(importValid, 0, 6);
    HeightReport report;
    EXPECT_FALSE(buildHeights(3, 2, 1.0, 0.0, false, false, &report));
}

// validBox finds the smallest box around the valid cells; its first and last column and row all
// belong to it. The box may hold invalid cells too: valid ones at column 2 of row 0 and column 0
// of row 1 give the whole 3 x 2 grid.
TEST_F(ImportHeights, FindsAndCropsTheBoxOfValidCells) {
    // A 3 x 2 grid: a warp's NoData border around the data.
    struct Case {
        const char* what;
        uint8_t valid[6];
        bool any;
        CellBox box;
    };
    const Case cases[] = {
        {"all valid", {1, 1, 1, 1, 1, 1}, true, {0, 2, 0, 1}},
        {"one cell", {0, 0, 0, 0, 1, 0}, true, {1, 1, 1, 1}},
        {"opposite corners", {0, 0, 1, 1, 0, 0}, true, {0, 2, 0, 1}},
        {"west column gone", {0, 1, 1, 0, 1, 1}, true, {1, 2, 0, 1}},
        {"none", {0, 0, 0, 0, 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memcpy(importValid, c.valid, 6);
        CellBox box;
        ASSERT_EQ(validBox(3, 2, &box), c.any);
        // With no valid cell there is no box, so only the false return is checked.
        if (!c.any) continue;
        EXPECT_EQ(box.firstCol, c.box.firstCol);
        EXPECT_EQ(box.lastCol, c.box.lastCol);
        EXPECT_EQ(box.firstRow, c.box.firstRow);
        EXPECT_EQ(box.lastRow, c.box.lastRow);
    }

    // Cropped to its box, the grid keeps its values in the box's own row width.
    const CellBox eastTwo = {1, 2, 0, 1};
    // The last case cleared all the flags, so they are set again before a single one is cleared on
    // purpose.
    memset(importValid, 1, 6);
    importValid[5] = 0;
    // Columns 1 and 2 move to the front of the same buffers, packed at a width of two: 1 2 3 / 4 5
    // 6 becomes 2 3 / 5 6. Element 5 ends as element 3, along with its cleared flag. Code that
    // reads the buffers after a crop has to use the box's width.
    cropToBox(3, eastTwo);
    EXPECT_EQ(importValues[0], 2);
    EXPECT_EQ(importValues[1], 3);
    EXPECT_EQ(importValues[2], 5);
    EXPECT_EQ(importValues[3], 6);
    EXPECT_EQ(importValid[3], 0) << "a cell's validity travels with it";
}

// Names are matched whole and whatever their capitals, and the US survey foot may be written with
// spaces, underscores or hyphens. A shared beginning is not enough, so "footprint" is unknown. An
// unknown name still comes back with a factor of 1 and the word metre, so only the known flag
// tells it from real metres.
TEST(ImportUnits, NamesOfMetresAndFeet) {
    // The US survey foot is defined as 1200/3937 of a metre, about 0.3048006.
    const double surveyFoot = 1200.0 / 3937.0;
    struct Case {
        const char* name;
        bool known;
        double metres;
        const char* word;
    };
    const Case cases[] = {
        {"", true, 1.0, "metre"},
        {"m", true, 1.0, "metre"},
        {"Metre", true, 1.0, "metre"},
        {"METERS", true, 1.0, "metre"},
        {"ft", true, 0.3048, "foot"},
        {"Foot", true, 0.3048, "foot"},
        {"feet", true, 0.3048, "foot"},
        {"US survey foot", true, surveyFoot, "us_survey_foot"},
        {"US_survey_foot", true, surveyFoot, "us_survey_foot"},
        {"us-survey-feet", true, surveyFoot, "us_survey_foot"},
        {"ftUS", true, surveyFoot, "us_survey_foot"},
        {"fathom", false, 1.0, "metre"},
        {"footprint", false, 1.0, "metre"},
        {"mm", false, 1.0, "metre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HeightUnit unit = heightUnitFromName(c.name);
        EXPECT_EQ(unit.known, c.known);
        EXPECT_DOUBLE_EQ(unit.metres, c.metres);
        EXPECT_STREQ(unit.word, c.word);
    }
    // A survey foot is two millionths longer than the international one: 2 mm on a 1000 m peak.
    EXPECT_NEAR(3280.8333 * surveyFoot, 1000.0, 1e-3);
}

// The lowest value of a band can give away a filler. The whole-number fillers must match exactly,
// so -9998 and -10000 are taken as heights. At the lowest single-precision number, about -3.4e38,
// and at -1e39 beyond it, the value counts as a filler, but -3.3e38 does not.
TEST(ImportUnits, TypicalNoDataFillers) {
    struct Case {
        double lowest;
        bool filler;
    };
    const Case cases[] = {
        {-9999.0, true},  {-32768.0, true}, {-32767.0, true},  {-3.4028234663852886e38, true},
        {-1.0e39, true},  {-9998.0, false}, {-10000.0, false}, {0.0, false},
        {-3.3e38, false}, {-428.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowest);
        double filler = 1.0;
        EXPECT_EQ(looksLikeNoDataFiller(c.lowest, &filler), c.filler);
        if (c.filler) {
            // The filler handed back is the value itself. It starts at 1, which no case uses, so a
            // result left unset would show.
            EXPECT_EQ(filler, c.lowest);
        }
    }
}

TEST(ImportRefusals, DatasetNames) {
    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"jacksboro", false},
        {"crater field", false},
        {"Ulvaro2", false},
        {"Mars", false},
        {".hidden", false},
        {"", true},
        {".", true},
        {"..", true},
        {"a/b", true},
        {"/", true},
        {"it's", true},
        {"new\nline", true},
        {"tab\there", true},
        {"bell\a", true},
        {"del\x7f", true},
        {"Ulvaro", true},      // Ulvaro.tmp and Ulvaro.ini beside the viewer
        {"ulvaro", true},      // and on a folder that ignores case
        {"Ulvaro.tmp", true},  // the default data folder would block the launch file
        {"Mars.cul", true},    // a folder in place of the cull table
        // What the viewer and its tools write beside the data, numbered or not.
        {"Ulvaro.lst", true},
        {"ULVARO.GIF", true},
        {"Ulvaro0001.bmp", true},
        {"ulvaro12345", true},
        {"UlvaroProfile0001.csv", true},
        {"ulvaroprofile0042.CSV.bak", true},
        {"UlvaroModel0003.obj", true},
        {"Ulvaro123.bmp", false},  // three digits: not a number the viewer writes
        {"UlvaroProfile.csv", false},
        {"UlvaroModelX0001", false},
        {"Ulvaro0001x.bmp", false},
        {"MyUlvaro0001.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(datasetNameProblem(c.name) != nullptr, c.refused);
    }
    // TEXT_CAP letters and the closing zero need TEXT_CAP + 1 bytes, so this is the shortest name
    // that a buffer of TEXT_CAP bytes cannot hold.
    char longName[TEXT_CAP + 1];
    memset(longName, 'a', TEXT_CAP);
    longName[TEXT_CAP] = '\0';
    EXPECT_NE(datasetNameProblem(longName), nullptr);
}

// A case changes one thing in an otherwise valid set of options and gives a piece of the message
// it expects, so a refusal for some other reason fails the test. The lambdas capture nothing,
// which is what lets them convert to the plain function pointer in set.
TEST(ImportRefusals, OptionsOutsideTheirRanges) {
    struct Case {
        const char* what;
        void (*set)(ImportOptions&);
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"defaults", [](ImportOptions&) {}, nullptr},
        {"thresholds past 16 bits",
         [](ImportOptions& o) {
             o.hasThresholds = true;
             o.thresholds[0] = 0;
             o.thresholds[1] = 5e9;
             o.thresholds[2] = 6e9;
         },
         "--thresholds 5e+09 is outside"},
        {"thresholds at the ends",
         [](ImportOptions& o) {
             o.hasThresholds = true;
             o.thresholds[0] = -32767;
             o.thresholds[1] = 0;
             o.thresholds[2] = 32767;
         },
         nullptr},
        {"thresholds that round together",
         [](ImportOptions& o) {
             o.hasThresholds = true;
             // Both 1.1 and 1.2 round to 1, so as whole numbers the first two thresholds no longer
             // rise, though the values given do.
             o.thresholds[0] = 1.1;
             o.thresholds[1] = 1.2;
             o.thresholds[2] = 9;
         },
         "must rise"},
        {"sea below the lowest", [](ImportOptions& o) { o.seaLevel = -32001; }, "--sea -32001"},
        {"sea past 16 bits", [](ImportOptions& o) { o.seaLevel = 40000; }, "--sea 40000"},
        {"sea at the top", [](ImportOptions& o) { o.seaLevel = 32767; }, nullptr},
        {"exaggeration too big", [](ImportOptions& o) { o.exaggeration = 1001; }, "1 to 1000"},
        {"exaggeration negative", [](ImportOptions& o) { o.exaggeration = -1; }, "1 to 1000"},
        {"size too big",
         [](ImportOptions& o) {
             o.cols = 1405;
             o.rows = 10;
         },
         "--size 1405x10"},
        {"zero scale",
         [](ImportOptions& o) {
             o.hasScale = true;
             o.scale = 0.0;
         },
         "--scale 0"},
        {"endless NoData",
         [](ImportOptions& o) {
             o.hasNoData = true;
             // HUGE_VAL is infinite in a double, and a NoData value has to be finite.
             o.noData = HUGE_VAL;
         },
         "--nodata"},
        {"area past the pole",
         [](ImportOptions& o) {
             o.hasArea = true;
             // The four numbers are west, east, north and south, so the 95 below is a north edge
             // beyond the pole at 90.
             o.area[0] = 0;
             o.area[1] = 10;
             o.area[2] = 95;
             o.area[3] = 80;
         },
         "not an area in degrees"},
        {"area upside down",
         [](ImportOptions& o) {
             o.hasArea = true;
             o.area[0] = 0;
             o.area[1] = 10;
             // North 5 lies below south 8. Each is a possible latitude, so the refusal can only
             // come from their order.
             o.area[2] = 5;
             o.area[3] = 8;
         },
         "north > south"},
        {"data folder with a line end", [](ImportOptions& o) { o.dataDir = "/tmp/a\nb/"; },
         "--data path holds a control character"},
        {"viewer folder with a tab", [](ImportOptions& o) { o.viewerDir = "v\tw"; },
         "--viewer path"},
        {"source with a line end", [](ImportOptions& o) { o.source = "x\n.tif"; },
         "the source path"},
        {"bad name", [](ImportOptions& o) { o.name = ".."; }, "the dataset name \"..\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportOptions o = defaultImportOptions();
        // The source and name are filled in before the case makes its change, so a refusal comes
        // from that change. The cases about a bad source or name overwrite them.
        o.source = "dem.tif";
        o.name = "dem";
        c.set(o);
        char text[256];
        const char* problem = importOptionsProblem(o, text, sizeof text);
        if (c.message == nullptr) {
            EXPECT_EQ(problem, nullptr) << problem;
        } else {
            ASSERT_NE(problem, nullptr);
            EXPECT_NE(strstr(problem, c.message), nullptr) << problem;
        }
    }
}

// The text must be digits, a small x and digits with nothing around them, and each number must lie
// in 2 to 1404. Wrong form and wrong range get different messages: 0x0 is a size here and not a
// hexadecimal number, so it has the right form and is refused for its range. Leading zeros are
// allowed.
TEST(ImportOptionText, SizesAreTwoRunsOfDigitsWithinTheGrid) {
    struct Case {
        const char* text;
        int cols;  // 0: refused
        int rows;
        const char* problem;
    };
    const Case cases[] = {
        {"700x350", 700, 350, nullptr},
        {"2x1404", 2, 1404, nullptr},
        {"0700x0350", 700, 350, nullptr},
        // An int scan wraps this to 10 x 10.
        {"4294967306x10", 0, 0, "--size 4294967306x10 is outside 2 to 1404 a side"},
        {"99999999999999999999999x2", 0, 0, "is outside 2 to 1404"},
        {"0x0", 0, 0, "--size 0x0 is outside 2 to 1404 a side"},
        {"1x1", 0, 0, "--size 1x1 is outside"},
        {"1405x20", 0, 0, "--size 1405x20 is outside"},
        {"+3x 3", 0, 0, "--size wants COLSxROWS, not \"+3x 3\""},
        {" 3x3", 0, 0, "wants COLSxROWS"},
        {"3x3 ", 0, 0, "wants COLSxROWS"},
        {"-3x3", 0, 0, "wants COLSxROWS"},
        {"3X3", 0, 0, "wants COLSxROWS"},
        {"3x", 0, 0, "wants COLSxROWS"},
        {"x3", 0, 0, "wants COLSxROWS"},
        {"3x3x3", 0, 0, "wants COLSxROWS"},
        {"", 0, 0, "wants COLSxROWS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted size is -1, so a value stored before the refusal would show.
        int cols = -1;
        int rows = -1;
        char problem[128];
        const char* found =
            parseSizeOption("--size", c.text, &cols, &rows, problem, sizeof problem);
        if (c.problem == nullptr) {
            EXPECT_EQ(found, nullptr) << found;
            EXPECT_EQ(cols, c.cols);
            EXPECT_EQ(rows, c.rows);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_NE(strstr(found, c.problem), nullptr) << found;
            EXPECT_EQ(cols, -1) << "nothing is set on a refusal";
        }
    }
}

// A minus, digits and, for reals, a point and an exponent are accepted. A plus sign, a leading
// space, hexadecimal, inf and nan are refused, though strtod would take them. A whole number must
// fit an int, so 2147483648 passes only as a real, and a real must stay finite, so 1e999 fails.
// One digit beside the point is enough: .5 and 5. pass, a lone point does not.
TEST(ImportOptionText, NumbersArePlainDecimalsWithinTheirType) {
    struct Case {
        const char* text;
        bool whole;    // accepted as a whole number
        bool real;     // accepted as a real number
        double value;  // of an accepted one
    };
    const Case cases[] = {
        {"12", true, true, 12},
        {"-9999", true, true, -9999},
        {"0", true, true, 0},
        {"-0", true, true, 0},
        {"2147483647", true, true, 2147483647.0},
        {"-2147483648", true, true, -2147483648.0},
        {"2147483648", false, true, 2147483648.0},
        {"99999999999999999999", false, true, 1e20},
        {"2.5", false, true, 2.5},
        {".5", false, true, 0.5},
        {"5.", false, true, 5},
        {"-1e3", false, true, -1000},
        {"1E-2", false, true, 0.01},
        {"+5", false, false, 0},
        {" 5", false, false, 0},
        {"5 ", false, false, 0},
        {"0x10", false, false, 0},
        {"inf", false, false, 0},
        {"nan", false, false, 0},
        {"1e999", false, false, 0},
        {"1e", false, false, 0},
        {".", false, false, 0},
        {"-", false, false, 0},
        {"", false, false, 0},
        {"1,5", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char problem[128];
        int whole = 7;
        const char* wholeProblem =
            parseWholeOption("--sea", c.text, &whole, problem, sizeof problem);
        EXPECT_EQ(wholeProblem == nullptr, c.whole) << wholeProblem;
        // A refused text must leave the 7 in place. The cast runs only for accepted whole numbers,
        // since 1e20 has no int value and casting it would be undefined.
        EXPECT_EQ(whole, c.whole ? static_cast<int>(c.value) : 7);
        double real = 7;
        const char* realProblem =
            parseRealOption("--nodata", c.text, &real, problem, sizeof problem);
        EXPECT_EQ(realProblem == nullptr, c.real) << realProblem;
        EXPECT_DOUBLE_EQ(real, c.real ? c.value : 7.0);
        if (realProblem != nullptr) {
            EXPECT_NE(strstr(realProblem, "--nodata"), nullptr);
        }
    }
    char problem[128];
    double area[4];
    // The list must hold exactly the four numbers asked for, each under the rules for a single
    // real. A missing or fifth number, an empty place, a space, a plus sign or a closing comma
    // refuses the whole list.
    EXPECT_EQ(parseRealsOption("--area", "-10,10,5.5,-5", 4, area, problem, sizeof problem),
              nullptr);
    EXPECT_DOUBLE_EQ(area[2], 5.5);
    for (const char* list : {"1,2,3", "1,2,3,4,5", "1,,3,4", "1,2,3, 4", "1,2,3,+4", "1,2,3,"}) {
        SCOPED_TRACE(list);
        EXPECT_NE(parseRealsOption("--area", list, 4, area, problem, sizeof problem), nullptr);
    }
}

// Files in a fresh folder, removed afterwards.
class ImportFiles : public ::testing::Test {
   protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to sit in a writable
        // array; afterwards dir names the new folder.
        snprintf(dir, sizeof dir, "%s", "/tmp/import-files-XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
    }
    void TearDown() override {
        char command[PATH_MAX + 16];
        snprintf(command, sizeof command, "rm -rf '%s'", dir);
        ASSERT_EQ(system(command), 0);
    }
    std::string path(const char* name) const { return std::string(dir) + "/" + name; }
    // Binary mode returns the bytes as they are. A file that cannot be opened gives an empty
    // string, so comparing it with known text fails.
    std::string contents(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    char dir[64];
};

// inputFileProblem goes by what a path leads to, so a link to a regular file passes, while a FIFO,
// a folder and a device are refused with a reason that names the kind. nullptr means only that
// there is no objection: a missing name gets it too, so acceptance does not promise that the file
// exists.
TEST_F(ImportFiles, OnlyRegularFilesAreInputs) {
    std::ofstream(path("plain.tif")) << "x";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink(path("plain.tif").c_str(), path("link.tif").c_str()), 0);
    struct Case {
        std::string file;
        const char* problem;  // part of the reason; nullptr: accepted
    };
    const Case cases[] = {
        {path("plain.tif"), nullptr},
        {path("link.tif"), nullptr},     // reading through a link the user made is fine
        {path("missing.tif"), nullptr},  // left to GDAL, whose names need not be files
        {path("fifo"), "FIFO"},          // and the call returns: no writer is waited for
        {path("folder"), "folder"},
        {"/dev/null", "device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const char* problem = inputFileProblem(c.file.c_str());
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, nullptr) << problem;
        } else {
            ASSERT_NE(problem, nullptr);
            EXPECT_NE(strstr(problem, c.problem), nullptr) << problem;
        }
    }
}

// replaceFile puts a new regular file under the name instead of writing through what is there. Had
// it followed the link, target would now read "Area" and not "precious".
TEST_F(ImportFiles, WritesReplaceALinkInsteadOfFollowingIt) {
    std::ofstream(path("target")) << "precious";
    ASSERT_EQ(symlink(path("target").c_str(), path("dem.ini").c_str()), 0);
    ASSERT_TRUE(replaceFile(path("dem.ini").c_str(), "Area", 4));
    EXPECT_EQ(contents(path("target")), "precious");
    struct stat info;
    // lstat looks at the name itself; stat would follow a link that was still there and report its
    // target as a regular file.
    ASSERT_EQ(lstat(path("dem.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(contents(path("dem.ini")), "Area");

    // An existing file is replaced whole, and a failed write leaves nothing behind.
    ASSERT_TRUE(replaceFile(path("dem.ini").c_str(), "A", 1));
    // The shorter text proves the replacement: writing "A" over the start of the old bytes would
    // have left "Area".
    EXPECT_EQ(contents(path("dem.ini")), "A");
    // Two ways to fail, both reported by false: the folder to write in does not exist, and the
    // name is held by a folder, which a file cannot replace.
    EXPECT_FALSE(replaceFile(path("no-such-folder/dem.ini").c_str(), "A", 1));
    ASSERT_EQ(mkdir(path("taken").c_str(), 0700), 0);
    EXPECT_FALSE(replaceFile(path("taken").c_str(), "A", 1));
    // The count comes after two successful writes and two failed ones, so a leftover of either
    // kind shows.
    int entries = 0;
    DIR* folder = opendir(dir);
    while (dirent* entry = readdir(folder))
        entries += strncmp(entry->d_name, ".import-", 8) == 0;
    closedir(folder);
    EXPECT_EQ(entries, 0) << "no temporary file is left";
}

// orientTexture copies textureRead into importTexture with the rows or columns turned, moving
// whole pixels of three bytes. Byte 3 is thus the red of the second pixel and byte 7 the green of
// the third.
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
    // This call starts from textureRead again and not from the result before: 1 2 / 3 4 becomes 2
    // 1 / 4 3, so the first red is 2. Turning the columns of the earlier result, 3 4 / 1 2, would
    // have given 4.
    orientTexture(2, 2, false, true);
    EXPECT_EQ(importTexture[0], 2);
    EXPECT_EQ(importTexture[3], 1);
    EXPECT_EQ(importTexture[4], 200);
}

// On the first case's scale, 8.5 km of relief over 4447.8 km gives 0.191 units a unit of
// exaggeration, so 31 raises it to about 5.9 units, where 2 raises the jacksboro patch to 5.3.
// Flat terrain has no relief to divide by and gets 1. A single metre would need far more than
// 1000, the most that the options accept, and stops there. The sphere passes 0 for the ground, so
// its answer rests on the relief alone.
TEST(ImportLaunch, ExaggerationShowsTheRelief) {
    struct Case {
        const char* what;
        int lowest, highest;
        double groundKm;  // the patch's longer side on the ground
        bool sphere;
        int exaggeration;
    };
    const Case cases[] = {
        // 840 m over 31.87 km from north to south: 2.64 units of relief a unit of exaggeration.
        {"jacksboro patch", 236, 1076, 31.8685, false, 2},
        {"mars globe", -8200, 21000, 0.0, true, 10},
        {"flat terrain", 500, 500, 111.2, false, 1},
        {"mountain range on a wide area", -500, 8000, 4447.8, false, 31},
        {"a metre of relief", 0, 1, 111.2, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseExaggeration(c.lowest, c.highest, c.groundKm, c.sphere), c.exaggeration);
    }
}

// The launch and description text must read back through the viewer's own parsers.
TEST(ImportLaunch, TheViewerReadsWhatIsWritten) {
    // The parsers write into the global viewer, so values left by earlier tests are cleared first.
    resetProgramState();
    char text[2048];
    const LaunchValues launch = {"crater field", "/data/mars/", -4000, 120,  9000, -32000, 12,
                                 1404,           702,           0,     "i16"};
    ASSERT_TRUE(formatLaunch(text, sizeof text, launch));
    const LaunchFields fields = parseLaunchFile(text, strlen(text));
    // One for each value in launch, so a lost or split field shows, such as a name cut at its
    // space.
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
    // Text that does not fit is refused, so the caller has to check the result before using the
    // buffer.
    EXPECT_FALSE(formatLaunch(small, sizeof small, launch));

    struct Case {
        ImportArea area;
        bool whole;
    };
    const Case cases[] = {
        {{-85, -84, 37, 36}, false}, {{30, 60, 10, -20}, false}, {{0, 360, 90, -90}, true}};
    // viewer still holds the area of the case before, but no two of these areas share a value for
    // the same edge, so an edge that the parser left alone cannot pass.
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
