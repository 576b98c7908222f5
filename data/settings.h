// The settings file: the user colour scale, the background colour and the turn length.
#pragma once

#include <cstdio>

// Longest screenshot turn: one shot per tenth of a degree. A turn writes this many images of
// the window's size, about 4.4 GB at 640 x 640.
constexpr int MAX_TURN_FRAMES = 3600;

// Reads the settings values from an open text file into the user scale, backgroundColour and
// turnFrames. A colour that does not convert whole is black. A turn length outside 0 to
// MAX_TURN_FRAMES (however many digits it has) is reported, as part of settingsPath, and
// leaves turnFrames at its default 0: single shots.
void parseSettings(FILE* file);

// Prints its line and reads settingsPath; a missing file costs one key press.
void readSettings();
