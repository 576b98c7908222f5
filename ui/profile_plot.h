// The plot of the elevation profile, laid out without drawing: height against distance in a
// frame with a distance axis in km and a height axis in m at round ticks, the highest and the
// lowest point marked, the stretches without data shaded. The layout is in the units of its
// own panel, so that the HUD draws it in whichever corner leaves the markers clear and the
// picture written beside the CSV is the same plot.
#pragma once

#include "ui/hud.h"
#include "ui/profile.h"

// The panel, in HUD units: its origin is its bottom-left corner.
constexpr float PLOT_PANEL_WIDTH = 1.1f;
constexpr float PLOT_PANEL_HEIGHT = 0.55f;
// The frame of the axes inside it, clear of the tick labels and the title row.
constexpr float PLOT_LEFT = 0.22f;
constexpr float PLOT_RIGHT = 0.96f;
constexpr float PLOT_BOTTOM = 0.15f;
constexpr float PLOT_TOP = 0.46f;
// Every text of the plot.
constexpr float PLOT_TEXT_SCALE = BAR_LABEL_SCALE;
// At most this many intervals between the ticks of an axis.
constexpr int HEIGHT_INTERVALS = 5;
constexpr int DISTANCE_INTERVALS = 4;
constexpr int PLOT_TICK_CAP = HEIGHT_INTERVALS + 1;
// A gap between two samples with data at most, or the whole plot.
constexpr int PLOT_GAP_CAP = MAX_PROFILE_SAMPLES / 2 + 1;

// Round ticks for an axis: first, first + step, ... up to last, step 1, 2 or 5 times a power
// of ten, printed with decimals digits after the point.
struct AxisTicks {
    double first;
    double last;
    double step;
    int decimals;
};

// The ticks of the smallest round step that covers low..high in at most intervals steps, from
// the round value at or below low to the one at or above high; one height alone gets a step
// either side of it.
AxisTicks roundTicks(double low, double high, int intervals);

struct PlotPoint {
    float x;
    float y;
    bool startsRun;  // the pen lifts before this point: a gap lies behind it
};

// A stretch of the distance axis without data, from x0 to x1.
struct PlotGap {
    float x0;
    float x1;
};

struct ProfilePlot {
    PlotPoint points[MAX_PROFILE_SAMPLES];  // the samples with data, first marker first
    int pointCount;
    PlotGap gaps[PLOT_GAP_CAP];
    int gapCount;
    float distanceTicks[PLOT_TICK_CAP];  // x of each tick mark below the frame
    int distanceTickCount;
    float heightTicks[PLOT_TICK_CAP];  // y of each tick mark left of the frame
    int heightTickCount;
    bool extremes;  // highest and lowest hold the points marked
    PlotPoint highest;
    PlotPoint lowest;
    HudTextList labels;  // white, at PLOT_TEXT_SCALE
};

// Distance runs left to right over the frame from 0 to the profile's length, height bottom to
// top over the round ticks around the lowest and the highest.
void layoutProfilePlot(const ElevationProfile& profile, ProfilePlot* plot);

// Where the panel's origin may stand, in HUD units, in order of preference: the corners clear
// of the HUD's texts, its colour bar and its map aids.
constexpr int PLOT_CORNER_COUNT = 4;
extern const float PLOT_CORNERS[PLOT_CORNER_COUNT][2];

// The first corner whose panel, widened by a margin, holds none of the markers (HUD units);
// when each holds one, the one whose nearest marker lies farthest off.
int choosePlotCorner(const double markers[][2], int markerCount);
