// The levels of closer looks, the view a sphere keeps from level to level, and a dataset loaded
// in place of another left as a fresh load of it leaves everything.
#include "app/detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/load.h"
#include "app/startup.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/launch.h"
#include "mesh/geo.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "ui/terrain_tools.h"

namespace {

// Starts each test from a reset viewer that holds one level, the whole of Mars. That level is the
// bottom of the stack, which the tests push closer looks onto and pop back to.
class DetailTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        viewer.bodyName = "Mars";
        viewer.levelCount = 1;
        viewer.levels[0].whole = true;
    }

    // A view: the body turned by angle about an axis, at a zoom.
    void setView(float angle, float zoom) {
        rotationMatrix(angle, 0.3f, 1.0f, 0.2f, viewer.objectTrackball.matrix);
        viewer.zoom = zoom;
    }

    // Compares the matrix byte for byte. That works because setView and this method call
    // rotationMatrix with the same axis and angle, so equal views have equal bits.
    bool viewIs(float angle, float zoom, const DetailLevel& level) {
        float expected[16];
        rotationMatrix(angle, 0.3f, 1.0f, 0.2f, expected);
        return memcmp(expected, level.bodyMatrix, sizeof expected) == 0 && level.zoom == zoom;
    }
};

// A push stores the current view in the level being left, then puts the new level on top. The view
// at 10 degrees therefore lands in level 0 and the one at 20 degrees in level 1. A pop uncovers
// the level with the view stored in it, and the view at 30 degrees, set on the deepest level, is
// in neither of them.
TEST_F(DetailTest, CloserCloserBackBackGivesTheFirstView) {
    DetailLevel first = {};
    first.window[0] = 1.0;
    DetailLevel second = {};
    second.window[0] = 2.0;

    setView(10.0f, -150.0f);
    ASSERT_TRUE(pushDetailLevel(first));
    setView(20.0f, -90.0f);
    ASSERT_TRUE(pushDetailLevel(second));
    ASSERT_EQ(viewer.levelCount, 3);
    EXPECT_DOUBLE_EQ(viewer.levels[2].window[0], 2.0);

    setView(30.0f, -60.0f);
    ASSERT_TRUE(popDetailLevel());
    EXPECT_EQ(viewer.levelCount, 2);
    EXPECT_DOUBLE_EQ(viewer.levels[1].window[0], 1.0);
    EXPECT_TRUE(viewIs(20.0f, -90.0f, viewer.levels[1])) << "the view the second was asked from";
    ASSERT_TRUE(popDetailLevel());
    EXPECT_EQ(viewer.levelCount, 1);
    EXPECT_TRUE(viewer.levels[0].whole);
    EXPECT_TRUE(viewIs(10.0f, -150.0f, viewer.levels[0])) << "the first view";
    EXPECT_FALSE(popDetailLevel()) << "the first level is the last";
    EXPECT_EQ(viewer.levelCount, 1);

    // The stack holds so many levels and no more.
    for (int k = 1; k < MAX_DETAIL_LEVELS; k++)
        ASSERT_TRUE(pushDetailLevel(first)) << k;
    // The stack was back at one level, so MAX_DETAIL_LEVELS - 1 pushes filled it. A refused push
    // must leave the count as it was.
    EXPECT_FALSE(pushDetailLevel(first));
    EXPECT_EQ(viewer.levelCount, MAX_DETAIL_LEVELS);
}

TEST_F(DetailTest, AWidePartOfASphereStaysASphereAndAnyOtherPartBecomesAPatch) {
    struct Case {
        const char* what;
        int sphere;
        ViewRegion region;  // any, west, east, north, south
        int shape;
    };
    // The ground a region covers decides its shape, not its degrees alone. On a sphere, 15 by 15
    // degrees becomes a patch (0), while 25 degrees of height or 30 degrees of width at the
    // equator stays a sphere (1). The same 30 degrees around latitude 80 shrink by cos 80 to about
    // 5 degrees of ground, so that part is a patch again. What is a patch already stays one at any
    // size.
    const Case cases[] = {
        {"a patch stays a patch", 0, {true, -100, 0, 80, -80, false}, 0},
        {"a narrow part of a sphere", 1, {true, 10, 25, 20, 5, false}, 0},
        {"a tall part", 1, {true, 10, 15, 30, 5, false}, 1},
        {"a wide part at the equator", 1, {true, 10, 40, 5, -5, false}, 1},
        {"as many degrees near a pole are narrow", 1, {true, 10, 40, 82, 78, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer.sphereFlag = c.sphere;
        const DetailLevel level = closerLevel(c.region);
        EXPECT_FALSE(level.whole);
        EXPECT_EQ(level.shape, c.shape);
        EXPECT_DOUBLE_EQ(level.window[0], c.region.west);
        EXPECT_DOUBLE_EQ(level.window[1], c.region.east);
        EXPECT_DOUBLE_EQ(level.window[2], c.region.north);
        EXPECT_DOUBLE_EQ(level.window[3], c.region.south);
    }
}

// Where the vertex builder puts grid point (col, row) of a flat sphere of these exact bounds,
// in eye coordinates under the body rotation m; and the longitude of its first column.
double eyePoint(int cols, int rows, double west, double east, double north, double south, int col,
                int row, const float m[16], double out[3]) {
    // Overwrites the global grid, cells and positions, so only the last call's grid is in place
    // afterwards. The point is therefore copied to out before the next call builds another grid.
    viewer.gridCols = cols;
    viewer.gridRows = rows;
    viewer.sphereFlag = 1;
    setCellArea(west, east, north, south);
    viewer.wholeGlobe = east - west == 360.0 && north - south == 180.0;
    viewer.heightMax = 0.0f;
    // No vertical scale and zeroed cells give a smooth sphere, so a difference between two points
    // can come only from the grids and the rotation.
    viewer.verticalScale = 0.0f;
    memset(cells, 0, sizeof cells);
    testing::internal::CaptureStdout();
    buildVertexPositions(1.0f);
    testing::internal::GetCapturedStdout();
    const Position& p = positions[cellIndex(col, row)];
    // The matrix is stored by columns, hence the step of 4 between the factors of x, y and z.
    for (int i = 0; i < 3; i++)
        out[i] = m[i] * p.x + m[4 + i] * p.y + m[8 + i] * p.z;
    return gridLongitude(0.0);
}

TEST_F(DetailTest, APartOfASphereShowsItsGroundWhereTheWholeShowedIt) {
    float view[16];
    float kept[16];
    rotationMatrix(35.0f, 0.2f, 1.0f, -0.4f, view);
    // A whole globe of half-degree cells and a part of it of whole-degree cells; column c and
    // row r of the part stand where column 401 + 2c and row 60 + 2r of the whole do.
    double whole[3];
    double part[3];
    // The grids meet at their cell centres. Column 401 of the whole lies at -180 + 401.5 * 0.5 =
    // 20.75 degrees and column 0 of the part at 20.25 + 0.5 = 20.75. Row 60 lies at 90 - 60.5 *
    // 0.5 = 59.75 and row 0 of the part at 60.25 - 0.5 = 59.75.
    const double wholeFirst = eyePoint(720, 360, -180, 180, 90, -90, 0, 0, view, whole);
    const double partFirst = eyePoint(60, 90, 20.25, 80.25, 60.25, -29.75, 0, 0, view, part);
    // The first columns of the two grids stand at different longitudes, and the kept matrix has to
    // make up for that turn. The part is drawn with kept below, the whole with view.
    keepGroundInPlace(view, wholeFirst, partFirst, kept);
    for (const int col : {0, 17, 59}) {
        for (const int row : {0, 40, 89}) {
            eyePoint(720, 360, -180, 180, 90, -90, 401 + 2 * col, 60 + 2 * row, view, whole);
            eyePoint(60, 90, 20.25, 80.25, 60.25, -29.75, col, row, kept, part);
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(part[i], whole[i], 1e-3) << col << " " << row << " " << i;
        }
    }
}

// Two datasets in a scratch folder, named by their own launch files, as the cache holds them.
class ReloadTest : public ::testing::Test {
   protected:
    // The two datasets differ in all that a reload must replace: hill is a patch of 40 by 30 cells
    // over 2 by 2 degrees, globe a whole sphere of 72 by 36 cells of 5 degrees.
    void SetUp() override {
        char pattern[] = "/tmp/ulvaro-reload-XXXXXX";
        // mkdtemp writes the name it chose over the X characters, so the pattern has to be a
        // writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
        writeDataset("hill", 40, 30, 0, 2, 2, 0, 1500, 0);
        writeDataset("globe", 72, 36, -180, 180, 90, -90, 4000, 1);
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }

    // Writes the three files of a dataset: raw heights of two bytes each, the description and the
    // launch text. The heights rise along the diagonal from 0 to just below top: the last cell of
    // hill gets 1500 * (39 + 29) / 70 = 1457.
    void writeDataset(const char* name, int cols, int rows, int west, int east, int north,
                      int south, int top, int sphere) {
        std::vector<uint8_t> raw(static_cast<size_t>(cols) * rows * 2);
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++)
                putRawHeight(&raw[2 * (static_cast<size_t>(r) * cols + c)],
                             static_cast<int16_t>(top * (c + r) / (cols + rows)));
        const std::string base = dir + name;
        FILE* f = fopen((base + ".i16").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(raw.data(), 1, raw.size(), f);
        fclose(f);
        char text[512];
        DescriptionExtras extras = {};
        ASSERT_TRUE(
            formatDescription(text, sizeof text, sphere == 1, west, east, north, south, extras));
        f = fopen((base + ".ini").c_str(), "w");
        fputs(text, f);
        fclose(f);
        const LaunchValues launch = {name, "./", 0,    top / 2, top,  NO_SEA,
                                     3,    cols, rows, sphere,  "i16"};
        ASSERT_TRUE(formatLaunch(text, sizeof text, launch));
        f = fopen((base + ".tmp").c_str(), "w");
        fputs(text, f);
        fclose(f);
    }

    // The launch fields and paths of the dataset, as file mode sets them.
    void name(const char* dataset) {
        // The launch file is read first, as its text gives "./" for the folder. The scratch folder
        // is set after it, and the paths are built last, from the final name and folder.
        readLaunchFileIn(dir.c_str(), (std::string(dataset) + ".tmp").c_str());
        snprintf(viewer.datasetName, sizeof viewer.datasetName, "%s", dataset);
        snprintf(viewer.dataDir, sizeof viewer.dataDir, "%s", dir.c_str());
        buildDatasetPaths();
    }

    // Goes through a whole start: the reset wipes what an earlier dataset left in viewer, so the
    // later fields must be set after it. This is the state that a reload is measured against.
    void freshLoad(const char* dataset) {
        resetProgramState();
        snprintf(viewer.exeDir, sizeof viewer.exeDir, "%s", dir.c_str());
        name(dataset);
        viewer.bodyName = "Mars";
        initRotation();
        testing::internal::CaptureStdout();
        loadTerrain(viewer.heightPath, true);
        testing::internal::GetCapturedStdout();
    }

    // The grid's points of the store: what the load wrote.
    template <typename T>
    static std::vector<T> grid(const T* store) {
        // Copies column by column, relying on the rows of a column lying side by side in the
        // store. Places outside the current grid are left out, since a larger dataset loaded
        // earlier may have written there.
        std::vector<T> out;
        for (int c = 0; c < viewer.gridCols; c++)
            out.insert(out.end(), store + cellIndex(c, 0), store + cellIndex(c, viewer.gridRows));
        return out;
    }

    // Unlike freshLoad, this does not reset the program state, so whatever reloadTerrain fails to
    // put back shows up in the comparisons.
    void reload(const char* dataset) {
        name(dataset);
        testing::internal::CaptureStdout();
        reloadTerrain();
        testing::internal::GetCapturedStdout();
    }

    std::string dir;
};

TEST_F(ReloadTest, ADatasetLoadedInPlaceOfAnotherIsAsAFreshLoadLeavesIt) {
    freshLoad("hill");
    const std::vector<HeightCell> freshCells = grid(cells);
    const std::vector<Position> freshPositions = grid(positions);
    const std::vector<Colour> freshColours = grid(colours);
    // A copy, because the next load overwrites the one global viewer. The cells, positions and
    // colours were copied out above for the same reason.
    const ViewerState fresh = viewer;

    // The globe, worked with: markers, a profile, a reading, a jump, a turn, a zoom.
    freshLoad("globe");
    // From here on viewer is given values that belong to the globe alone, next to a few that
    // belong to the user, such as the window width and the shot number. The reload has to tell the
    // two kinds apart.
    viewer.markerCount = 2;
    viewer.markerCol[1] = 30;
    viewer.profileBuilt = true;
    viewer.readoutTaken = true;
    viewer.flyFrames = 1;
    snprintf(viewer.placeLabel, sizeof viewer.placeLabel, "Olympus Mons");
    // Makes the cull table look as if it was built for the current exaggeration. The reload must
    // set this back to 0, or the patch would be drawn with the globe's table.
    viewer.cullExaggeration = viewer.exaggeration;
    viewer.zoom = -96.0f;
    rotationMatrix(40.0f, 0.0f, 1.0f, 0.0f, viewer.objectTrackball.matrix);
    viewer.objectTrackball.spin = 3.0f;
    viewer.trackballWidth = 800;
    viewer.shotNumber = 4;
    reload("hill");

    EXPECT_EQ(viewer.gridCols, fresh.gridCols);
    EXPECT_EQ(viewer.gridRows, fresh.gridRows);
    EXPECT_EQ(viewer.sphereFlag, 0);
    EXPECT_FALSE(viewer.wholeGlobe);
    EXPECT_EQ(viewer.heightMin, fresh.heightMin);
    EXPECT_EQ(viewer.heightMax, fresh.heightMax);
    EXPECT_EQ(viewer.verticalScale, fresh.verticalScale);
    EXPECT_EQ(viewer.colourLow, fresh.colourLow);
    EXPECT_EQ(viewer.markerCount, 0);
    EXPECT_FALSE(viewer.profileBuilt);
    EXPECT_FALSE(viewer.readoutTaken);
    EXPECT_EQ(viewer.flyFrames, 0);
    EXPECT_STREQ(viewer.placeLabel, "");
    EXPECT_EQ(viewer.cullExaggeration, 0) << "no cull table for the patch";
    EXPECT_EQ(viewer.builtStep, fresh.builtStep);
    EXPECT_EQ(viewer.stripLength, fresh.stripLength);
    EXPECT_EQ(viewer.zoom, fresh.zoom);
    EXPECT_EQ(memcmp(viewer.objectTrackball.matrix, fresh.objectTrackball.matrix,
                     sizeof fresh.objectTrackball.matrix),
              0);
    EXPECT_EQ(viewer.objectTrackball.spin, 0.0f);
    // The window and what the user made stay.
    EXPECT_EQ(viewer.trackballWidth, 800);
    EXPECT_EQ(viewer.shotNumber, 4);
    const std::vector<HeightCell> reloadedCells = grid(cells);
    const std::vector<Position> reloadedPositions = grid(positions);
    const std::vector<Colour> reloadedColours = grid(colours);
    // Has to hold before the comparisons, as memcmp reads the fresh length from both sides.
    // Positions and colours are copied over the same columns and rows, so this check covers their
    // lengths too.
    ASSERT_EQ(reloadedCells.size(), freshCells.size());
    EXPECT_EQ(
        memcmp(reloadedCells.data(), freshCells.data(), freshCells.size() * sizeof(HeightCell)), 0);
    EXPECT_EQ(memcmp(reloadedPositions.data(), freshPositions.data(),
                     freshPositions.size() * sizeof(Position)),
              0);
    EXPECT_EQ(
        memcmp(reloadedColours.data(), freshColours.data(), freshColours.size() * sizeof(Colour)),
        0);
}

TEST_F(ReloadTest, TheUsersModesAndColourScaleStay) {
    freshLoad("globe");
    // Every value set here is a choice of the user, not a property of the globe, and must outlive
    // the change of dataset.
    viewer.colourScale = 5;
    viewer.contoursOn = true;
    viewer.contourInterval = 100;
    viewer.drawMode = 1;
    viewer.primitive = 3;
    viewer.lightingOn = false;
    viewer.hudMode = 1;
    viewer.normalFactor = 8.0f;
    viewer.autoResolution = false;
    viewer.resolution = 2;
    viewer.helpShown = true;
    reload("hill");
    EXPECT_EQ(viewer.colourScale, 5);
    EXPECT_TRUE(viewer.contoursOn);
    EXPECT_EQ(viewer.contourInterval, 100);
    EXPECT_EQ(viewer.drawMode, 1);
    EXPECT_EQ(viewer.primitive, 3u);
    EXPECT_FALSE(viewer.lightingOn);
    EXPECT_EQ(viewer.hudMode, 1);
    EXPECT_EQ(viewer.normalFactor, 8.0f);
    EXPECT_FALSE(viewer.autoResolution);
    // With automatic resolution off, the new dataset is built at the step the user chose, 2, and
    // not at one picked for its size.
    EXPECT_EQ(viewer.builtStep, 2);
    EXPECT_TRUE(viewer.helpShown);

    // The texture map belongs to its dataset: the next one shows its heights.
    viewer.colourScale = 9;
    reload("globe");
    // Scale 5 came through the earlier reload unchanged, but 9 needs the old dataset's texture, so
    // it falls back to 3.
    EXPECT_EQ(viewer.colourScale, 3);
}

}  // namespace
