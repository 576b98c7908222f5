#include "colour/scales.h"

#include <cstdint>

#include "base/viewer_state.h"
#include "colour/contours.h"
#include "data/grid.h"
#include "data/launch.h"

static_assert(sizeof(RampEntry) == 16, "the HUD steps through the ramp in whole entries");

ColourScale colourScales[9] = {
    {{{0.0f, 0.0f, 0.0f},
      {0.02f, 0.15f, 0.3f},
      {0.15f, 0.25f, 0.5f},
      {0.2f, 0.4f, 0.8f},
      {0.3f, 0.45f, 0.9f},
      {0.35f, 0.5f, 1.0f},
      {0.435f, 1.0f, 0.435f},
      {1.0f, 1.0f, 0.376f},
      {1.0f, 0.686f, 0.375f},
      {1.0f, 0.375f, 0.375f},
      {0.625f, 0.5f, 0.5f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.0f, 0.0f, 0.0f},
      {0.1f, 0.15f, 0.3f},
      {0.2f, 0.35f, 0.5f},
      {0.3f, 0.5f, 0.8f},
      {0.4f, 0.6f, 0.9f},
      {0.55f, 0.7f, 1.0f},
      {0.42f, 0.58f, 0.39f},
      {0.61f, 0.68f, 0.52f},
      {0.84f, 0.84f, 0.65f},
      {0.9f, 0.87f, 0.65f},
      {0.84f, 0.74f, 0.48f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.0f, 0.0f, 0.0f},
      {0.1f, 0.15f, 0.3f},
      {0.2f, 0.35f, 0.5f},
      {0.3f, 0.5f, 0.8f},
      {0.4f, 0.6f, 0.9f},
      {0.55f, 0.7f, 1.0f},
      {0.26f, 0.55f, 0.39f},
      {0.71f, 0.94f, 0.75f},
      {0.92f, 0.86f, 0.71f},
      {1.0f, 0.82f, 0.67f},
      {0.96f, 0.63f, 0.47f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.2f, 0.0f, 0.4f},
      {0.5f, 0.0f, 1.0f},
      {0.2f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {0.0f, 0.5f, 1.0f},
      {0.0f, 1.0f, 1.0f},
      {0.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 0.0f},
      {1.0f, 0.5f, 0.0f},
      {1.0f, 0.0f, 0.0f},
      {0.8f, 0.6f, 0.4f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.1f, 0.0f, 0.0f},
      {0.2f, 0.0f, 0.0f},
      {0.3f, 0.0f, 0.0f},
      {0.4f, 0.0f, 0.0f},
      {0.5f, 0.0f, 0.0f},
      {0.6f, 0.0f, 0.0f},
      {0.7f, 0.0f, 0.0f},
      {0.8f, 0.0f, 0.0f},
      {0.9f, 0.0f, 0.0f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.1f, 0.275f, 0.4f},
      {0.125f, 0.325f, 0.5f},
      {0.15f, 0.375f, 0.6f},
      {0.18f, 0.45f, 0.9f},
      {0.2f, 0.5f, 1.0f},
      {0.435f, 1.0f, 0.435f},
      {1.0f, 1.0f, 0.376f},
      {1.0f, 0.686f, 0.375f},
      {1.0f, 0.375f, 0.375f},
      {0.625f, 0.5f, 0.5f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.2f, 0.0f, 0.4f},
      {0.5f, 0.0f, 1.0f},
      {0.2f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, 1.0f},
      {1.0f, 1.0f, 0.0f},
      {1.0f, 0.5f, 0.0f},
      {1.0f, 0.0f, 0.0f},
      {0.8f, 0.6f, 0.4f},
      {1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 1.0f}}},
    {{{0.0f, 1.0f, 1.0f},
      {1.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f},
      {0.0f, 0.0f, 0.0f},
      {0.0f, 0.0f, 1.0f},
      {1.0f, 0.0f, 0.0f},
      {0.0f, 1.0f, 0.0f},
      {1.0f, 0.0f, 1.0f},
      {0.0f, 1.0f, 1.0f},
      {1.0f, 0.0f, 0.0f},
      {1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f}}},
    {},  // the user scale: black until the settings file is read
};

RampEntry colourRamp[RAMP_SIZE];

// The ramp as colour bytes, and the colour of every possible stored height (indexed by
// height + 32768). Both are refreshed at the start of every colouring pass, so the pass over
// the grid is one look-up per point and any grid size costs at most 65536 evaluations more.
static Colour rampBytes[RAMP_SIZE];
static Colour heightColours[65536];

static const Colour SEA_COLOUR = {0, 100, 255, 0};

// A ramp component as a colour byte. A user scale may hold any value, so the product is held
// to 0..255 before the truncation (NaN gives 0) instead of wrapping or overflowing.
static uint8_t colourByte(float component) {
    const float value = component * 255.0f;
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(value));
}

void buildColourRamp(int steps) {
    viewer.colourLow = static_cast<float>(viewer.launchLow);
    viewer.colourMid = static_cast<float>(viewer.launchMid);
    viewer.colourHigh = static_cast<float>(viewer.launchHigh);
    if (viewer.colourScale < 0 || viewer.colourScale > 8) return;
    if (steps < 1 || steps > RAMP_SIZE / 12) return;

    const ColourScale& scale = colourScales[viewer.colourScale];
    const float stepCount = static_cast<float>(steps);
    for (int seg = 0; seg < 12; seg++) {
        const float* from = scale.colour[seg];
        const float* to = scale.colour[seg + 1];
        for (int j = 0; j < steps; j++) {
            const float t = static_cast<float>(j);
            RampEntry& entry = colourRamp[seg * steps + j];
            entry.r = from[0] + t * (to[0] - from[0]) / stepCount;
            entry.g = from[1] + t * (to[1] - from[1]) / stepCount;
            entry.b = from[2] + t * (to[2] - from[2]) / stepCount;
        }
    }
}

void colourByHeight() {
    const int maxIndex = RAMP_MAX_INDEX;
    for (int e = 0; e <= maxIndex; e++) {
        rampBytes[e].r = colourByte(colourRamp[e].r);
        rampBytes[e].g = colourByte(colourRamp[e].g);
        rampBytes[e].b = colourByte(colourRamp[e].b);
        const bool clash = rampBytes[e].r == NO_DATA_COLOUR.r &&
                           rampBytes[e].g == NO_DATA_COLOUR.g && rampBytes[e].b == NO_DATA_COLOUR.b;
        if (viewer.noDataSet && clash) rampBytes[e].b ^= 1;
    }

    const float low = viewer.colourLow;
    const float mid = viewer.colourMid;
    const float high = viewer.colourHigh;
    const float half = static_cast<float>(RAMP_MAX_INDEX / 2);
    float kLow = half / (mid - low);
    float kHigh = half / (high - mid);
    // Equal thresholds make a factor infinite. Its branch is then reached only by a height
    // equal to both thresholds, where any finite factor gives the branch's first index; this
    // keeps 0 x infinity (NaN) out of the conversion.
    if (mid == low) kLow = 0.0f;
    if (high == mid) kHigh = 0.0f;
    const float base = viewer.heightMin;
    // With no sea, no height may take the sea colour, whatever it is.
    const bool hasSea = viewer.seaLevel != NO_SEA;
    const float sea = static_cast<float>(viewer.seaLevel);

    for (int stored = -32768; stored <= 32767; stored++) {
        const float h = static_cast<float>(stored) + base;
        // The factors are rounded to float once, but the products and sums are carried in
        // double: at the high threshold itself that gives 6141 for thresholds -8800, 0, 3000
        // where float arithmetic would round up to 6142.
        double position;
        if (h > high) {
            position = maxIndex;
        } else if (h < low) {
            position = 0.0;
        } else if (h < mid) {
            position = static_cast<double>(h - low) * kLow;
        } else {
            position = static_cast<double>(h - mid) * kHigh + half;
        }
        // Whatever the thresholds hold, the index stays inside the ramp.
        position = position < maxIndex ? position : maxIndex;
        position = position > 0.0 ? position : 0.0;
        heightColours[stored + 32768] =
            hasSea && h == sea ? SEA_COLOUR : rampBytes[static_cast<int>(position)];
    }

    const bool withNoData = viewer.noDataSet;
    for (int col = 0; col < viewer.gridCols; col++) {
        const HeightCell* cell = &cells[cellIndex(col, 0)];
        const uint8_t* missing = &noDataCells[cellIndex(col, 0)];
        Colour* out = &colours[cellIndex(col, 0)];
        for (int row = 0; row < viewer.gridRows; row++) {
            const bool noData = withNoData && missing[row] != 0;
            const Colour& c = noData ? NO_DATA_COLOUR : heightColours[cell[row].height + 32768];
            out[row].r = c.r;
            out[row].g = c.g;
            out[row].b = c.b;
        }
    }

    if (viewer.contoursOn) markContours();
}

void recolour() {
    if (viewer.colourScale == 9) {
        loadTextureMap(viewer.texturePath);
    } else {
        colourByHeight();
    }
}
