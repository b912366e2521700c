// Process-wide start-up and shutdown of the media libraries: the encoder
// library (qzenc2_init) and the output libraries' shutdown functions.
#pragma once

// Starts the encoder library once until the next ShutdownMediaLibraries.
// kept: no caller in this program
void InitMediaLibraries();
// When started: shuts down the audio, then the video output library.
// kept: no caller in this program
void ShutdownMediaLibraries();
