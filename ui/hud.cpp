#include "ui/hud.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/platform.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "mesh/geo.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/lighting.h"
#include "ui/map_aids.h"
#include "ui/markers.h"

namespace {

constexpr float COLUMN_X = -1.2f;
// Where a marker's position text starts with two decimals; with more it starts further left,
// so that it still ends clear of the height beside it.
constexpr float POSITION_X = -0.5f;
// A digit of the stroke font, in HUD units at the text scale.
constexpr float DIGIT_WIDTH = 104.76f * HUD_TEXT_SCALE;
// The see-through backing of the scale bar and the north arrow, the plot panel's colour.
constexpr float MAP_AIDS_PANEL_COLOUR[4] = {0.05f, 0.05f, 0.1f, 0.6f};

const char* resolutionText() {
    if (viewer.autoResolution) return "Res: Auto";
    if (viewer.builtStep == 1) return "Res: High";
    if (viewer.builtStep == 2) return "Res: Medium";
    return "Res: Low";
}

void layoutModes(HudLayout* layout) {
    addText(layout, COLUMN_X, 1.0f, "%s", viewer.fpsText);
    addText(layout, COLUMN_X, 0.92f, "%s", viewer.tpsText);
    if (viewer.wholeGlobe) addText(layout, COLUMN_X, 0.84f, "Cull: %d", viewer.cullBand + 1);
    addText(layout, COLUMN_X, 0.76f, "%s", resolutionText());
    addText(layout, COLUMN_X, 0.6f, "Lighting: x%.1f", viewer.normalFactor);
    if (viewer.contoursOn) {
        addText(layout, COLUMN_X, 0.68f, "Contour: %dm", viewer.contourInterval);
    } else {
        addText(layout, COLUMN_X, 0.68f, "Contour: Off");
    }
}

// "Height1: 100m", or "Height1: no data" on a point without data.
void addHeightText(HudLayout* layout, int k, float y) {
    if (markerHasData(k)) {
        addText(layout, -0.05f, y, "Height%d: %dm", k + 1, markerHeight(k));
    } else {
        addText(layout, -0.05f, y, "Height%d: no data", k + 1);
    }
}

// "lng  lat" of marker k at y, with enough decimals to tell the grid's cells apart.
void addPositionText(HudLayout* layout, int k, float y, int decimals) {
    double lng = 0.0;
    double lat = 0.0;
    markerPosition(k, &lng, &lat);
    const float x = POSITION_X - 2 * (decimals - 2) * DIGIT_WIDTH;
    addText(layout, x, y, "%.*f  %.*f", decimals, lng, decimals, lat);
}

void layoutMarkers(HudLayout* layout) {
    const int decimals = coordinateDecimals();
    addHeightText(layout, 0, 1.14f);
    addPositionText(layout, 0, 1.14f, decimals);
    if (viewer.markerCount < 2) return;

    double lng1 = 0.0;
    double lat1 = 0.0;
    double lng2 = 0.0;
    double lat2 = 0.0;
    markerPosition(0, &lng1, &lat1);
    markerPosition(1, &lng2, &lat2);
    const int diff = std::abs(markerHeight(1) - markerHeight(0));
    // Without two heights there is no difference and no slope, only the distance.
    const bool bothHeights = markerHasData(0) && markerHasData(1);
    double a = 0.0;
    const double distance = markerDistance(lng1, lat1, lng2, lat2, &a);
    addHeightText(layout, 1, 1.06f);
    if (bothHeights) addText(layout, 0.4f, 1.14f, "Height Diff: %dm", diff);
    addPositionText(layout, 1, 1.06f, decimals);
    addText(layout, 0.4f, 1.06f, "Distance: %.*fkm", distanceDecimals(distance), distance);
    if (bothHeights) {
        addText(layout, 0.4f, 0.98f, "Gradient: %.3fDeg", markerGradient(diff, distance, a));
    }
}

// The thresholds are any ints from the launch file, and a label worked out in float can land
// just past int's range; such a label shows the end of the range.
static int barLabelValue(double value) {
    return static_cast<int>(
        std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

void layoutColourBar(HudLayout* layout, float centre) {
    layout->colourBar = true;
    for (int i = 0; i < BAR_LABELS; i++) {
        HudText& label = layout->barLabels[i];
        label.x = -1.1f;
        int value = 0;
        if (i < 4) {
            value =
                barLabelValue(viewer.colourLow + (viewer.colourMid - viewer.colourLow) * 0.25f * i);
            label.y = (16.0f * i - 145.0f) / 128.0f - 0.01f;
        } else {
            const int j = i - 4;
            value = barLabelValue(viewer.colourMid +
                                  (viewer.colourHigh - viewer.colourMid) * 0.25f * j);
            label.y = (16.0f * j - 81.0f) / 128.0f - 0.01f;
        }
        snprintf(label.text, sizeof label.text, viewer.hudWithoutMapAids ? "%d" : "%dm", value);
    }
    if (viewer.noDataPoints > 0 && !viewer.hudWithoutMapAids) {
        layout->noDataSwatch = true;
        layout->noDataLabel.x = -1.1f;
        layout->noDataLabel.y = SWATCH_BOTTOM + 0.01f;
        snprintf(layout->noDataLabel.text, sizeof layout->noDataLabel.text, "no data");
    }
    if (viewer.wholeGlobe) {
        layout->pointer = true;
        layout->pointerY = (colourBarPosition(centre) - 145.0f) / 128.0f;
    }
}

// A length on the ground, in metres or kilometres to two or three figures.
void formatCellLength(double metres, char* out, size_t cap) {
    if (metres < 10.0) {
        snprintf(out, cap, "%.1f m", metres);
    } else if (metres < 1000.0) {
        snprintf(out, cap, "%.0f m", metres);
    } else if (metres < 10000.0) {
        snprintf(out, cap, "%.1f km", metres / 1000.0);
    } else {
        snprintf(out, cap, "%.0f km", metres / 1000.0);
    }
}

// In file mode: the file shown (with its place among several) in the label's place, where a
// landmark's name on a globe takes precedence, and the level of detail with its cell size.
void layoutFileTexts(HudLayout* layout) {
    if (viewer.wholeGlobe && viewer.placeLabel[0] != '\0') {
        addText(layout, COLUMN_X, 1.14f, "%s", viewer.placeLabel);
    } else {
        const char* path = viewer.files[viewer.fileIndex];
        const char* slash = strrchr(path, '/');
        const char* name = slash != nullptr ? slash + 1 : path;
        if (viewer.fileCount > 1) {
            addText(layout, COLUMN_X, 1.14f, "%s  %d of %d", name, viewer.fileIndex + 1,
                    viewer.fileCount);
        } else {
            addText(layout, COLUMN_X, 1.14f, "%s", name);
        }
    }
    char size[64];
    cellSizeText(size, sizeof size);
    addText(layout, COLUMN_X, 1.06f, "Detail %d: %s cells", viewer.levelCount, size);
}

void drawCross() {
    static const float corners[12][2] = {
        {-0.01f, 0.05f}, {0.01f, 0.05f},  {0.0f, 0.01f},    {-0.01f, -0.05f},
        {0.0f, -0.01f},  {0.01f, -0.05f}, {-0.04f, -0.01f}, {-0.04f, 0.01f},
        {-0.01f, 0.0f},  {0.04f, -0.01f}, {0.01f, 0.0f},    {0.04f, 0.01f},
    };
    glBegin(GL_TRIANGLES);
    for (const float* corner : corners)
        glVertex2f(corner[0], corner[1]);
    glEnd();
}

void drawColourBar(const HudLayout& layout) {
    glNormal3f(0.777f, 0.777f, 0.777f);
    for (int w = 128; w >= 0; w--) {
        const RampEntry& colour = colourRamp[w == 128 ? RAMP_SIZE - 1 : 48 * w];
        const float y0 = static_cast<float>(w - 145) / 128.0f;
        const float y1 = static_cast<float>(w - 144) / 128.0f;
        glBegin(GL_QUAD_STRIP);
        glColor3f(colour.r, colour.g, colour.b);
        glVertex2f(-1.19f, y0);
        glVertex2f(-1.19f, y1);
        glVertex2f(-1.13f, y0);
        glVertex2f(-1.13f, y1);
        glEnd();
    }
    // Far above 1: lit by the bar's short normal the labels still clamp to pure white.
    glColor3f(255.0f, 255.0f, 255.0f);
    for (const HudText& label : layout.barLabels)
        drawStrokeText(label.x, label.y, label.text, BAR_LABEL_SCALE);
    if (layout.noDataSwatch) {
        drawStrokeText(layout.noDataLabel.x, layout.noDataLabel.y, layout.noDataLabel.text,
                       BAR_LABEL_SCALE);
        // Drawn as the bar's own colours are, so that it reads beside them; clockwise, as the
        // HUD's faces face the eye.
        glColor3ub(NO_DATA_COLOUR.r, NO_DATA_COLOUR.g, NO_DATA_COLOUR.b);
        glBegin(GL_QUADS);
        glVertex2f(SWATCH_LEFT, SWATCH_BOTTOM);
        glVertex2f(SWATCH_LEFT, SWATCH_TOP);
        glVertex2f(SWATCH_RIGHT, SWATCH_TOP);
        glVertex2f(SWATCH_RIGHT, SWATCH_BOTTOM);
        glEnd();
    }
    if (!layout.pointer) return;
    const RampEntry& top = colourRamp[RAMP_SIZE - 1];
    const float p = layout.pointerY;
    glColor3f(top.r, top.g, top.b);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1.21f, p - 0.008f);
    glVertex2f(-1.21f, p + 0.02f);
    glVertex2f(-1.19f, p);
    glEnd();
}

// The scale bar with a tick at either end, and the north arrow, in white over the terrain.
void drawMapAids(const MapAidsLayout& aids) {
    if (!aids.panel) return;
    // Flat colours, and the strokes over the backing at its own depth.
    const bool lit = beginFlatDrawing();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(MAP_AIDS_PANEL_COLOUR);
    glBegin(GL_QUADS);
    glVertex2f(aids.panelBox[0], aids.panelBox[1]);
    glVertex2f(aids.panelBox[0], aids.panelBox[3]);
    glVertex2f(aids.panelBox[2], aids.panelBox[3]);
    glVertex2f(aids.panelBox[2], aids.panelBox[1]);
    glEnd();
    glDisable(GL_BLEND);
    glColor3f(1.0f, 1.0f, 1.0f);
    if (aids.bar) {
        glBegin(GL_LINE_STRIP);
        glVertex2f(aids.barLeft, SCALE_BAR_Y + SCALE_BAR_TICK);
        glVertex2f(aids.barLeft, SCALE_BAR_Y);
        glVertex2f(SCALE_BAR_RIGHT, SCALE_BAR_Y);
        glVertex2f(SCALE_BAR_RIGHT, SCALE_BAR_Y + SCALE_BAR_TICK);
        glEnd();
        drawStrokeText(aids.barLabel.x, aids.barLabel.y, aids.barLabel.text, BAR_LABEL_SCALE);
    }
    if (aids.arrow) {
        glBegin(GL_LINES);
        glVertex2fv(aids.tail);
        glVertex2fv(aids.tip);
        glEnd();
        glBegin(GL_TRIANGLES);
        glVertex2fv(aids.tip);
        glVertex2fv(aids.headRight);
        glVertex2fv(aids.headLeft);
        glEnd();
    }
    if (aids.northText) {
        drawStrokeText(aids.northLabel.x, aids.northLabel.y, aids.northLabel.text, BAR_LABEL_SCALE);
    }
    endFlatDrawing(lit);
}

}  // namespace

void clearTexts(HudTextList* list) {
    list->textCount = 0;
    list->dropped = 0;
}

void addText(HudTextList* list, float x, float y, const char* format, ...) {
    if (list->textCount >= HUD_TEXT_CAP) {
        list->dropped++;
        return;
    }
    HudText& text = list->texts[list->textCount++];
    text.x = x;
    text.y = y;
    va_list args;
    va_start(args, format);
    vsnprintf(text.text, sizeof text.text, format, args);
    va_end(args);
}

void updateRates(long now) {
    viewer.framesCounted += 1.0;
    const double dt = static_cast<double>(now) - viewer.lastUpdateSeconds;
    if (dt <= 4.0) return;
    const double fps = (viewer.framesCounted - viewer.framesAtUpdate) / dt;
    const double tps = static_cast<double>(viewer.trianglesDrawn) / dt * 0.000001;
    viewer.trianglesDrawn = 0;
    viewer.framesAtUpdate = viewer.framesCounted;
    viewer.lastUpdateSeconds = static_cast<double>(now);
    snprintf(viewer.fpsText, sizeof viewer.fpsText, "FPS: %.2f ", fps);
    snprintf(viewer.tpsText, sizeof viewer.tpsText, "TPS: %.2fM", tps);
}

void restartRates(long now) {
    viewer.framesAtUpdate = viewer.framesCounted;
    viewer.trianglesDrawn = 0;
    viewer.lastUpdateSeconds = static_cast<double>(now);
}

// The grid point facing the viewer. Without cell centres, the one the view angles truncate to,
// the first one where they land one past the grid; with them the nearest, the seam wrapping.
static void centrePoint(int* c, int* r) {
    const float col = viewer.viewLng * (1.0f / 360.0f) * viewer.gridCols;
    const float row = (viewer.viewLat + 90.0f) * (1.0f / 180.0f) * viewer.gridRows;
    if (!viewer.cellCentres) {
        // View longitude 360 or latitude 90 lands one past the grid and takes the first point,
        // and so does anything else outside it.
        *c = col >= 0.0f && col < viewer.gridCols ? static_cast<int>(col) : 0;
        *r = row >= 0.0f && row < viewer.gridRows ? static_cast<int>(row) : 0;
        return;
    }
    // Points stand half a cell in: the cell a view angle falls in is its nearest point's.
    const int nearestCol = col >= 0.0f && col <= viewer.gridCols ? static_cast<int>(col + 0.5f) : 0;
    *c = nearestCol >= viewer.gridCols ? 0 : nearestCol;
    *r = row >= 0.0f ? std::min(static_cast<int>(row), viewer.gridRows - 1) : 0;
}

float centreHeight() {
    int c = 0;
    int r = 0;
    centrePoint(&c, &r);
    return cells[cellIndex(c, r)].height + viewer.heightMin;
}

void cellSizeText(char* out, size_t cap) {
    double eastWest = 0.0;
    double northSouth = 0.0;
    datasetGroundKm(&eastWest, &northSouth);
    const double across = eastWest * 1000.0 / viewer.gridCols;
    const double down = northSouth * 1000.0 / viewer.gridRows;
    char first[32];
    char second[32];
    if (std::fabs(across - down) <= 0.1 * std::fmax(across, down)) {
        formatCellLength(std::sqrt(across * down), first, sizeof first);
        snprintf(out, cap, "%s", first);
        return;
    }
    formatCellLength(across, first, sizeof first);
    formatCellLength(down, second, sizeof second);
    snprintf(out, cap, "%s x %s", first, second);
}

bool centreSourceHeight(int* height) {
    int c = 0;
    int r = 0;
    centrePoint(&c, &r);
    const int index = cellIndex(c, r);
    *height = sourceHeights[index];
    return !viewer.noDataSet || noDataCells[index] == 0;
}

float colourBarPosition(float height) {
    if (height > viewer.colourHigh) return 128.0f;
    if (height < viewer.colourLow) return 0.0f;
    if (height < viewer.colourMid) {
        return (height - viewer.colourLow) / (viewer.colourMid - viewer.colourLow) * 64.0f;
    }
    if (height > viewer.colourMid) {
        return (height - viewer.colourMid) / (viewer.colourHigh - viewer.colourMid) * 64.0f + 64.0f;
    }
    return 64.0f;
}

void layoutHud(HudLayout* layout) {
    clearTexts(layout);
    layout->cross = false;
    layout->colourBar = false;
    layout->pointer = false;
    layout->pointerY = 0.0f;
    layout->noDataSwatch = false;
    const bool full = viewer.hudMode == 2;
    if (full) layoutModes(layout);
    if (viewer.markerCount >= 1) layoutMarkers(layout);

    const float centre = centreHeight();
    if (viewer.wholeGlobe && full) {
        // The point facing the viewer in the area's own longitudes, north positive, whatever
        // the body: on a globe from -180 to 180 the longitude is viewLng - 180. Where points
        // stand half a cell in, the row facing the viewer is half a row less.
        const bool earth = strcmp(viewer.bodyName, "Earth") == 0;
        const double first = viewer.cellCentres ? 0.5 : 0.0;
        const float lng =
            static_cast<float>(gridLongitude(viewer.viewLng / 360.0 * viewer.gridCols));
        const float lat = static_cast<float>(
            gridLatitude((viewer.viewLat + 90.0) / 180.0 * viewer.gridRows - first));
        const int decimals = coordinateDecimals();
        addText(layout, 0.9f, 1.14f, "Lng: %.*f", decimals, lng);
        addText(layout, 0.9f, 1.06f, "Lat: %.*f", decimals, lat);
        layout->cross = true;
        int altitude = 0;
        if (!earth && centreSourceHeight(&altitude)) {
            addText(layout, 0.9f, 0.98f, "Alt: %d", altitude);
        } else if (!earth) {
            addText(layout, 0.9f, 0.98f, "Alt: no data");
        }
    }
    if (viewer.fileCount > 0) {
        layoutFileTexts(layout);
    } else {
        addText(layout, COLUMN_X, 1.14f, "%s",
                viewer.wholeGlobe ? viewer.placeLabel : viewer.datasetName);
    }
    if (viewer.colourScale != 9) layoutColourBar(layout, centre);
}

void drawStrokeText(float x, float y, const char* text, float scale) {
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glScalef(scale, scale, scale);
    for (const char* c = text; *c != '\0'; c++)
        glutStrokeCharacter(GLUT_STROKE_ROMAN, static_cast<unsigned char>(*c));
    glPopMatrix();
}

void windowToHud(double x, double y, int width, int height, double* hudX, double* hudY) {
    *hudX = (2.0 * x / width - 1.0) * HUD_HALF_EXTENT;
    *hudY = (1.0 - 2.0 * y / height) * HUD_HALF_EXTENT;
}

void drawHud() {
    loadHudProjection();
    glPushMatrix();
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    glNormal3f(1.0f, 1.0f, 1.0f);

    loadLightPosition();

    updateRates(wholeSeconds());
    HudLayout layout;
    layoutHud(&layout);
    for (int i = 0; i < layout.textCount; i++) {
        const HudText& text = layout.texts[i];
        drawStrokeText(text.x, text.y, text.text, HUD_TEXT_SCALE);
    }
    if (layout.cross) drawCross();
    if (layout.colourBar) drawColourBar(layout);
    if (viewer.hudWithoutMapAids) {
        glPopMatrix();
        return;
    }
    refreshMapAids();
    MapAidsLayout aids;
    layoutMapAids(viewer.mapAids, viewer.trackballWidth, viewer.trackballHeight, &aids);
    drawMapAids(aids);
    glPopMatrix();
}
