#include "colour/scales.h"

ColourScale colourScales[9];
RampEntry colourRamp[RAMP_SIZE];

void buildColourRamp(int) {}
void colourByHeight() {}
