// Keeping the machine awake for a long-running view: the screen saver and the
// system's sleep, for the logged-on user and the calling thread.
#pragma once

// Switches the screen saver on (nonzero) or off for this session, broadcasting
// the change; the user profile is not written. True when the setting was changed.
// kept: no caller in this program
bool SetScreenSaverActive(int active);
// Allows sleep (nonzero) or keeps the system out of it (0) until called again
// from the same thread; the display is never held on. True when the call succeeded.
// kept: no caller in this program
bool SetSystemSleepAllowed(int allow);
