// The lighting switch of the drawing state.
#pragma once

// Lighting on or off, with the normal array that only lighting reads.
void enableLighting();
void disableLighting();
