// Keyboard commands: the character keys and the special keys (landmarks, zoom, resolution).
// The callbacks change program-wide state and rebuild derived arrays through their builders;
// the next frame shows the result.
#pragma once

// Frames a landmark jump takes.
constexpr int FLY_STEPS = 1;

// One step of the Up and Down keys and of the wheel: the camera this far nearer or farther, no
// farther than FARTHEST_ZOOM, on the coarse mesh for a few frames.
constexpr float ZOOM_STEP = 4.0f;
constexpr float FARTHEST_ZOOM = -300.0f;
void zoomStep(bool nearer);

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);
// A special key with Shift held: the arrows pan, the other keys act as without it.
void onShiftSpecialKey(int key, int x, int y);
