// Numbers every layer of the scene agrees on: the angle conversions, the sizes of the two shapes
// a grid is drawn as, the light's distance and the frustum's planes in scene units, and the
// radius a body has on the ground when nothing names it.
#pragma once

// The system's 1/pi: radians times INV_PI times 180 are degrees.
constexpr double INV_PI = 0.318309886142228;
// Degrees to radians, the inverse of that conversion (a hair above pi / 180).
constexpr double RADIANS_PER_DEGREE = 0.017453292522222223;
// Pi itself, for the rotations that must match OpenGL's own and for true ground distances.
constexpr double PI = 3.14159265358979323846;
// True degrees and radians, from pi itself, for ground distances and the ray's angles.
constexpr double RADIANS_PER_TRUE_DEGREE = PI / 180.0;
constexpr double DEGREES_PER_RADIAN = 180.0 / PI;

// Radius of the sphere a grid flagged as spherical is drawn on.
constexpr float BODY_RADIUS = 45.0f;
// The flat patch's longer side (both sides without exact bounds).
constexpr float PATCH_SIZE = 100.0f;
// Where the light stands before any turn, in scene units in front of the viewer.
constexpr float LIGHT_DISTANCE = 100.0f;
// The terrain frustum's near and far planes, in scene units from the eye.
constexpr double NEAR_PLANE = 1.0;
constexpr double FAR_PLANE = 400.0;

// The body's mean radius in km when neither the description nor the source names one: Mars's.
constexpr double DEFAULT_RADIUS_KM = 3397.0;
