// The screenshot list file (SHOT_LIST_NAME in the screenshots folder): the file name of every
// shot of the sequence under way, without a folder, one a line in the order taken, each line
// ended by a line feed. The viewer writes it while it records; tools/make_animation reads it
// (in Python, to this layout) to put the shots together.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr char SHOT_LIST_NAME[] = "Ulvaro.lst";

// Room for any shot's file name, the number's sign and ten digits included.
constexpr size_t SHOT_NAME_CAP = 32;

// The file name of a shot, "Ulvaro" and the number in at least four digits, ".bmp":
// Ulvaro0001.bmp, Ulvaro10000.bmp. The list names it so and the image is stored so.
void formatShotName(char (&name)[SHOT_NAME_CAP], int number);

// Creates an empty list file in dir (which ends with its "/"), exclusively and without
// following a link, and puts it in place at once: the lines written later go to that file,
// whatever is done to its name meanwhile. nullptr when it cannot be created.
FILE* createShotList(const char* dir);

// Appends the line of a shot and flushes it, so the line is on disk before the image it
// names: a reader of the list never misses a shot it can see.
void appendShotList(FILE* list, const char* shotName);

// The shot numbers that list text names, in order, into numbers; their count. -1 when a line
// is not a shot's file name as formatShotName writes it, the last line has no line feed, or
// there are more than cap lines.
int parseShotList(const char* text, size_t length, int* numbers, int cap);
