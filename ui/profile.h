// The elevation profile between the two distance markers: heights along the great circle on a
// sphere (the straight line on a patch), one sample per grid spacing, bilinear between grid
// points, NoData and ground outside the grid as gaps. Reads the markers, the grid and the
// area; writes only the profile it is handed.
#pragma once

#include "data/grid.h"
#include "data/profile_csv.h"

// A path across the whole grid at its own spacing fits; a longer one (a narrow band of a
// sphere crossed the long way) is sampled more coarsely so that it still fits.
constexpr int MAX_PROFILE_SAMPLES = 2 * MAX_GRID;

struct ElevationProfile {
    ProfileSample samples[MAX_PROFILE_SAMPLES];  // first at marker 1, last at marker 2
    int count;
    double lengthKm;  // the HUD's marker distance, so the last sample's distance equals it
    bool anyHeight;   // at least one sample holds data; lowest and highest are valid
    float lowest;     // metres, over the samples with data
    float highest;
};

// Builds the profile between markers 1 and 2; needs markerCount 2.
void buildProfile(ElevationProfile* profile);

// Height in metres at a fractional grid position, bilinear over the heights the height file
// holds at the points around it, or false when any of them that carries weight holds no data
// or lies outside the grid. On a whole globe columns past the last wrap to the first.
bool gridHeightAt(double col, double row, float* height);
