// The frame loop: displayFrame runs every per-frame mechanism in a fixed order, the drawing of
// render/ and then the HUD, the terrain tools' overlay and the screenshot step of ui/, and
// requests the next frame.
#pragma once

// GLUT display callback: one whole frame.
void displayFrame();
