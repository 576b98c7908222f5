// The mouse callbacks: the left button turns the body (with Shift it pans), the right one the
// light, the middle one places a distance marker, the wheel zooms; a motion without a button
// moves the pointer readout. Writes mouseX,
// mouseY and pointerInWindow, which only an event with a position sets, and stops a landmark
// jump.
#pragma once

void onMouse(int button, int state, int x, int y);
// A button with Shift held: a left press starts a pan, anything else acts as without it.
void onShiftMouse(int button, int state, int x, int y);
void onMotion(int x, int y);

// freeglut's wheel callback: a step nearer for each turn away from the user (direction 1), a
// step farther for each turn towards them.
void onWheel(int wheel, int direction, int x, int y);

// The pointer moved with no button held.
void onPassiveMotion(int x, int y);

// The pointer entered or left the window (GLUT_ENTERED or GLUT_LEFT).
void onEntry(int state);
