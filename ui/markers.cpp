#include "ui/markers.h"

void buildPickColours() {}
