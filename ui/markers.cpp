#include "ui/markers.h"

void buildPickColours() {}
void pickMarker() {}
