// The terrain point under the window pointer, found on the CPU: the ray through the pointer's
// pixel is walked through the shell (or slab) the relief can occupy, and the drawn triangles of
// the grid cells it passes are tested against it, so the answer is the surface the picture
// shows. It needs no render and no read-back, so it can follow every pointer motion. Reads the
// positions, the grid, the projection and the body rotation; writes nothing.
#pragma once

#include "base/viewer_state.h"

// The reading itself is a PointerReading (base/viewer_state.h), where the HUD keeps the last one.

// The ray through the centre of window pixel (x, y), from the eye, in the body's own
// coordinates: the frame's frustum with its half extents, the camera distance zoom on the
// projection and the body rotation (column-major) as the model-view matrix. The direction is
// scaled so that one unit of ray parameter is one unit of depth in front of the eye.
void pixelRay(int x, int y, int width, int height, float halfWidth, float halfHeight, float zoom,
              const float bodyMatrix[16], double origin[3], double direction[3]);

// The first point where the ray, between the near and far planes, enters the terrain from
// above; false when it meets none. The fractional grid column and row of the hit.
bool castTerrainRay(const double origin[3], const double direction[3], double* col, double* row);

// The reading for window pixel (x, y) with the current window size, projection and body
// rotation.
void readPointer(int x, int y, PointerReading* reading);

// The fractional grid column and row of a point of the ground as the vertex builder lays it
// out, in the body's own coordinates: on the sphere any point, turned onto the body's surface
// along its radius; on the flat patch a point of its plane.
void groundGridPosition(const double point[3], double* col, double* row);
