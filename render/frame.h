// The frame loop and the projection.
#pragma once

// GLUT display callback: one whole frame.
void displayFrame();

// GLUT reshape callback: viewport, frustum and the recorded windowed size.
void onReshape(int width, int height);
