// Keyboard commands: the character keys and the special keys (landmarks, zoom, resolution).
// The callbacks change program-wide state and rebuild derived arrays through their builders;
// the next frame shows the result.
#pragma once

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);

// Lighting on or off, with the normal array that only lighting reads.
void enableLighting();
void disableLighting();

// Rebuilds the shown colours from scratch: the texture map while colourScale is 9, otherwise
// the height colours; either draws the contours when they are on.
void recolour();

// The terrain frustum for a window of width x height after leaving full screen: the shorter
// side gets the half extent 0.245.
void setWindowedFrustum(int width, int height);
