// The mouse callbacks: the left button turns the body, the right one the light, the middle one
// places a distance marker. Writes mouseX and mouseY and stops a landmark jump.
#pragma once

void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
