#include "ui/hud.h"

void drawHud() {}
void drawStrokeText(float, float, const char*, float) {}
