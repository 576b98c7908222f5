// The heads-up display drawn over the terrain: rates, modes, marker readouts, the view
// position, the label and the colour bar. Writes the rate fields and trianglesDrawn; reads
// the modes, the markers, the view angles, the area and the colour ramp.
#pragma once

#include <cstddef>

#include "base/viewer_state.h"
#include "render/frame.h"

constexpr float HUD_TEXT_SCALE = 0.00038f;
constexpr float BAR_LABEL_SCALE = 0.00032f;
constexpr int BAR_LABELS = 9;

// One text of the overlay, at (x, y) in HUD units.
struct HudText {
    float x;
    float y;
    char text[TEXT_CAP];
};

// The most texts one list holds: above what any layout writes (the key overlay's title and
// entries are the most), so that a layout that grows past it shows in its tests.
constexpr int HUD_TEXT_CAP = 32;

// Texts of the HUD in drawing order, the one list every layout of HUD texts fills through
// addText. A text past the bound is not stored but counted in dropped: the texts before it are
// drawn as they are.
struct HudTextList {
    HudText texts[HUD_TEXT_CAP];
    int textCount;
    int dropped;
};

// An empty list.
void clearTexts(HudTextList* list);

// Appends the printf-formatted text at (x, y), or, with the list full, counts it as dropped.
void addText(HudTextList* list, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Everything the overlay shows in one frame, worked out without drawing: the texts are white,
// at HUD_TEXT_SCALE.
struct HudLayout : HudTextList {
    bool cross;                     // centre cross (whole globe, full HUD)
    bool colourBar;                 // bar and its labels (not while the texture is shown)
    HudText barLabels[BAR_LABELS];  // at BAR_LABEL_SCALE, bottom first
    bool pointer;                   // bar pointer at the centre height (whole globe)
    float pointerY;                 // the pointer tip's y
    bool noDataSwatch;              // a swatch of the NoData colour over the bar (the grid
    HudText noDataLabel;            // has points without data), labelled at BAR_LABEL_SCALE
};

// The NoData swatch's square over the colour bar, in HUD units.
constexpr float SWATCH_LEFT = -1.19f;
constexpr float SWATCH_RIGHT = -1.13f;
constexpr float SWATCH_BOTTOM = -0.09f;
constexpr float SWATCH_TOP = -0.04f;

// Draws the whole overlay and leaves the HUD projection loaded.
void drawHud();

// Window pixel (x, y), rows counting down, in HUD units of a window of width x height.
void windowToHud(double x, double y, int width, int height, double* hudX, double* hudY);

// Stroke-font text at (x, y) in HUD units.
void drawStrokeText(float x, float y, const char* text, float scale);

// Counts one HUD frame at the clock value now (whole seconds) and, once more than four seconds
// have passed since the last update, refreshes the rate texts.
void updateRates(long now);

// A frame after a rest of a quiet viewer measures the rates again from now, so that the rest
// does not count as one slow frame; the texts keep the last rates until the next update.
void restartRates(long now);

// Texts, shapes and their places for the current state.
void layoutHud(HudLayout* layout);

// Height in metres, as drawn, of the grid point at the view centre.
float centreHeight();

// The same point's height as the height file holds it; false when it holds no data.
bool centreSourceHeight(int* height);

// Position 0..128 on the colour bar of a height in metres.
float colourBarPosition(float height);

// The ground size of one cell of the grid at its middle latitude, on the body's radius: "28 m",
// or "740 m x 1.2 km" (east-west by north-south) when the two differ by more than a tenth.
void cellSizeText(char* out, size_t cap);
