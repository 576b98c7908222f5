// Keyboard commands: the character keys and the special keys (landmarks, zoom, resolution).
// The callbacks change program-wide state and rebuild derived arrays through their builders;
// the next frame shows the result.
#pragma once

// Frames a landmark jump takes.
constexpr int FLY_STEPS = 1;

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);
