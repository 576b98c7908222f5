#include "ui/terrain_tools.h"

#include <GL/freeglut.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/png.h"
#include "data/profile_csv.h"
#include "mesh/geo.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "ui/help.h"
#include "ui/plot_picture.h"
#include "ui/readout.h"

ElevationProfile shownProfile;
ProfilePlot shownPlot;

namespace {

constexpr float EXAGGERATION_TEXT_X = -1.2f;
constexpr int POINTER_DECIMALS = 4;
constexpr float EXAGGERATION_TEXT_Y = 0.52f;
// Profile numbers run on past four digits, as the screenshots' do, up to this one.
constexpr int LAST_PROFILE_NUMBER = 99999;
// The backdrop of the key overlay reaches this far past its texts.
constexpr float HELP_MARGIN = 0.05f;
constexpr float HELP_TEXT_HEIGHT = 120.0f * HELP_TEXT_SCALE;

// The header takes no more room than a row.
char csvText[(MAX_PROFILE_SAMPLES + 1) * PROFILE_CSV_ROW_CAP];
uint8_t plotPixels[PROFILE_PNG_WIDTH * PROFILE_PNG_HEIGHT * 3];

// The entries over a dark panel, so that they read over any terrain.
void drawHelp() {
    HudTextList layout;
    layoutHelp(&layout);
    float top = layout.texts[0].y;
    float bottom = top;
    for (int i = 0; i < layout.textCount; i++) {
        if (layout.texts[i].y > top) top = layout.texts[i].y;
        if (layout.texts[i].y < bottom) bottom = layout.texts[i].y;
    }
    glColor3f(0.08f, 0.08f, 0.12f);
    glBegin(GL_QUADS);
    glVertex2f(-1.2f, bottom - HELP_MARGIN);
    glVertex2f(1.2f, bottom - HELP_MARGIN);
    glVertex2f(1.2f, top + HELP_TEXT_HEIGHT + HELP_MARGIN);
    glVertex2f(-1.2f, top + HELP_TEXT_HEIGHT + HELP_MARGIN);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < layout.textCount; i++) {
        const HudText& text = layout.texts[i];
        drawStrokeText(text.x, text.y, text.text, HELP_TEXT_SCALE);
    }
}

// The first UlvaroProfileNNNN past the last one written for which neither the .csv nor the
// .png names anything in folder; path ends in ".csv".
bool nextProfilePath(const char* folder, char* path, int* number) {
    static const char* const extensions[] = {".csv", ".png"};
    if (!nextFreeNumber(folder, "UlvaroProfile", extensions, 2, viewer.profileNumber,
                        LAST_PROFILE_NUMBER, path, PATH_CAP, number)) {
        return false;
    }
    strcat(path, extensions[0]);
    return true;
}

// The plot's picture beside the CSV at csvPath: the same name ending in ".png".
void saveProfilePicture(const char* csvPath) {
    char path[PATH_CAP];
    snprintf(path, sizeof path, "%s", csvPath);
    strcpy(path + strlen(path) - strlen(".csv"), ".png");
    if (!drawPlotPicture(shownPlot, viewer.backgroundColour, plotPixels, PROFILE_PNG_WIDTH,
                         PROFILE_PNG_HEIGHT)) {
        fprintf(stderr, "\n<ERROR> Cannot draw the profile's picture %s\n", path);
        return;
    }
    // A link planted at the name is replaced, as for the CSV.
    if (!writePng(path, plotPixels, PROFILE_PNG_WIDTH, PROFILE_PNG_HEIGHT)) {
        fprintf(stderr, "\n<ERROR> Cannot write profile picture %s - %s\n", path, strerror(errno));
        return;
    }
    printf("Profile picture written to %s\n", path);
    fflush(stdout);
}

// The corner of the plot that leaves the markers in sight where they are drawn now.
int plotCorner() {
    const ReadoutView view = currentView(viewer.mouseX, viewer.mouseY);
    double markers[2][2];
    int count = 0;
    for (int k = 0; k < viewer.markerCount && k < 2; k++) {
        const Position& p = positions[cellIndex(viewer.markerCol[k], viewer.markerRow[k])];
        const double point[3] = {p.x, p.y, p.z};
        double x = 0.0;
        double y = 0.0;
        if (!projectToWindow(view, point, &x, &y)) continue;
        windowToHud(x, y, view.width, view.height, &markers[count][0], &markers[count][1]);
        count++;
    }
    return choosePlotCorner(markers, count);
}

}  // namespace

bool refreshPointerReading() {
    if (!viewer.pointerInWindow) {
        viewer.readoutTaken = false;
        return false;
    }
    const ReadoutView view = currentView(viewer.mouseX, viewer.mouseY);
    if (viewer.readoutTaken && sameView(view, viewer.readoutView)) return false;
    readPointer(view.x, view.y, &viewer.pointerReading);
    viewer.readoutView = view;
    viewer.readoutTaken = true;
    return true;
}

bool refreshProfile() {
    if (viewer.markerCount < 2) return false;
    if (viewer.profileBuilt && viewer.profileCol[0] == viewer.markerCol[0] &&
        viewer.profileRow[0] == viewer.markerRow[0] &&
        viewer.profileCol[1] == viewer.markerCol[1] &&
        viewer.profileRow[1] == viewer.markerRow[1]) {
        return false;
    }
    buildProfile(&shownProfile);
    layoutProfilePlot(shownProfile, &shownPlot);
    for (int k = 0; k < 2; k++) {
        viewer.profileCol[k] = viewer.markerCol[k];
        viewer.profileRow[k] = viewer.markerRow[k];
    }
    viewer.profileBuilt = true;
    return true;
}

void layoutTerrainTexts(HudTextList* texts) {
    clearTexts(texts);
    if (viewer.hudMode <= 0) return;
    const PointerReading& reading = viewer.pointerReading;
    if (viewer.pointerInWindow && viewer.readoutTaken && reading.onBody) {
        // The hit between points, so a few decimals more than a cell needs.
        const int decimals = std::max(POINTER_DECIMALS, coordinateDecimals());
        if (reading.noData) {
            addText(texts, POINTER_TEXT_X, POINTER_TEXT_Y, "Pointer: %.*f  %.*f  no data", decimals,
                    reading.longitude, decimals, reading.latitude);
        } else {
            addText(texts, POINTER_TEXT_X, POINTER_TEXT_Y, "Pointer: %.*f  %.*f  %dm", decimals,
                    reading.longitude, decimals, reading.latitude, reading.height);
        }
    }
    if (viewer.hudMode == 2) {
        addText(texts, EXAGGERATION_TEXT_X, EXAGGERATION_TEXT_Y, "Exaggeration: x%d",
                viewer.exaggeration);
    }
}

void drawTerrainOverlay() {
    const bool hud = viewer.hudMode > 0;
    if (hud) refreshPointerReading();
    const bool plot = hud && viewer.markerCount == 2;
    if (plot) refreshProfile();
    HudTextList texts;
    layoutTerrainTexts(&texts);
    if (texts.textCount == 0 && !plot && !viewer.helpShown) return;

    const bool lit = beginFlatDrawing();
    loadHudProjection();
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < texts.textCount; i++)
        drawStrokeText(texts.texts[i].x, texts.texts[i].y, texts.texts[i].text, HUD_TEXT_SCALE);
    if (plot) {
        glPushMatrix();
        const int corner = plotCorner();
        glTranslatef(PLOT_CORNERS[corner][0], PLOT_CORNERS[corner][1], 0.0f);
        drawPlotPanel(shownPlot);
        glPopMatrix();
    }
    if (viewer.helpShown) drawHelp();
    glPopMatrix();
    endFlatDrawing(lit);
}

void saveProfile() {
    if (viewer.markerCount < 2) {
        printf("Profile needs two distance markers\n");
        fflush(stdout);
        return;
    }
    refreshProfile();
    const int length =
        formatProfileCsv(shownProfile.samples, shownProfile.count, csvText, sizeof csvText);
    if (length < 0) {
        fprintf(stderr, "\n<ERROR> Profile of %d samples does not fit in %d bytes\n",
                shownProfile.count, static_cast<int>(sizeof csvText));
        return;
    }
    // The screenshots' fallback: the executable's folder when the screenshots folder fails.
    char path[PATH_CAP] = "";
    char failed[PATH_CAP] = "";
    int error = 0;
    // In file mode the screenshots folder is made by the first file written into it.
    if (viewer.makeShotFolder) mkdir(viewer.screenshotDir, 0755);
    const char* const folders[] = {viewer.screenshotDir, viewer.exeDir};
    for (const char* folder : folders) {
        // A link planted at the name is replaced by the new file, never written through.
        int number = 0;
        if (nextProfilePath(folder, path, &number) &&
            replaceFile(path, csvText, static_cast<size_t>(length))) {
            viewer.profileNumber = number;
            printf("Profile written to %s\n", path);
            fflush(stdout);
            saveProfilePicture(path);
            return;
        }
        if (error == 0) {
            error = errno;
            snprintf(failed, sizeof failed, "%s", path);
        }
    }
    fprintf(stderr, "\n<ERROR> Cannot write profile %s - %s\n", failed, strerror(error));
}
