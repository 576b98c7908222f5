// The terrain tools on screen: the pointer readout and the elevation profile between the
// markers, each worked out again only when what it depends on has changed, drawn after the HUD
// with the exaggeration factor; the key overlay; the profile saved as CSV. Writes the readout
// and profile fields of `viewer` and the shown profile below; reads the pointer, the view, the
// markers and the grid.
#pragma once

#include "ui/hud.h"
#include "ui/profile.h"
#include "ui/profile_plot.h"

// Where the pointer readout stands: bottom left, right of the colour bar's labels and clear of
// the profile plot.
constexpr float POINTER_TEXT_X = -0.9f;
constexpr float POINTER_TEXT_Y = -1.2f;

// The profile between the markers named by profileCol and profileRow, and its plot.
extern ElevationProfile shownProfile;
extern ProfilePlot shownPlot;

// Takes a new pointer reading when the pointer, the window, the projection, the body rotation
// or the relief has changed since the last one; drops it while the pointer is outside the
// window. True when it cast a ray.
bool refreshPointerReading();

// Rebuilds the profile and its plot when two markers stand and the profile is not theirs.
// True when it rebuilt.
bool refreshProfile();

// The texts of the tools for the current HUD mode, white at HUD_TEXT_SCALE: the pointer
// readout (modes 1 and 2, while the pointer is over the body) and the exaggeration factor
// (mode 2).
void layoutTerrainTexts(HudTextList* texts);

// Draws after the HUD: the readouts and the profile plot while the HUD is on, the key overlay
// while it is shown. Draws nothing, and changes no GL state, when neither is there.
void drawTerrainOverlay();

// The P key: writes the profile as UlvaroProfileNNNN.csv (the first number free for both
// files) into the screenshots folder, or beside the executable when that fails, and the plot
// beside it as UlvaroProfileNNNN.png, and names the files on the console; with fewer than two
// markers it only says so.
void saveProfile();
