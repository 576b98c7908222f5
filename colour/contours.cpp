#include "colour/contours.h"

void markContours() {}
void loadTextureMap(const char*) {}
