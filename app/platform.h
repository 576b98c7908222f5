// The few operating-system services the viewer needs: its own folder, a wait for one key press
// on the console, the wall clock in whole seconds and the way the process ends.
#pragma once

#include <cstddef>

// Writes the executable's folder, with its trailing "/", into out. False when the path of the
// executable cannot be found or does not fit.
bool findExeDir(char* out, size_t cap);

// Waits for one key press without Enter and leaves the key unread. A key already pending ends
// the wait at once. When standard input is not a terminal, any readable byte, end of file or a
// closed descriptor ends it, so the wait never hangs without a user.
void waitForKey();

// The wall clock in whole seconds.
long wholeSeconds();

// Ends the process with the given status after flushing the console streams.
[[noreturn]] void endProcess(int status);
