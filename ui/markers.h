// Distance markers placed by colour picking.
#pragma once

// Gives every grid point its pick colour.
void buildPickColours();
