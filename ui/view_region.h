// The part of the ground the window shows, as the bounds a closer look reads from the source:
// on a flat patch, the patch's plane inside the view frustum; on a sphere, the part of the
// body's surface facing the eye inside the window, around the view centre. Worked out from the
// window size, the projection, the body rotation and the grid's bounds, without the relief;
// reads `viewer` and writes nothing.
#pragma once

struct ViewRegion {
    bool any;  // the window shows some of the grid; nothing below holds otherwise
    // Degrees, within the grid's exact bounds. On a whole globe the longitudes run from west to
    // east across the view centre, so either may lie a turn past the grid's own.
    double west;
    double east;
    double north;
    double south;
    bool wholeGrid;  // the window shows about the whole grid (95 % each way): nothing closer
};

void regionInView(ViewRegion* region);
