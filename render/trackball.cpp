#include "render/trackball.h"

void initRotation() {}
void onMouse(int, int, int, int) {}
void onMotion(int, int) {}
