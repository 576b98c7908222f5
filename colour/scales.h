// Colour scales, the interpolated colour ramp and the colouring of the grid by height.
// Writes colourRamp, the thresholds in viewer and the red, green and blue of `colours`; reads
// the launch thresholds, heightMin, seaLevel and the stored heights.
#pragma once

struct ColourScale {
    float colour[13][3];  // red, green, blue in 0..1, lowest height first
};

struct RampEntry {
    float r;
    float g;
    float b;
    float unused;
};

constexpr int RAMP_SIZE = 6144;
// Ramp entries per segment of a scale as the viewer builds the ramp, and the highest entry the
// height colouring uses.
constexpr int RAMP_STEPS = 512;
constexpr int RAMP_MAX_INDEX = 12 * RAMP_STEPS - 1;
static_assert(RAMP_MAX_INDEX < RAMP_SIZE, "the colouring stays inside the ramp");

// Scale colourScales[8] is the user scale that the settings file fills; it starts black.
extern ColourScale colourScales[9];
extern RampEntry colourRamp[RAMP_SIZE];

// Resets the thresholds from the launch file and spreads scale colourScale (0..8) over the
// first 12 x steps ramp entries. A scale or step count the ramp cannot hold leaves it as it was.
void buildColourRamp(int steps);

// Colours every grid point by its height, then draws the contours when they are on.
void colourByHeight();

// Rebuilds the shown colours from scratch: the texture map while colourScale is 9, otherwise
// the height colours; either draws the contours when they are on.
void recolour();
