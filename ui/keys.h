// Keyboard commands.
#pragma once

void onKey(unsigned char key, int x, int y);
void onSpecialKey(int key, int x, int y);

// Lighting on or off, with the normal array that only lighting reads.
void enableLighting();
void disableLighting();
