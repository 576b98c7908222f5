// The settings file: the user colour scale, the background colour and the turn length.
#pragma once

#include <cstdio>

// Reads the settings values from an open text file into the user scale, backgroundColour and
// turnFrames. A colour that does not convert whole is black.
void parseSettings(FILE* file);

// Prints its line and reads settingsPath; a missing file costs one key press.
void readSettings();
