#include "ui/map_aids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/grid.h"
#include "data/scene.h"
#include "mesh/geo.h"
#include "ui/hud.h"
#include "ui/markers.h"
#include "ui/readout.h"

namespace {

// The arrow's head: this share of its length back from the tip, and half as wide either side.
constexpr float HEAD_SHARE = 0.35f;
// The "N" stands this far beyond the tip, in HUD units, its middle on the shaft's line.
constexpr float NORTH_LABEL_GAP = 0.03f;
// A character of the stroke font at BAR_LABEL_SCALE, to centre the label on the shaft.
constexpr float LABEL_CHAR_WIDTH = 104.76f * BAR_LABEL_SCALE;
constexpr float LABEL_HEIGHT = 100.0f * BAR_LABEL_SCALE;
constexpr float PANEL_MARGIN = 0.03f;
// The aids' texts end at least this far inside the window's right edge.
constexpr float TEXT_MARGIN = 0.02f;

void setText(HudText* text, float x, float y, const char* value) {
    text->x = x;
    text->y = y;
    snprintf(text->text, sizeof text->text, "%s", value);
}

void layoutScaleBar(const MapAids& aids, int width, MapAidsLayout* layout) {
    if (aids.scaleMetres <= 0.0 || width <= 0) return;
    layout->bar = true;
    layout->barLeft =
        SCALE_BAR_RIGHT - static_cast<float>(aids.scalePixels / width) * 2.0f * HUD_HALF_EXTENT;
    char length[32];
    formatGroundLength(aids.scaleMetres, length, sizeof length);
    char text[TEXT_CAP];
    snprintf(text, sizeof text, aids.atCentre ? "%s at centre" : "%s", length);
    // Over the bar's left end, or further left where the text would leave the window.
    const float textWidth = static_cast<float>(strlen(text)) * LABEL_CHAR_WIDTH;
    const float x = std::min(layout->barLeft, HUD_HALF_EXTENT - TEXT_MARGIN - textWidth);
    setText(&layout->barLabel, x, SCALE_BAR_Y + 0.03f, text);
}

void layoutNorthArrow(const MapAids& aids, int width, int height, MapAidsLayout* layout) {
    if (aids.pole != 0) {
        layout->northText = true;
        const char* text = aids.pole > 0 ? "North pole" : "South pole";
        const float textWidth = static_cast<float>(strlen(text)) * LABEL_CHAR_WIDTH;
        setText(&layout->northLabel, HUD_HALF_EXTENT - TEXT_MARGIN - textWidth, NORTH_ARROW_Y,
                text);
        return;
    }
    if (!aids.north || width <= 0 || height <= 0) return;
    // A pixel is 2 x HUD_HALF_EXTENT / width HUD units across and / height up.
    const float ux = static_cast<float>(aids.northX);
    const float uy = static_cast<float>(aids.northY) * width / height;
    const float half = NORTH_ARROW_LENGTH / 2.0f;
    layout->arrow = true;
    layout->tail[0] = NORTH_ARROW_X - ux * half;
    layout->tail[1] = NORTH_ARROW_Y - uy * half;
    layout->tip[0] = NORTH_ARROW_X + ux * half;
    layout->tip[1] = NORTH_ARROW_Y + uy * half;
    // Back along the shaft and out across it, the across direction kept square in pixels.
    const float back = NORTH_ARROW_LENGTH * HEAD_SHARE;
    const float acrossX = -static_cast<float>(aids.northY) * height / width;
    const float acrossY = static_cast<float>(aids.northX);
    for (int side = 0; side < 2; side++) {
        float* corner = side == 0 ? layout->headLeft : layout->headRight;
        const float sign = side == 0 ? 1.0f : -1.0f;
        corner[0] = layout->tip[0] - ux * back + sign * acrossX * back / 2.0f;
        corner[1] = layout->tip[1] - uy * back + sign * acrossY * back / 2.0f;
    }
    layout->northText = true;
    setText(&layout->northLabel, layout->tip[0] + ux * NORTH_LABEL_GAP - LABEL_CHAR_WIDTH / 2.0f,
            layout->tip[1] + uy * NORTH_LABEL_GAP - LABEL_HEIGHT / 2.0f, "N");
}

// Pixels either side of the centre measured across: a twentieth of the window each way.
constexpr int MEASURE_SHARE = 20;

// Where the ray meets the surface through the terrain point c: the sphere of c's distance
// from the body's centre, or on a patch the plane of c's height. False when it passes by.
bool surfaceThrough(const double c[3], const double o[3], const double d[3], double p[3]) {
    double t = 0.0;
    if (viewer.sphereFlag == 1) {
        double t0 = 0.0;
        double t1 = 0.0;
        const double radius = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (!raySphere(o, d, radius, &t0, &t1) || t1 <= 0.0) return false;
        t = t0 > 0.0 ? t0 : t1;
    } else {
        if (d[2] == 0.0) return false;
        t = (c[2] - o[2]) / d[2];
        if (t <= 0.0) return false;
    }
    for (int k = 0; k < 3; k++)
        p[k] = o[k] + t * d[k];
    return true;
}

// The drawn terrain the ray meets, found without walking the mesh, which is dear where rays
// graze it or run round a pole and would be paid in every frame of a turn: the ray meets the
// datum (the sphere of the body's radius, or the patch's plane), and the drawn point of the
// grid there gives the height of the surface the ray then meets. Its grid position, and the
// point; false off the grid.
bool drawnSurfaceAt(const double o[3], const double d[3], double* col, double* row,
                    double point[3]) {
    const double datum[3] = {0.0, 0.0, viewer.sphereFlag == 1 ? BODY_RADIUS : 0.0};
    double onDatum[3];
    if (!surfaceThrough(datum, o, d, onDatum)) return false;
    groundGridPosition(onDatum, col, row);
    const int c = static_cast<int>(std::lround(*col));
    const int r = static_cast<int>(std::lround(*row));
    const bool wraps = viewer.wholeGlobe;
    if (r < 0 || r >= viewer.gridRows || c < 0 || c > viewer.gridCols ||
        (c == viewer.gridCols && !wraps)) {
        return false;
    }
    const Position& drawn = positions[cellIndex(c % viewer.gridCols, r)];
    const double through[3] = {drawn.x, drawn.y, drawn.z};
    if (!surfaceThrough(through, o, d, point)) return false;
    groundGridPosition(point, col, row);
    return true;
}

}  // namespace

double roundScaleLength(double metresPerPixel, double pixels) {
    const double wanted = metresPerPixel * pixels;
    if (!(wanted > 0.0) || !std::isfinite(wanted)) return 0.0;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double best = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        const double length = factor * power;
        if (std::fabs(std::log(length / wanted)) < std::fabs(std::log(best / wanted))) {
            best = length;
        }
    }
    return best;
}

void formatGroundLength(double metres, char* text, int cap) {
    if (metres >= 1000.0) {
        snprintf(text, cap, "%.0fkm", metres / 1000.0);
    } else if (metres >= 1.0) {
        snprintf(text, cap, "%.0fm", metres);
    } else {
        // Round lengths below a metre need as many decimals as their power of ten.
        const int decimals =
            std::clamp(static_cast<int>(std::ceil(-std::log10(metres) - 1e-9)), 1, 9);
        snprintf(text, cap, "%.*fm", decimals, metres);
    }
}

double centreMetresPerPixel(const ReadoutView& view) {
    ReadoutView at = view;
    at.x = view.width / 2;
    at.y = view.height / 2;
    double o[3];
    double d[3];
    pixelRay(at, o, d);
    double col = 0.0;
    double row = 0.0;
    double centre[3];
    if (!drawnSurfaceAt(o, d, &col, &row, centre)) return 0.0;
    double lng[3] = {0.0, gridLongitude(col), 0.0};
    double lat[3] = {0.0, gridLatitude(row), 0.0};
    bool hit[3] = {false, true, false};
    const int reach = std::max(view.width / MEASURE_SHARE, 1);
    for (int i = 0; i < 3; i += 2) {
        at.x = view.width / 2 + (i - 1) * reach;
        pixelRay(at, o, d);
        double p[3];
        if (!surfaceThrough(centre, o, d, p)) continue;
        groundGridPosition(p, &col, &row);
        lng[i] = gridLongitude(col);
        lat[i] = gridLatitude(row);
        hit[i] = true;
    }
    // Both sides, or else the centre and the side on the surface.
    const int a = hit[0] ? 0 : 1;
    const int b = hit[2] ? 2 : 1;
    if (a == b) return 0.0;
    double half = 0.0;
    const double km = markerDistance(lng[a], lat[a], lng[b], lat[b], &half);
    return km * 1000.0 / ((b - a) * reach);
}

bool rimInView(const ReadoutView& view) {
    if (viewer.sphereFlag != 1) return false;
    const int corners[4][2] = {
        {0, 0}, {view.width - 1, 0}, {0, view.height - 1}, {view.width - 1, view.height - 1}};
    for (const auto& corner : corners) {
        ReadoutView at = view;
        at.x = corner[0];
        at.y = corner[1];
        double o[3];
        double d[3];
        pixelRay(at, o, d);
        double t0 = 0.0;
        double t1 = 0.0;
        if (!raySphere(o, d, BODY_RADIUS, &t0, &t1) || t1 <= 0.0) return true;
    }
    return false;
}

bool northAtCentre(const ReadoutView& view, bool sphere, double* dx, double* dy, int* pole) {
    *pole = 0;
    const float* m = view.bodyMatrix;
    if (sphere) {
        // The sphere's axis runs along the body's y, north up: the pole on the eye's side.
        const int facing = m[6] >= 0.0f ? 1 : -1;
        const double point[3] = {0.0, facing * static_cast<double>(BODY_RADIUS), 0.0};
        double x = 0.0;
        double y = 0.0;
        if (projectToWindow(view, point, &x, &y) &&
            std::hypot(x - view.width / 2.0, y - view.height / 2.0) <= POLE_PIXELS) {
            *pole = facing;
            return false;
        }
    }
    // At the centre, on the line of sight, a direction is drawn as its eye x and y, and north
    // there is the body's y turned into the eye's frame: on a patch everywhere, on a sphere
    // once the part along the line of sight is taken away.
    const double length = std::hypot(m[4], m[5]);
    if (length < 1e-6) return false;
    *dx = m[4] / length;
    *dy = m[5] / length;
    return true;
}

void takeMapAids(const ReadoutView& view, MapAids* aids) {
    *aids = MapAids{};
    const double metresPerPixel = centreMetresPerPixel(view);
    const double pixels = view.width * SCALE_BAR_SHARE;
    aids->scaleMetres = roundScaleLength(metresPerPixel, pixels);
    if (aids->scaleMetres > 0.0) {
        aids->scalePixels = aids->scaleMetres / metresPerPixel;
        aids->atCentre = rimInView(view);
    }
    aids->north =
        northAtCentre(view, viewer.sphereFlag == 1, &aids->northX, &aids->northY, &aids->pole);
}

bool refreshMapAids() {
    const ReadoutView view = currentView(viewer.trackballWidth / 2, viewer.trackballHeight / 2);
    if (viewer.mapAidsTaken && sameView(view, viewer.mapAidsView)) return false;
    if (view.width <= 0 || view.height <= 0) return false;
    takeMapAids(view, &viewer.mapAids);
    viewer.mapAidsView = view;
    viewer.mapAidsTaken = true;
    return true;
}

void layoutMapAids(const MapAids& aids, int width, int height, MapAidsLayout* layout) {
    *layout = MapAidsLayout{};
    layoutScaleBar(aids, width, layout);
    layoutNorthArrow(aids, width, height, layout);
    if (!layout->bar && !layout->northText) return;
    float left = HUD_HALF_EXTENT;
    float bottom = HUD_HALF_EXTENT;
    float top = -HUD_HALF_EXTENT;
    if (layout->bar) {
        left = std::min(layout->barLeft, layout->barLabel.x);
        bottom = SCALE_BAR_Y;
        top = layout->barLabel.y + LABEL_HEIGHT;
    }
    if (layout->northText) {
        left = std::min(left, layout->northLabel.x);
        bottom = std::min(bottom, NORTH_ARROW_Y - NORTH_ARROW_LENGTH);
        top = NORTH_ARROW_Y + NORTH_ARROW_LENGTH;
    }
    layout->panel = true;
    layout->panelBox[0] = left - PANEL_MARGIN;
    layout->panelBox[1] = bottom - PANEL_MARGIN;
    layout->panelBox[2] = HUD_HALF_EXTENT;
    layout->panelBox[3] = top + PANEL_MARGIN;
}
