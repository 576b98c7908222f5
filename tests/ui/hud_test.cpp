/*
 * Checks the text and geometry of the on-screen display by filling the shared viewer state and
 * grid arrays, then comparing what the layout and readout functions give with expected strings and
 * numbers. The fixture prepares a Mars-sized globe with two markers and a known height under the
 * view centre, and the tests override the parts they vary. Layout tests call layoutHud after those
 * changes and mostly flatten the result through shown, so position, wording and order are compared
 * together. Order matters because several tests pick texts by index. Other tests call the
 * distance, gradient, rate and colour bar helpers directly.
 */
#include "ui/hud.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/description.h"
#include "tests/ui/ui_fixture.h"
#include "ui/markers.h"

namespace {

// Turns each text into one string, "x y text", so that a failed comparison prints the whole layout
// readably. Positions are rounded to two decimals, so a smaller shift goes unnoticed, and snprintf
// cuts a line that would overrun the buffer.
std::vector<std::string> shown(const HudLayout& layout) {
    std::vector<std::string> out;
    char line[400];
    for (int i = 0; i < layout.textCount; i++) {
        const HudText& t = layout.texts[i];
        snprintf(line, sizeof line, "%.2f %.2f %s", t.x, t.y, t.text);
        out.push_back(line);
    }
    return out;
}

class HudTest : public UiTest {
   protected:
    // A point of h metres, drawn as the loader leaves it: counted from heightMin.
    static void setHeight(int col, int row, int h) {
        // The two arrays hold the same point in different terms: metres here, and metres above
        // heightMin below. With heightMin at -8000, a point of 1000 m is stored as 1000 and 9000.
        // Set heightMin and the grid size before calling this, and keep the offset within int16_t.
        sourceHeights[cellIndex(col, row)] = static_cast<int16_t>(h);
        cells[cellIndex(col, row)].height = static_cast<int16_t>(h - viewer.heightMin);
    }

    // A 1404 x 1404 globe with two markers one column apart on the equator, 1000 m apart in
    // height, and a view centre 1000 m high.
    void SetUp() override {
        // The base set-up goes first so that nothing it assigns can replace the values below.
        UiTest::SetUp();
        viewer.gridCols = MAX_GRID;
        viewer.gridRows = MAX_GRID;
        setArea(-180, 180, 90, -90);
        viewer.bodyRadiusKm = 3397;
        viewer.wholeGlobe = true;
        viewer.heightMin = -8000.0f;
        viewer.colourLow = -100.0f;
        viewer.colourMid = 500.0f;
        viewer.colourHigh = 1100.0f;
        snprintf(viewer.datasetName, sizeof viewer.datasetName, "crater");
        snprintf(viewer.placeLabel, sizeof viewer.placeLabel, "Olympus Mons");
        snprintf(viewer.fpsText, sizeof viewer.fpsText, "FPS: 1.50 ");
        snprintf(viewer.tpsText, sizeof viewer.tpsText, "TPS: 2.00M");
        viewer.cullBand = 1;
        viewer.markerCount = 2;
        // Column 702 of 1404 is the middle, longitude 0, and row 702 is latitude 0. One column is
        // 360 / 1404 = 0.256 degrees, which the second marker's readout shows as 0.26.
        viewer.markerCol[0] = 702;
        viewer.markerRow[0] = 702;
        viewer.markerCol[1] = 703;
        viewer.markerRow[1] = 702;
        setHeight(702, 702, 100);
        setHeight(703, 702, 1100);
        viewer.viewLng = 123.456f;
        viewer.viewLat = -45.5f;
        // This is the cell under the view centre: 123.456 / 360 * 1404 = 481.5 gives column 481,
        // and (-45.5 + 90) / 180 * 1404 = 347.1 gives row 347. Changing the view angles or the
        // grid means working it out again, or "Alt:" no longer reads 1000.
        setHeight(481, 347, 1000);
    }
};

// Runs one viewer state through several combinations of mode, globe, markers, scale and body, and
// compares the full text list as well as the three shape flags. An extra, missing or reordered
// text fails the case.
TEST_F(HudTest, TextsAndShapesInEachMode) {
    // The strings stand in the order the layout adds them, not from top to bottom: Lighting at
    // 0.60 comes before Contour at 0.68.
    const std::vector<std::string> modes = {
        "-1.20 1.00 FPS: 1.50 ", "-1.20 0.92 TPS: 2.00M",     "-1.20 0.84 Cull: 2",
        "-1.20 0.76 Res: Auto",  "-1.20 0.60 Lighting: x2.0", "-1.20 0.68 Contour: Off",
    };
    // A flat patch has no Cull line, and the lines below keep their places, leaving a gap at 0.84.
    const std::vector<std::string> flatModes = {
        "-1.20 1.00 FPS: 1.50 ",     "-1.20 0.92 TPS: 2.00M",   "-1.20 0.76 Res: Auto",
        "-1.20 0.60 Lighting: x2.0", "-1.20 0.68 Contour: Off",
    };
    const std::vector<std::string> oneMarker = {
        "-0.05 1.14 Height1: 100m",
        "-0.50 1.14 0.00  0.00",
    };
    // With two markers the texts interleave: the height difference follows the second height and
    // comes before the second position. Tests that read texts by index depend on this order.
    const std::vector<std::string> twoMarkers = {
        "-0.05 1.14 Height1: 100m",     "-0.50 1.14 0.00  0.00", "-0.05 1.06 Height2: 1100m",
        "0.40 1.14 Height Diff: 1000m", "-0.50 1.06 0.26  0.00", "0.40 1.06 Distance: 15.2km",
        "0.40 0.98 Gradient: 3.763Deg",
    };
    // The view angles 123.456, -45.5 face longitude -180 + 123.456, latitude 45.5 north.
    const std::vector<std::string> position = {"0.90 1.14 Lng: -56.54", "0.90 1.06 Lat: 45.50",
                                               "0.90 0.98 Alt: 1000"};
    // For the body named "Earth" the position readout has no "Alt:" line, though the bar's pointer
    // is still expected.
    const std::vector<std::string> earthPosition = {"0.90 1.14 Lng: -56.54",
                                                    "0.90 1.06 Lat: 45.50"};
    // Concatenates the blocks in the order given, which must be the order in which layoutHud adds
    // them: modes, markers, position, then the label.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    struct Case {
        const char* name;
        int hudMode;
        bool wholeGlobe;
        int markers;
        int colourScale;
        const char* body;
        std::vector<std::string> texts;
        bool cross, bar, pointer;
    };
    // Mode 1 leaves out the mode column, the position and the cross but keeps the marker texts and
    // the bar. The flat patch loses cross and pointer even in mode 2, and colour scale 9 removes
    // both the bar and its pointer.
    const Case cases[] = {
        {"full globe", 2, true, 2, 3, "Mars",
         join({modes, twoMarkers, position, {"-1.20 1.14 Olympus Mons"}}), true, true, true},
        {"markers only", 1, true, 1, 3, "Mars", join({oneMarker, {"-1.20 1.14 Olympus Mons"}}),
         false, true, true},
        {"flat patch", 2, false, 0, 3, "Mars", join({flatModes, {"-1.20 1.14 crater"}}), false,
         true, false},
        {"texture shown", 1, true, 0, 9, "Mars", {"-1.20 1.14 Olympus Mons"}, false, false, false},
        {"earth", 2, true, 0, 3, "Earth", join({modes, earthPosition, {"-1.20 1.14 Olympus Mons"}}),
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer.hudMode = c.hudMode;
        viewer.wholeGlobe = c.wholeGlobe;
        viewer.markerCount = static_cast<int8_t>(c.markers);
        viewer.colourScale = c.colourScale;
        viewer.bodyName = c.body;
        HudLayout layout;
        layoutHud(&layout);
        EXPECT_EQ(shown(layout), c.texts);
        EXPECT_EQ(layout.cross, c.cross);
        EXPECT_EQ(layout.colourBar, c.bar);
        EXPECT_EQ(layout.pointer, c.pointer);
    }
}

// In file mode the label names the file shown, and its place among several, and the line below
// it the level of detail with the ground size of a cell; a landmark's name still takes the
// label's place on a globe.
TEST_F(HudTest, FileModeNamesTheFileItsPlaceAndItsDetail) {
    static const char* const files[] = {"/data/first.tif", "second.vrt", "/x/third.hgt"};
    struct Case {
        const char* what;
        int fileCount, fileIndex, levelCount;
        bool wholeGlobe;
        const char* placeLabel;
        std::vector<std::string> texts;
    };
    // The setup's globe bounds and grid stay in force throughout, even where wholeGlobe is false,
    // so the cell size is the same in every case: 360 / 1404 degrees is about 15 km at the
    // equator, and 180 / 1404 degrees about 7.6 km.
    const Case cases[] = {
        {"one file",
         1,
         0,
         1,
         false,
         "",
         {"-1.20 1.14 first.tif", "-1.20 1.06 Detail 1: 15 km x 7.6 km cells"}},
        {"the second of three, closer",
         3,
         1,
         3,
         false,
         "",
         {"-1.20 1.14 second.vrt  2 of 3", "-1.20 1.06 Detail 3: 15 km x 7.6 km cells"}},
        {"a globe without a landmark",
         3,
         2,
         1,
         true,
         "",
         {"-1.20 1.14 third.hgt  3 of 3", "-1.20 1.06 Detail 1: 15 km x 7.6 km cells"}},
        {"a landmark on a globe",
         3,
         2,
         1,
         true,
         "Olympus Mons",
         {"-1.20 1.14 Olympus Mons", "-1.20 1.06 Detail 1: 15 km x 7.6 km cells"}},
    };
    // Mode 1 without markers leaves just the label and the detail line, so the expected lists hold
    // nothing else.
    viewer.hudMode = 1;
    viewer.markerCount = 0;
    for (int k = 0; k < 3; k++)
        viewer.files[k] = files[k];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.fileCount = c.fileCount;
        // The index counts from 0 and the label from 1: index 1 of 3 files reads "2 of 3". A
        // single file gets no such suffix, and the directory part of a path is dropped.
        viewer.fileIndex = c.fileIndex;
        viewer.levelCount = c.levelCount;
        viewer.wholeGlobe = c.wholeGlobe;
        snprintf(viewer.placeLabel, sizeof viewer.placeLabel, "%s", c.placeLabel);
        HudLayout layout;
        layoutHud(&layout);
        EXPECT_EQ(shown(layout), c.texts);
    }
}

// The east-west size shrinks with the cosine of the latitude midway between north and south. For
// the 500 x 200 case that is 20 degrees: 0.1 degree is 5.93 km on this radius, times cos 20 gives
// 5.6 km, while 0.2 degree north-south gives 12 km. When both sizes agree, as in the 111 m case,
// one figure is shown.
TEST_F(HudTest, CellSizeOnTheGroundAtTheMiddleLatitude) {
    struct Case {
        int cols, rows;
        double west, east, north, south, radiusKm;
        const char* text;
    };
    const Case cases[] = {
        // A whole globe's cells are twice as wide as tall at the equator.
        {1404, 1404, -180, 180, 90, -90, 3397, "15 km x 7.6 km"},
        // The Jacksboro DEM: three arc-seconds, narrower east-west at 36.6 degrees north.
        {403, 344, -84.4129, -84.0771, 36.7337, 36.4471, 6371, "74 m x 93 m"},
        {1000, 1000, 10, 11, 0.5, -0.5, 6371, "111 m"},
        {1404, 1404, 10, 10.01, 0.005, -0.005, 6371, "0.8 m"},
        {500, 200, 0, 50, 40, 0, 3397, "5.6 km x 12 km"},
    };
    for (const Case& c : cases) {
        viewer.gridCols = c.cols;
        viewer.gridRows = c.rows;
        viewer.exactWest = c.west;
        viewer.exactEast = c.east;
        viewer.exactNorth = c.north;
        viewer.exactSouth = c.south;
        viewer.bodyRadiusKm = c.radiusKm;
        char text[64];
        cellSizeText(text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(HudTest, ModeColumnTexts) {
    struct Case {
        bool autoResolution;
        int builtStep;
        bool contoursOn;
        float normalFactor;
        const char* resolution;
        const char* contour;
        const char* lighting;
    };
    // The first row has builtStep 1 yet reads "Auto", so automatic resolution takes precedence
    // over the step. The contour interval appears only while contours are on.
    const Case cases[] = {
        {true, 1, false, 2.0f, "Res: Auto", "Contour: Off", "Lighting: x2.0"},
        {false, 1, true, 64.0f, "Res: High", "Contour: 200m", "Lighting: x64.0"},
        {false, 2, false, 1.0f, "Res: Medium", "Contour: Off", "Lighting: x1.0"},
        {false, 3, true, 16.0f, "Res: Low", "Contour: 200m", "Lighting: x16.0"},
    };
    viewer.hudMode = 2;
    viewer.markerCount = 0;
    viewer.contourInterval = 200;
    for (const Case& c : cases) {
        viewer.autoResolution = c.autoResolution;
        viewer.builtStep = c.builtStep;
        viewer.contoursOn = c.contoursOn;
        viewer.normalFactor = c.normalFactor;
        HudLayout layout;
        layoutHud(&layout);
        // On the whole globe from the setup the first three texts are FPS, TPS and Cull, so the
        // resolution is at index 3, lighting at 4 and contour at 5. A flat patch, without Cull,
        // would shift these by one.
        EXPECT_STREQ(layout.texts[3].text, c.resolution);
        EXPECT_STREQ(layout.texts[4].text, c.lighting);
        EXPECT_STREQ(layout.texts[5].text, c.contour);
    }
}

TEST_F(HudTest, MarkersOnOnePointAreNoDistanceApart) {
    // Both markers are already on row 702, so moving the second to column 702 puts them on the
    // same cell, which reads 100 m for both.
    viewer.markerCol[1] = 702;
    // Starts at a value the function must overwrite, so the check for 0 below proves that the
    // output is written even when the points coincide.
    double a = -1.0;
    EXPECT_EQ(markerDistance(12.5, -30.0, 12.5, -30.0, &a), 0.0);
    EXPECT_EQ(a, 0.0);
    // At zero distance the slope has no defined ratio, and the expected answer is 90 degrees even
    // when the height difference is zero too.
    EXPECT_NEAR(markerGradient(0, 0.0, 0.0), 90.0f, 1e-3f);

    viewer.hudMode = 1;
    HudLayout layout;
    layoutHud(&layout);
    const std::vector<std::string> texts = shown(layout);
    EXPECT_EQ(texts[3], "0.40 1.14 Height Diff: 0m");
    EXPECT_EQ(texts[5], "0.40 1.06 Distance: 0.00km");
    EXPECT_EQ(texts[6], "0.40 0.98 Gradient: 90.000Deg");
}

// Distances follow the surface of the sphere: a quarter turn is 3397 * pi / 2 = 5336.0 km. Two
// points at 89 degrees north on opposite meridians are 2 degrees apart across the pole, 118.6 km,
// rather than half way round the parallel.
TEST_F(HudTest, KnownDistances) {
    struct Case {
        float lng1, lat1, lng2, lat2;
        int diff;
        const char* distance;
        const char* gradient;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 90.0f, 0.0f, 1000, "5336.0", "0.011"},
        {-130.0f, -40.0f, -80.0f, -30.0f, 1000, "2466.3", "0.023"},
        {0.0f, 0.0f, 0.25640869f, 0.0f, 1000, "15.2", "3.763"},
        {10.0f, 89.0f, 190.0f, 89.0f, 0, "118.6", "0.000"},  // over the pole
    };
    for (const Case& c : cases) {
        double a = 0.0;
        // The distance must be computed first, because markerGradient takes both its result and
        // the value it writes to a.
        const double distance = markerDistance(c.lng1, c.lat1, c.lng2, c.lat2, &a);
        char text[32];
        snprintf(text, sizeof text, "%.1f", distance);
        EXPECT_STREQ(text, c.distance) << c.lng1 << "," << c.lat1;
        snprintf(text, sizeof text, "%.3f", markerGradient(c.diff, distance, a));
        EXPECT_STREQ(text, c.gradient) << c.lng1 << "," << c.lat1;
    }
}

// An update happens only once more than four seconds have passed since the last one. Until then a
// call just counts its frame, and the old texts and the triangle total stay as they are.
TEST_F(HudTest, RatesUpdateAfterMoreThanFourWholeSeconds) {
    viewer.trianglesDrawn = 7000000;
    updateRates(1000);
    // The first update spans the whole clock value.
    EXPECT_STREQ(viewer.fpsText, "FPS: 0.00 ");
    // 7000000 triangles over 1000 seconds is 7000 a second, which rounds to 0.01M.
    EXPECT_STREQ(viewer.tpsText, "TPS: 0.01M");
    EXPECT_EQ(viewer.trianglesDrawn, 0);
    EXPECT_EQ(viewer.lastUpdateSeconds, 1000.0);

    viewer.trianglesDrawn = 12500000;
    for (int i = 0; i < 9; i++)
        updateRates(1004);
    EXPECT_STREQ(viewer.fpsText, "FPS: 0.00 ") << "four seconds are not enough";
    EXPECT_EQ(viewer.trianglesDrawn, 12500000);

    updateRates(1005);
    // Nine calls at 1004 and this one make ten frames since the update at 1000: 10 / 5 s = 2.00,
    // and 12500000 / 5 = 2.50M. The frame counter runs on to 11 while the triangle total starts
    // again from 0.
    EXPECT_STREQ(viewer.fpsText, "FPS: 2.00 ");
    EXPECT_STREQ(viewer.tpsText, "TPS: 2.50M");
    EXPECT_EQ(viewer.trianglesDrawn, 0);
    EXPECT_EQ(viewer.framesCounted, 11.0);
    EXPECT_EQ(viewer.framesAtUpdate, 11.0);

    // A long gap, as while the HUD was off, counts only the frames that ran the HUD.
    updateRates(1035);
    // One frame in 30 seconds gives 0.03.
    EXPECT_STREQ(viewer.fpsText, "FPS: 0.03 ");
    EXPECT_STREQ(viewer.tpsText, "TPS: 0.00M");
}

// Marker readouts and the globe's position readout in the area's own degrees, north positive.
TEST_F(HudTest, ReadoutsAreGeographicAndNorthPositive) {
    struct Point {
        const char* name;
        int col, row;
        float lng, lat;
    };
    // A 100 x 50 patch over exact bounds 10.5 .. 12.5 east, 40.25 .. 41.25 north.
    viewer.wholeGlobe = false;
    viewer.gridCols = 100;
    viewer.gridRows = 50;
    setArea(10, 13, 42, 40);
    // The exact bounds differ on purpose from the whole degrees given to setArea. Column 99 of 100
    // lies at 10.5 + 99 * 0.02 = 12.48, whereas the bounds 10 to 13 would give 12.97, so a readout
    // that used the rounded area would fail.
    viewer.exactWest = 10.5;
    viewer.exactEast = 12.5;
    viewer.exactNorth = 41.25;
    viewer.exactSouth = 40.25;
    const Point patch[] = {
        {"north-west", 0, 0, 10.5f, 41.25f},  {"north-east", 99, 0, 12.48f, 41.25f},
        {"south-west", 0, 49, 10.5f, 40.27f}, {"south-east", 99, 49, 12.48f, 40.27f},
        {"centre", 50, 25, 11.5f, 40.75f},
    };
    for (const Point& p : patch) {
        viewer.markerCol[0] = p.col;
        viewer.markerRow[0] = p.row;
        double lng = 0.0;
        double lat = 0.0;
        markerPosition(0, &lng, &lat);
        EXPECT_FLOAT_EQ(lng, p.lng) << p.name;
        EXPECT_FLOAT_EQ(lat, p.lat) << p.name;
    }

    // A whole globe: the marker at a grid point and the HUD facing that point agree. With cell
    // centres the view faces the drawn latitude itself, and the longitude of the column it
    // faces, half a cell east of its cell's western edge.
    viewer.wholeGlobe = true;
    viewer.hudMode = 2;
    viewer.markerCount = 1;
    viewer.gridCols = 360;
    viewer.gridRows = 180;
    struct View {
        const char* name;
        bool centres;
        float viewLng, viewLat;
        int col, row;
        const char* marker;
        const char* lng;
        const char* lat;
        int altCol, altRow;  // the point "Alt:" reads, with cell centres
    };
    // One cell is one degree here. In the seam case, 359.6 plus half a cell is 360.1, which wraps
    // to 0.1: the readout is -179.90 and the height comes from column 0. With cell centres the
    // south pole view reads the last row, 179, not one past it.
    const View globe[] = {
        {"north pole", false, 0.0f, -90.0f, 0, 0, "-180.00  90.00", "Lng: -180.00", "Lat: 90.00", 0,
         0},
        {"south pole", false, 180.0f, 90.0f, 180, 179, "0.00  -89.00", "Lng: 0.00", "Lat: -90.00",
         0, 0},
        {"centre", false, 180.0f, 0.0f, 180, 90, "0.00  0.00", "Lng: 0.00", "Lat: 0.00", 0, 0},
        {"north-west", false, 0.0f, -60.0f, 0, 30, "-180.00  60.00", "Lng: -180.00", "Lat: 60.00",
         0, 0},
        {"south-east", false, 359.0f, 60.0f, 359, 150, "179.00  -60.00", "Lng: 179.00",
         "Lat: -60.00", 0, 0},
        {"London", false, 180.0f, -51.5f, 180, 38, "0.00  52.00", "Lng: 0.00", "Lat: 51.50", 0, 0},
        {"centres: equator", true, 180.0f, 0.0f, 180, 90, "0.50  -0.50", "Lng: 0.50", "Lat: 0.00",
         180, 90},
        {"centres: north pole", true, 0.0f, -90.0f, 0, 0, "-179.50  89.50", "Lng: -179.50",
         "Lat: 90.00", 0, 0},
        {"centres: south pole", true, 90.0f, 90.0f, 90, 179, "-89.50  -89.50", "Lng: -89.50",
         "Lat: -90.00", 90, 179},
        {"centres: half a cell west of the seam", true, 359.6f, 10.2f, 359, 79, "179.50  10.50",
         "Lng: -179.90", "Lat: -10.20", 0, 100},
    };
    for (const View& v : globe) {
        if (v.centres) {
            setCellArea(-180, 180, 90, -90);
            // Only the expected cell holds 4321, so "Alt:" can show it only by reading that cell.
            // It is cleared again after the checks so that a later view cannot pass on an old
            // value.
            setHeight(v.altCol, v.altRow, 4321);
        } else {
            setArea(-180, 180, 90, -90);
        }
        viewer.viewLng = v.viewLng;
        viewer.viewLat = v.viewLat;
        viewer.markerCol[0] = v.col;
        viewer.markerRow[0] = v.row;
        HudLayout layout;
        layoutHud(&layout);
        // The six mode texts and the marker's height come first, so its position is at index 7,
        // followed by longitude, latitude and altitude.
        const std::vector<std::string> texts = shown(layout);
        EXPECT_EQ(texts[7], std::string("-0.50 1.14 ") + v.marker) << v.name;
        EXPECT_EQ(texts[8], std::string("0.90 1.14 ") + v.lng) << v.name;
        EXPECT_EQ(texts[9], std::string("0.90 1.06 ") + v.lat) << v.name;
        if (v.centres) {
            EXPECT_EQ(texts[10], "0.90 0.98 Alt: 4321") << v.name;
            setHeight(v.altCol, v.altRow, 0);
        }
    }
}

// On a fine grid the positions and the distance resolve one cell, and every height is the
// source's, whatever the sea level made of the drawing: a sea floor 1 m down reads -1 m.
TEST_F(HudTest, FineGridReadingsResolveACellAndReportTheData) {
    viewer.wholeGlobe = false;
    viewer.hudMode = 1;
    viewer.gridCols = 403;
    viewer.gridRows = 344;
    setCellArea(-84.4129, -84.0771, 36.7337, 36.4471);
    viewer.bodyRadiusKm = 6371.0088;
    viewer.markerCol[0] = 10;
    viewer.markerRow[0] = 20;
    viewer.markerCol[1] = 11;
    viewer.markerRow[1] = 20;
    viewer.heightMin = -500.0f;
    // Drawn at the sea floor and 12 m up; read as the file has them.
    cells[cellIndex(10, 20)].height = 0;
    cells[cellIndex(11, 20)].height = 512;
    sourceHeights[cellIndex(10, 20)] = -1;
    sourceHeights[cellIndex(11, 20)] = 12;
    HudLayout layout;
    layoutHud(&layout);
    const std::vector<std::string> expected = {
        "-0.05 1.14 Height1: -1m",      "-0.66 1.14 -84.4042  36.7166",
        "-0.05 1.06 Height2: 12m",      "0.40 1.14 Height Diff: 13m",
        "-0.66 1.06 -84.4033  36.7166", "0.40 1.06 Distance: 0.074km",
        "0.40 0.98 Gradient: 9.928Deg", "-1.20 1.14 crater",
    };
    EXPECT_EQ(shown(layout), expected);
    // On this fine grid a distance below 10 km gets three decimals, since one cell is only 0.074
    // km wide. From 10 km on, one decimal is used.
    EXPECT_EQ(distanceDecimals(9.9), 3);
    EXPECT_EQ(distanceDecimals(10.0), 1);
}

// The description's radius sets the distance; without one it is Mars's 3397 km.
TEST_F(HudTest, DistanceFollowsTheBodyRadius) {
    struct Case {
        double radius;
        const char* distance;
    };
    // The points are a quarter turn apart on the equator, so each expected value is the radius
    // times pi / 2, for example 1737.4 * 1.5708 = 2729.1.
    for (const Case& c :
         {Case{3397.0, "5336.0"}, Case{6371.0088, "10007.6"}, Case{1737.4, "2729.1"}}) {
        viewer.bodyRadiusKm = c.radius;
        double a = 0.0;
        char text[32];
        snprintf(text, sizeof text, "%.1f", markerDistance(0.0, 0.0, 90.0, 0.0, &a));
        EXPECT_STREQ(text, c.distance) << c.radius;
    }
}

// A marker on a point without data reads "no data" and has no height difference or gradient.
TEST_F(HudTest, MarkerOnNoDataReadsNoData) {
    viewer.hudMode = 1;
    viewer.noDataSet = true;
    // Clears the whole array so that only the two flags set in the loop can affect the readings.
    memset(noDataCells, 0, sizeof noDataCells);
    struct Case {
        const char* name;
        bool first, second;  // marker k lies on NoData
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"both real",
         false,
         false,
         {"-0.05 1.14 Height1: 100m", "-0.50 1.14 0.00  0.00", "-0.05 1.06 Height2: 1100m",
          "0.40 1.14 Height Diff: 1000m", "-0.50 1.06 0.26  0.00", "0.40 1.06 Distance: 15.2km",
          "0.40 0.98 Gradient: 3.763Deg"}},
        {"second on NoData",
         false,
         true,
         {"-0.05 1.14 Height1: 100m", "-0.50 1.14 0.00  0.00", "-0.05 1.06 Height2: no data",
          "-0.50 1.06 0.26  0.00", "0.40 1.06 Distance: 15.2km"}},
        {"first on NoData",
         true,
         false,
         {"-0.05 1.14 Height1: no data", "-0.50 1.14 0.00  0.00", "-0.05 1.06 Height2: 1100m",
          "-0.50 1.06 0.26  0.00", "0.40 1.06 Distance: 15.2km"}},
    };
    for (const Case& c : cases) {
        // Both flags are written for every case, so none carries over from the case before. A
        // flagged marker keeps its position and the distance, which need no height.
        noDataCells[cellIndex(702, 702)] = c.first;
        noDataCells[cellIndex(703, 702)] = c.second;
        HudLayout layout;
        layoutHud(&layout);
        std::vector<std::string> texts = shown(layout);
        texts.pop_back();  // the label
        EXPECT_EQ(texts, c.texts) << c.name;
    }
    // The flags mean nothing without a declaration.
    viewer.noDataSet = false;
    HudLayout layout;
    layoutHud(&layout);
    EXPECT_EQ(shown(layout)[2], "-0.05 1.06 Height2: 1100m");

    // At the view centre "Alt:" says so too; the drawn height still moves the bar's pointer.
    viewer.noDataSet = true;
    viewer.hudMode = 2;
    noDataCells[cellIndex(481, 347)] = 1;
    layoutHud(&layout);
    const std::vector<std::string> texts = shown(layout);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0.90 0.98 Alt: no data"), texts.end());
    EXPECT_TRUE(layout.pointer);
    // The pointer still follows the drawn 1000 m: 64 + (1000 - 500) / 600 * 64 = 117.3 on the bar,
    // although the text has no height to give.
    EXPECT_FLOAT_EQ(layout.pointerY, (colourBarPosition(1000.0f) - 145.0f) / 128.0f);
}

TEST_F(HudTest, CentrePointAndBarPointer) {
    viewer.gridCols = 8;
    viewer.gridRows = 4;
    // Gives each cell a height that tells its column and row: less the 8000 offset, 310 means
    // column 3, row 1.
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 4; r++)
            cells[cellIndex(c, r)].height = static_cast<int16_t>(8000 + 100 * c + 10 * r);
    struct Case {
        float lng, lat, height;
    };
    // For 140, -40 the column is 140 / 360 * 8 = 3.1 and the row 50 / 180 * 4 = 1.1, both cut to
    // whole numbers, giving 310. At 360 the column would be 8 and at latitude 90 the row would be
    // 4, and each goes back to 0 instead of reading outside the grid.
    const Case cases[] = {
        {0.0f, -90.0f, 0.0f},     {359.0f, 89.0f, 730.0f},
        {360.0f, 90.0f, 0.0f},  // one past the grid in both directions
        {360.0f, 0.0f, 20.0f},    {100.0f, 90.0f, 200.0f},
        {140.0f, -40.0f, 310.0f},
    };
    for (const Case& c : cases) {
        viewer.viewLng = c.lng;
        viewer.viewLat = c.lat;
        EXPECT_EQ(centreHeight(), c.height) << c.lng << "," << c.lat;
    }

    struct Bar {
        float height, position;
    };
    // The low, middle and high thresholds of -100, 500 and 1100 map to 0, 64 and 128, and heights
    // beyond the ends stay at the ends. For example, 200 is half way from low to middle, so it
    // maps to 32.
    const Bar bars[] = {{1100.1f, 128.0f}, {1100.0f, 128.0f}, {-100.5f, 0.0f}, {-100.0f, 0.0f},
                        {500.0f, 64.0f},   {200.0f, 32.0f},   {800.0f, 96.0f}};
    for (const Bar& b : bars)
        EXPECT_FLOAT_EQ(colourBarPosition(b.height), b.position) << b.height;

    viewer.viewLng = 140.0f;
    viewer.viewLat = -40.0f;
    // The view faces column 3, row 1, stored as 8310, and 8310 - 7810 = 500. That lands on 64, the
    // middle of the bar.
    viewer.heightMin = -7810.0f;  // centre height 500, the middle threshold
    HudLayout layout;
    layoutHud(&layout);
    EXPECT_TRUE(layout.pointer);
    EXPECT_FLOAT_EQ(layout.pointerY, (64.0f - 145.0f) / 128.0f);
}

TEST_F(HudTest, BarLabelsEverySixteenQuads) {
    HudLayout layout;
    layoutHud(&layout);
    ASSERT_TRUE(layout.colourBar);
    const char* values[BAR_LABELS] = {"-100m", "50m",  "200m", "350m", "500m",
                                      "650m",  "800m", "950m", "1100m"};
    // Labels run from the bottom up, 16 bar units apart. Each half of the bar covers 600 m in 64
    // units, so one step is 150 m. The extra 0.01 sets a label slightly below its mark.
    for (int i = 0; i < BAR_LABELS; i++) {
        EXPECT_STREQ(layout.barLabels[i].text, values[i]);
        EXPECT_FLOAT_EQ(layout.barLabels[i].x, -1.1f);
        EXPECT_FLOAT_EQ(layout.barLabels[i].y, (16.0f * i - 145.0f) / 128.0f - 0.01f) << i;
    }
}

// Past the bound a list keeps what it holds, in order, and counts what it could not take.
TEST(HudTextListTest, KeepsTheFirstTextsAndCountsTheRestAsDropped) {
    HudTextList list;
    clearTexts(&list);
    // Adds three texts more than fit. Each has its own number and position, so an overwritten or
    // reordered entry would show up in the checks below.
    for (int i = 0; i < HUD_TEXT_CAP + 3; i++)
        addText(&list, 0.01f * i, -0.01f * i, "text %d", i);
    EXPECT_EQ(list.textCount, HUD_TEXT_CAP);
    EXPECT_EQ(list.dropped, 3);
    for (int i = 0; i < HUD_TEXT_CAP; i++) {
        EXPECT_EQ(std::string(list.texts[i].text), "text " + std::to_string(i));
        EXPECT_EQ(list.texts[i].x, 0.01f * i);
    }
    // Clearing must reset the dropped count as well as the texts, or a reused list would go on
    // reporting old losses.
    clearTexts(&list);
    EXPECT_EQ(list.textCount, 0);
    EXPECT_EQ(list.dropped, 0);
}

// The busiest HUD there is: the full mode on a globe with both markers, contours, a texture-free
// scale and a file of several: every text fits.
TEST_F(HudTest, TheBusiestHudDropsNothing) {
    static const char* const files[] = {"/data/first.tif", "second.vrt"};
    viewer.hudMode = 2;
    viewer.contoursOn = true;
    viewer.files[0] = files[0];
    viewer.files[1] = files[1];
    viewer.fileCount = 2;
    viewer.levelCount = 2;
    HudLayout layout;
    layoutHud(&layout);
    EXPECT_EQ(layout.dropped, 0);
    // Modes, markers, position and the two file lines.
    EXPECT_EQ(layout.textCount, 6 + 7 + 3 + 2);
}

}  // namespace
