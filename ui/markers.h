// Distance markers placed by colour picking.
#pragma once

// Gives every grid point its pick colour.
void buildPickColours();

// One middle-button press at (mouseX, mouseY): place, or clear after two, a marker.
void pickMarker();
