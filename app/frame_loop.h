// The frame loop: displayFrame runs every per-frame mechanism in a fixed order, the drawing of
// render/ and then the HUD, the terrain tools' overlay and the screenshot step of ui/, and
// requests the next frame: always, or in quiet mode only while something on screen moves by
// itself. The input callbacks registered here hand each event to ui/ and ask for the frame
// that shows what it changed. Writes framesRunning.
#pragma once

// GLUT display callback: one whole frame.
void displayFrame();

// Something on screen moves by itself, frame by frame: the coarse-mesh countdown, a spin of
// the body or the light, a screenshot sequence, a landmark jump.
bool framesMove();

// The input callbacks, each followed by a request for the frame that shows the event.
void keyThenFrame(unsigned char key, int x, int y);
void specialKeyThenFrame(int key, int x, int y);
void mouseThenFrame(int button, int state, int x, int y);
void wheelThenFrame(int wheel, int direction, int x, int y);
void motionThenFrame(int x, int y);
// The pointer without a button, and its leaving and entering, change only the HUD's readout.
void passiveMotionThenFrame(int x, int y);
void entryThenFrame(int state);
void reshapeThenFrame(int width, int height);
