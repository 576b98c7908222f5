// A private Xvfb server for test programs that open a real window, so tests never draw on the
// developer's screen and parallel tests never share a server.
#pragma once

// Starts Xvfb with the given screen ("WIDTHxHEIGHTxDEPTH") on a free display of its own
// choosing, points DISPLAY at it and stops it when the process exits. False if it did not start.
bool startPrivateDisplay(const char* screen);
