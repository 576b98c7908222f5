// The HUD's plot of the elevation profile, laid out without drawing: the polyline of height
// against distance in HUD units, broken where the profile has no data, its frame and the
// labels for the highest and lowest heights and the length. The HUD draws it.
#pragma once

#include "ui/hud.h"
#include "ui/profile.h"

// The plot's frame, bottom right, clear of the colour bar and the text column.
constexpr float PLOT_LEFT = 0.35f;
constexpr float PLOT_RIGHT = 1.15f;
constexpr float PLOT_BOTTOM = -1.0f;
constexpr float PLOT_TOP = -0.65f;

struct PlotPoint {
    float x;
    float y;
    bool startsRun;  // the pen lifts before this point: a gap lies behind it
};

struct ProfilePlot {
    PlotPoint points[MAX_PROFILE_SAMPLES];  // the samples with data, first marker first
    int pointCount;
    HudTextList labels;  // white texts at HUD_TEXT_SCALE
};

// Distance runs left to right over the frame, height bottom to top from the lowest to the
// highest; a profile of one height lies along the middle.
void layoutProfilePlot(const ElevationProfile& profile, ProfilePlot* plot);
