// Panning, as on a map: Shift + left drag and Shift + the arrow keys. A flat patch slides in
// the view plane so that the point grabbed stays under the pointer; a sphere turns about its
// centre so that the grabbed point follows the pointer over the surface. Writes panX, panY,
// panDrag and the body rotation; reads the view and the drawn terrain.
#pragma once

// A Shift + arrow key looks this share of the window further that way.
constexpr int PAN_KEY_SHARE = 10;

// Grabs the terrain under window pixel (x, y) and stops a turning body; the drag runs on the
// coarse mesh, as a turn does.
void beginPan(int x, int y);

// Brings the grabbed point under window pixel (x, y).
void movePan(int x, int y);

// Ends the drag and returns to the resting mesh once nothing moves.
void endPan();

// One Shift + arrow key: the view looks further right (dx 1), left (-1), up (dy -1, window
// rows counting down) or down (1), as a drag from the window's centre would move it; the
// mesh stays coarse for a few frames, as after a zoom step.
void panStep(int dx, int dy);
