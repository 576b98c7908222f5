// A real OpenGL context for the tests of the thin GL parts: a hidden 640 x 640 GLUT window on
// a private Xvfb display that lives as long as the test process.
#pragma once

// Starts the display and creates the window on the first call; later calls do nothing.
void openTestWindow();
