// The heights as the mesh builds them: the height range in scene units, the sea level and the
// shift that makes every stored height count from heightMin. Runs once the reader has filled
// the grid store; writes verticalScale, heightMax and the heights of `cells`.
#pragma once

// The height range in scene units, from the bounds, the reader's range and the exaggeration.
float computeVerticalScale();

// The same for a range of heights in metres: after the shift heightMax holds the range, and
// the exaggeration keys scale it again. A flat patch with exact bounds takes the relief at the
// scale of its true north-south span; without them the span is the whole degrees' at 58900 m
// a degree.
float verticalScaleFor(double range);

// The heights as the mesh wants them: the vertical scale from the range read, then the sea
// level and the shift.
void settleHeights();

// Lowers every point strictly below seaLevel to seaLevel - SEA_FLOOR_DEPTH; nothing when
// seaLevel is NO_SEA.
constexpr double SEA_FLOOR_DEPTH = 500.0;
void applySeaLevel();

// After the load: the lowest stored height a point can have, below 0 where the sea floor lies
// below the lowest height read.
double lowestStoredHeight();

// heightMax becomes the range and every stored height counts from heightMin; points without
// data take the lowest real height.
void shiftHeights();
