// The terrain point under the window pointer, found on the CPU: the ray through the pointer's
// pixel is walked through the shell (or slab) the relief can occupy, and the drawn triangles of
// the grid cells it passes are tested against it, so the answer is the surface the picture
// shows. It needs no render and no read-back, so it can follow every pointer motion. Reads the
// positions, the grid, the projection and the body rotation; writes nothing.
#pragma once

#include "base/viewer_state.h"

// The reading itself is a PointerReading (base/viewer_state.h), where the HUD keeps the last one.

// The view of the window as it stands, with the pointer at window pixel (x, y).
ReadoutView currentView(int x, int y);

// Whether a reading taken with view a still holds for view b.
bool sameView(const ReadoutView& a, const ReadoutView& b);

// The ray through the centre of the view's pixel (x, y), from the eye, in the body's own
// coordinates: the frame's frustum with its half extents, the camera distance zoom and the
// pan on the projection, and the body rotation (column-major) as the model-view matrix. The
// direction is scaled so that one unit of ray parameter is one unit of depth in front of the
// eye.
void pixelRay(const ReadoutView& view, double origin[3], double direction[3]);

// Where the view draws a point given in the body's own coordinates: window pixels from the
// top-left corner (fractional; the pixel's centre is half a pixel in). False for a point at or
// behind the near plane.
bool projectToWindow(const ReadoutView& view, const double point[3], double* x, double* y);

// The ray parameters where |origin + t direction| = radius; false when it misses.
bool raySphere(const double origin[3], const double direction[3], double radius, double* t0,
               double* t1);

// The first point where the ray, between the near and far planes, enters the terrain from
// above; false when it meets none. The fractional grid column and row of the hit, and its ray
// parameter.
bool castTerrainRay(const double origin[3], const double direction[3], double* col, double* row,
                    double* depth);

// The reading for window pixel (x, y) with the current window size, projection and body
// rotation.
void readPointer(int x, int y, PointerReading* reading);

// The fractional grid column and row of a point of the ground as the vertex builder lays it
// out, in the body's own coordinates: on the sphere any point, turned onto the body's surface
// along its radius; on the flat patch a point of its plane.
void groundGridPosition(const double point[3], double* col, double* row);
