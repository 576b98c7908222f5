// What a map shows to be read by someone else: a scale bar of a round ground length at the
// view centre's scale and an arrow to geographic north at the view centre. Worked out from the
// view and the drawn terrain, without drawing; reads the view, the grid and the body's radius.
#pragma once

#include "base/viewer_state.h"
#include "ui/hud.h"

// The bar is about this share of the window's width.
constexpr double SCALE_BAR_SHARE = 0.2;
// The pole within this many pixels of the window's centre: the centre is on it.
constexpr double POLE_PIXELS = 4.0;

// The round length, 1, 2 or 5 times a power of ten metres, nearest by ratio to
// metresPerPixel x pixels; 0 for a scale that is no positive finite number.
double roundScaleLength(double metresPerPixel, double pixels);

// A ground length in the HUD's units: "500m", "2km", "0.2m".
void formatGroundLength(double metres, char* text, int cap);

// Ground metres per window pixel across the centre of the view, along its middle row: the
// great circle between the terrain under pixels either side of the centre. 0 when the
// terrain is not there to measure.
double centreMetresPerPixel(const ReadoutView& view);

// A sphere whose rim the view shows: its scale runs from the centre's to nothing at the rim,
// so no one length holds across the view.
bool rimInView(const ReadoutView& view);

// Which way geographic north lies at the centre of the view: a unit direction in window
// pixels, x right and y up. True with the direction; false at a pole (pole 1 north, -1 south)
// or where north runs along the line of sight (pole 0).
bool northAtCentre(const ReadoutView& view, bool sphere, double* dx, double* dy, int* pole);

// Everything the HUD shows of the aids for a view.
void takeMapAids(const ReadoutView& view, MapAids* aids);

// Takes the aids again when the view has changed since they were last taken. True when it did.
bool refreshMapAids();

// Where the aids stand on the HUD, right of the view below the view position's texts: the
// bar's right end and the arrow's middle, in HUD units.
constexpr float SCALE_BAR_RIGHT = 1.15f;
constexpr float SCALE_BAR_Y = 0.64f;
constexpr float SCALE_BAR_TICK = 0.02f;  // the ticks at its ends reach this far up
constexpr float NORTH_ARROW_X = 1.08f;
constexpr float NORTH_ARROW_Y = 0.8f;
// The arrow's length in HUD units across a square window.
constexpr float NORTH_ARROW_LENGTH = 0.12f;

// The aids as the HUD draws them, in HUD units, the texts at BAR_LABEL_SCALE.
struct MapAidsLayout {
    bool bar;
    float barLeft;     // the bar runs from barLeft to SCALE_BAR_RIGHT at SCALE_BAR_Y
    HudText barLabel;  // "2km", or "2km at centre" where the length holds at the centre only
    bool arrow;
    float tail[2];  // the arrow's shaft from tail to tip, its head a triangle at the tip
    float tip[2];
    float headLeft[2];
    float headRight[2];
    bool northText;
    HudText northLabel;  // "N" beyond the tip, or "North pole" / "South pole" in its place
    bool panel;          // a dark backing behind them all, so that they read over any terrain:
    float panelBox[4];   // left, bottom, right, top
};

// The layout of the aids for a window of width x height pixels; HUD units stretch with the
// window's shape, so that a length and a direction in pixels are kept.
void layoutMapAids(const MapAids& aids, int width, int height, MapAidsLayout* layout);
