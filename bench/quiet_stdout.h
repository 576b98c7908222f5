// The builders print their progress; a benchmark's own report must still reach the console.
#pragma once

// Sends standard output to /dev/null until restoreStdout.
void silenceStdout();
void restoreStdout();
