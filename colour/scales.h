// Colour scales, the interpolated colour ramp and the colouring of the grid by height.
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

// The nine scales; scale 8 is the user scale that the settings file fills.
extern ColourScale colourScales[9];
extern RampEntry colourRamp[RAMP_SIZE];

// Resets the thresholds from the launch file and spreads scale colourScale over the ramp.
void buildColourRamp(int steps);

// Colours every grid point by its height, then draws the contours when they are on.
void colourByHeight();
