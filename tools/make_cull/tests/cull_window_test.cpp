// The cull table made by make_cull, drawn by the viewer's own loader and strip drawer in a real
// window: in random views of every band, bucket and step nothing the table and the view's own
// trim leave out can be seen, also at the lowest and the highest exaggeration, where the view
// alone trims the faces turned away; and at the default zoom the table leaves out a good share
// of the strips.
//
//   make_cull_window_tests --write-globe FOLDER                writes the test globe's files
//   make_cull_window_tests LAUNCH_FILE [VIEWS] [gtest flags]   tests the table made for that
//                                                             globe, VIEWS per band (70)
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/loader.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/trackball.h"
#include "tests/support/private_display.h"
#include "tools/make_cull/tests/test_globe.h"
#include "ui/exaggeration.h"

namespace {

// Smaller than the viewer's window, and wider than high, so the frustum is not square.
constexpr int WIDTH = 400;
constexpr int HEIGHT = 300;

std::string launchPath;
int viewsPerBand = 70;
uint8_t loadedTable[sizeof cullTable];

// The viewer's start-up and load sequence for the globe the launch file names, in a window of
// its own; the launch file's folder stands in for the executable's. Colours are a hash of the
// vertex number and lighting is off, so that any face drawn or left out differently shows in
// the picture, whatever the light.
void openGlobe() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    ASSERT_TRUE(startPrivateDisplay("640x480x24")) << "Xvfb did not start";
    // A missing settings file costs a key press, which end of file gives at once.
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    setStartValues();
    int argc = 1;
    char name[] = "make_cull_window_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    readLaunchFileAt(launchPath.c_str(), launchPath.c_str());
    useLaunchFolder(launchPath.c_str());
    buildPaths();
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(WIDTH, HEIGHT);
    glutCreateWindow("Ulvaro");
    initGlState();
    loadDataset(viewer.heightPath);
    ASSERT_TRUE(viewer.wholeGlobe);
    bindGridArrays();
    applyWindowSize(WIDTH, HEIGHT);
    glViewport(0, 0, WIDTH, HEIGHT);

    for (uint32_t i = 0; i < MAX_GRID * MAX_GRID; i++) {
        uint32_t h = i * 2654435761u;
        h ^= h >> 15;
        // Red stays below 240, so no face ever takes the magenta of the background.
        colours[i] = {static_cast<uint8_t>(h % 240), static_cast<uint8_t>(h >> 8),
                      static_cast<uint8_t>(h >> 16), 255};
    }
    glDisable(GL_LIGHTING);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    memcpy(loadedTable, cullTable, sizeof cullTable);
    long long cut = 0;
    for (size_t i = 0; i < sizeof cullTable; i++)
        cut += loadedTable[i];
    ASSERT_GT(cut, 0) << "the cull table was not loaded";
}

struct View {
    float matrix[16];
    float zoom;
    int step;
};

// Loads the view and lets the viewer's own code pick its slice from the model-view matrix, with
// the run bounds that the frame loop builds for it.
void chooseView(const View& view) {
    buildStripIndices(view.step);
    viewer.zoom = view.zoom;
    loadTerrainProjection();
    glLoadMatrixf(view.matrix);
    updateViewAngles();
    chooseCullSlice();
    buildCullBounds();
}

// What the walk just drawn left out of each strip, drawn on its own: the parts before, between
// and after the pieces it sent, or the whole strip when it sent none of it.
void drawLeftOut() {
    const int step = viewer.stripStep;
    const int length = viewer.stripLength;
    for (int c = 0; c < viewer.gridCols; c++) {
        const bool ordinary = c % step == 0 && c < viewer.gridCols - step - 1;
        if (!ordinary && c != viewer.gridCols - 1) continue;
        const uint32_t* list = stripIndices[c];
        // Each part takes the pair it shares with a piece sent, so no quad is missed.
        int from = 0;
        for (int i = 0; i < culledStripCount; i++) {
            const CulledStrip& piece = culledStrips[i];
            if (piece.row != c) continue;
            if (piece.offset > from)
                glDrawElements(GL_QUAD_STRIP, piece.offset - from + 2, GL_UNSIGNED_INT,
                               list + from);
            from = piece.offset + piece.count - 2;
        }
        if (from < length - 2)
            glDrawElements(GL_QUAD_STRIP, length - from, GL_UNSIGNED_INT, list + from);
    }
}

enum class Drawing { culled, culledAndLeftOut, whole };

void drawPicture(Drawing drawing, std::vector<uint8_t>* pixels) {
    viewer.drawWhole = drawing == Drawing::whole;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCulledStrips();
    viewer.drawWhole = false;
    if (drawing == Drawing::culledAndLeftOut) drawLeftOut();
    glFinish();
    pixels->resize(WIDTH * HEIGHT * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels->data());
}

// Pixels that differ between two pictures, and where the first few are.
int countDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                   std::string* where) {
    int differ = 0;
    for (int p = 0; p < WIDTH * HEIGHT; p++) {
        if (memcmp(&a[3 * p], &b[3 * p], 3) == 0) continue;
        if (differ++ < 5)
            *where += " (" + std::to_string(p % WIDTH) + "," + std::to_string(p / WIDTH) + ")";
    }
    return differ;
}

// A view turned by the trackball: set facing (lng, lat) as a landmark jump does, rolled about
// the view axis as a drag can, and now and then dragged on through many small turns.
View randomView(std::mt19937& random, float zoomLow, float zoomHigh) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    View view;
    // A third of the views sit within 0.3 degree of a bucket edge, where rounding decides.
    float lng = 360.0f * unit(random);
    float lat = -90.0f + 180.0f * unit(random);
    if (unit(random) < 0.34f) {
        lng = 18.0f * static_cast<int>(unit(random) * 21.0f) + 9.0f + 0.6f * (unit(random) - 0.5f);
        lat = 9.0f * static_cast<int>(unit(random) * 20.0f) - 85.5f + 0.6f * (unit(random) - 0.5f);
    }
    setView(lng, lat);
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    foldSpin(viewer.objectTrackball.matrix, 360.0f * unit(random), zAxis);
    if (unit(random) < 0.25f) {
        for (int i = 0; i < 40; i++) {
            const float axis[3] = {unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f};
            foldSpin(viewer.objectTrackball.matrix, 3.0f * unit(random), axis);
        }
    }
    memcpy(view.matrix, viewer.objectTrackball.matrix, sizeof view.matrix);
    view.zoom = zoomLow + (zoomHigh - zoomLow) * unit(random);
    view.step = 1 + static_cast<int>(unit(random) * 3.0f) % 3;
    return view;
}

class CullPictureTest : public ::testing::Test {
   protected:
    void SetUp() override { openGlobe(); }

    // Draws views of one band culled, culled and then what the walk left out, and whole. What
    // is left out must add nothing to the picture. The whole picture may differ
    // from the cut one in a rare pixel on the shared edge of two strips: the driver transforms
    // a vertex along a slightly different path when the batch of a strip drawn from a later
    // first entry holds a vertex that needs clipping, so the two strips' copies of their shared
    // edge can part by a rounding step and leave a pixel centre between them.
    void compareBand(int band, float zoomLow, float zoomHigh, int views) {
        std::mt19937 random(1000 + band);
        std::set<int> slices;
        long long cutEntries = 0;
        long long allEntries = 0;
        int edgePixels = 0;
        int edgeViews = 0;
        std::vector<uint8_t> cut;
        std::vector<uint8_t> withLeftOut;
        std::vector<uint8_t> whole;
        for (int v = 0; v < views; v++) {
            const View view = randomView(random, zoomLow, zoomHigh);
            chooseView(view);
            ASSERT_EQ(viewer.cullBand, band) << "zoom " << view.zoom;
            slices.insert(viewer.cullLngBucket * 100 + viewer.cullLatBucket);
            viewer.trianglesDrawn = 0;
            drawPicture(Drawing::culled, &cut);
            cutEntries += viewer.trianglesDrawn;
            drawPicture(Drawing::culledAndLeftOut, &withLeftOut);
            viewer.trianglesDrawn = 0;
            drawPicture(Drawing::whole, &whole);
            allEntries += viewer.trianglesDrawn;
            std::string where;
            EXPECT_EQ(countDiffering(cut, withLeftOut, &where), 0)
                << "view " << v << ": lng " << viewer.viewLng << " lat " << viewer.viewLat
                << " zoom " << view.zoom << " step " << view.step << " slice "
                << viewer.cullLngBucket << "," << viewer.cullLatBucket << "; pixels" << where;
            std::string edges;
            const int differ = countDiffering(cut, whole, &edges);
            edgePixels += differ;
            edgeViews += differ > 0;
            // A region gone missing would be many pixels, not a rounding step on an edge.
            EXPECT_LE(differ, 8) << "view " << v << " against the whole globe; pixels" << edges;
        }
        printf(
            "band %d, exaggeration %d: %d views over %zu of the 441 view buckets, all three "
            "steps; the walk sent %.1f%% of the strip entries; nothing it left out shows; "
            "against the whole globe %d pixels on strip edges differ, in %d views\n",
            band, viewer.exaggeration, views, slices.size(), 100.0 * cutEntries / allEntries,
            edgePixels, edgeViews);
    }

    // The relief `factor` times the heights, as the exaggeration keys build it; the table's
    // own once the test is done.
    static void setExaggeration(int factor) {
        viewer.exaggeration = factor;
        viewer.verticalScale = verticalScaleFor(viewer.heightMax);
        applyNormalFactor();
    }
};

// The zooms of each band of the table, from the farthest to the nearest.
struct ZoomBand {
    int band;
    float zoomLow;
    float zoomHigh;
};
const ZoomBand ZOOM_BANDS[] = {
    {0, -300.0f, -140.0f},
    {1, -139.9f, -110.0f},
    {2, -109.9f, -50.0f},
};

TEST_F(CullPictureTest, ViewAloneTrimsAtTheLowestAndHighestExaggeration) {
    const int tables = viewer.exaggeration;
    for (int factor : {EXAGGERATION_STEPS[0], EXAGGERATION_STEPS[EXAGGERATION_STEP_COUNT - 1]}) {
        setExaggeration(factor);
        for (const ZoomBand& b : ZOOM_BANDS)
            compareBand(b.band, b.zoomLow, b.zoomHigh, viewsPerBand / 3);
    }
    setExaggeration(tables);
}

// One case a band, each a test of its own so that the bands run side by side.
class CullBandTest : public CullPictureTest, public ::testing::WithParamInterface<ZoomBand> {};

TEST_P(CullBandTest, SamePictureWithTheTable) {
    compareBand(GetParam().band, GetParam().zoomLow, GetParam().zoomHigh, viewsPerBand);
}

INSTANTIATE_TEST_SUITE_P(Bands, CullBandTest, ::testing::ValuesIn(ZOOM_BANDS),
                         [](const ::testing::TestParamInfo<ZoomBand>& info) {
                             return "Band" + std::to_string(info.param.band);
                         });

TEST_F(CullPictureTest, ShareLeftOutAtTheDefaultZoomFromTheEquator) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    for (int step : {1, 3}) {
        long long cut = 0;
        long long all = 0;
        for (int bucket = 0; bucket < CULL_BUCKETS; bucket++) {
            for (int k = 0; k < 3; k++) {
                View view;
                setView(fmodf(18.0f * bucket + 18.0f * (unit(random) - 0.5f) + 360.0f, 360.0f),
                        9.0f * (unit(random) - 0.5f));
                foldSpin(viewer.objectTrackball.matrix, 360.0f * unit(random), zAxis);
                memcpy(view.matrix, viewer.objectTrackball.matrix, sizeof view.matrix);
                view.zoom = -200.0f;
                view.step = step;
                chooseView(view);
                ASSERT_EQ(viewer.cullBand, 0);
                ASSERT_EQ(viewer.cullLatBucket, 10);
                cullStrips();
                for (int i = 0; i < culledStripCount; i++)
                    cut += culledStrips[i].count;
                memset(cullTable, 0, sizeof cullTable);
                cullStrips();
                for (int i = 0; i < culledStripCount; i++)
                    all += culledStrips[i].count;
                memcpy(cullTable, loadedTable, sizeof cullTable);
            }
        }
        const double share = 1.0 - static_cast<double>(cut) / all;
        printf(
            "zoom -200, equatorial views, step %d: the table leaves out %.1f%% of the strip "
            "entries\n",
            step, 100.0 * share);
        EXPECT_GE(share, 0.35) << "step " << step;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write-globe") == 0) {
        const std::string folder = std::string(argv[2]) + "/";
        mkdir(argv[2], 0755);
        if (!writeTestGlobe(folder.c_str())) {
            fprintf(stderr, "cannot write the test globe into %s\n", folder.c_str());
            return 1;
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: make_cull_window_tests LAUNCH_FILE [VIEWS] [gtest flags]\n");
        return 2;
    }
    launchPath = argv[1];
    if (argc == 3) viewsPerBand = atoi(argv[2]);
    return RUN_ALL_TESTS();
}
