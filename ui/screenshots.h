// Screenshots: single shots and full-turn sequences written as 24-bit BMP files, with a list
// file naming the shots of the sequence. Writes recording, shotNumber, listFile and shotTour;
// reads turnFrames, screenshotDir and exeDir.
#pragma once

#include <cstddef>
#include <cstdint>

// The X key: starts or stops recording.
void toggleRecording();

// One shot of a sequence: writes the frame just drawn and turns the body one step for the next.
// The frame loop calls it while recording, after drawing and before the buffer swap.
void screenshotStep();

// Writes the frame just drawn (the back buffer, before its swap) as a BMP at shotPath, or at
// fallbackPath when shotPath cannot be created; a shot that can be written nowhere is skipped
// without a message.
void writeScreenshot(const char* shotPath, const char* fallbackPath);

// Shots in one sequence: turnFrames, with a count below 1 taken as 1 (single shots).
int shotsPerTurn();

// Turns rows of red, green, blue pixels, bmpRowSize(width, 3) bytes apart, into blue, green, red;
// padding bytes are left alone.
void swapRedBlue(uint8_t* rows, int width, int height);

// Writes the BMP of rows (blue, green, red, bottom row first, bmpRowSize(width, 3) apart)
// through a new file created beside the target, renamed into place once every byte is on disk
// (a link at the target is replaced, never written through). Tries
// shotPath, then fallbackPath; false when neither could be written, leaving no partial file.
bool saveBmp(const char* shotPath, const char* fallbackPath, const uint8_t* rows, int width,
             int height);

// Numbers the next shot, lists its name and builds its path and fallback path.
void prepareShot(char* shotPath, char* fallbackPath, size_t cap);

// Ends recording once the last shot of the sequence is written.
void finishShot();
