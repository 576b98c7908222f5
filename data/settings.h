// The settings file: the user colour scale, the background colour and the turn length.
#pragma once

#include <cstddef>
#include <cstdio>

// The file's colour block: 13 red, green, blue triples in 0..1, lowest height first.
constexpr int SETTINGS_COLOURS = 13;

// Reads the settings values from an open text file into userColours (the user colour scale),
// backgroundColour and turnFrames. A colour that does not convert whole is black.
void parseSettings(FILE* file, float (&userColours)[SETTINGS_COLOURS][3]);

// Prints its line and reads settingsPath; a missing file costs one key press.
void readSettings(float (&userColours)[SETTINGS_COLOURS][3]);

// Settings-file text: the colours, the background colour and the turn length, a line each, in
// six significant digits (finer than a colour byte). False when it does not fit in cap.
bool formatSettings(char* out, size_t cap, const float (&userColours)[SETTINGS_COLOURS][3],
                    const float background[3], int turnFrames);
