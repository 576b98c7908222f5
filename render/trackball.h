// Trackball rotation of the body and the light, and the view angles derived from it.
#pragma once

void initRotation();
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
