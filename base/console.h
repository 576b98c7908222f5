// Console feedback: the progress spinner, the error stops with their key wait, the key list.
// Ordinary output goes to standard output, errors to standard error.
#pragma once

// One progress step: a dot every third step and a turning bar at the end of the row.
void showProgress();

// Ends a row of progress: a blank over the bar, the line end, and the count back to 0.
void endProgress();

// The count back to 0 without ending a row (a step that printed no progress).
void resetProgress();

// Writes the message to standard error, waits for a key and ends the process with status 1.
[[noreturn]] void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the message to standard error, waits for a key and returns.
void warnAndWait(const char* message);

// Prints the list of keys and mouse buttons.
void printKeyList();
