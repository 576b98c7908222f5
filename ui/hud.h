// The heads-up display drawn over the terrain.
#pragma once

// Draws the whole overlay and leaves the HUD projection loaded.
void drawHud();

// Stroke-font text at (x, y) in HUD units.
void drawStrokeText(float x, float y, const char* text, float scale);
