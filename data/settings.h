// The settings file: the user colour scale, the background colour and the turn length.
#pragma once

#include <cstddef>
#include <cstdio>

// Longest screenshot turn: one shot per tenth of a degree. A turn writes this many images of
// the window's size, about 4.4 GB at 640 x 640.
constexpr int MAX_TURN_FRAMES = 3600;

// The file's colour block: 13 red, green, blue triples in 0..1, lowest height first.
constexpr int SETTINGS_COLOURS = 13;

// The optional word after the turn length: how frames follow each other. Without it, a terrain
// file opened on the command line is drawn quietly and a launch file's dataset back to back.
constexpr int FRAMES_UNSAID = 0;
constexpr int FRAMES_CONTINUOUS = 1;  // "continuous": every frame asks for the next
constexpr int FRAMES_QUIET = 2;       // "quiet": a frame only when something on screen changes

// Reads the settings values from an open text file into userColours (the user colour scale),
// backgroundColour, turnFrames and framesWord. A colour that does not convert whole is black. A
// turn length outside 0 to MAX_TURN_FRAMES (however many digits it has) is reported, as part of
// settingsPath, and leaves turnFrames at its default 0: single shots. A word after the turn
// length other than "quiet" or "continuous" is reported the same way and leaves framesWord
// unsaid.
void parseSettings(FILE* file, float (&userColours)[SETTINGS_COLOURS][3]);

// Prints its line and reads settingsPath; a missing file costs one key press. Makes no OpenGL
// call: the load sequence sets the clear colour from backgroundColour once a window exists.
void readSettings(float (&userColours)[SETTINGS_COLOURS][3]);

// Settings-file text: the colours, the background colour and the turn length, a line each, in
// six significant digits (finer than a colour byte). False when it does not fit in cap.
bool formatSettings(char* out, size_t cap, const float (&userColours)[SETTINGS_COLOURS][3],
                    const float background[3], int turnFrames);
