// The dataset's own steps of the load: start values, body preset, vertical scale, dataset
// details, sea level and height shift. The sequence that runs them is in app/load.
#pragma once

// Gives the loader's fields their start values (before the body preset).
void setLoadStartValues();

// The area spans 360 by 180 degrees and the sphere flag is set.
bool isWholeGlobe();

// What a body's preset sets when bodyName names it exactly.
struct BodyPreset {
    const char* name;
    float normalFactor;
    int directionalLight;
    int resolution;
    int colourScale;  // -1 leaves the scale as it is
};
constexpr int BODY_PRESET_COUNT = 4;
extern const BodyPreset BODY_PRESETS[BODY_PRESET_COUNT];

// Sets normalFactor, directionalLight, resolution and colourScale from bodyName.
void applyBodyPreset();

// Distance of the body from the eye at the start view.
constexpr float START_ZOOM = -200.0f;

// The height range in scene units, from the bounds, the reader's range and the exaggeration.
float computeVerticalScale();

// The same for a range of heights in metres: after the shift heightMax holds the range, and
// the exaggeration keys scale it again. A flat patch with exact bounds takes the relief at the
// scale of its true north-south span; without them the span is the whole degrees' at 58900 m
// a degree.
float verticalScaleFor(double range);

// The ground between the bounds, in km on a body of that radius: east-west along the middle
// latitude, north-south along a meridian.
void groundExtentKm(double west, double east, double north, double south, double radiusKm,
                    double* eastWest, double* northSouth);

// The same for the exact bounds on bodyRadiusKm.
void datasetGroundKm(double* eastWest, double* northSouth);

// The flat patch's width and height in scene units: PATCH_SIZE square without exact bounds;
// with them the ground's own proportions, the longer side PATCH_SIZE.
void patchExtent(float* width, float* height);

// Prints the dataset details block.
void printDatasetDetails();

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
