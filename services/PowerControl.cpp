#include "services/PowerControl.h"

#include <windows.h>

bool SetScreenSaverActive(int active) {
    // The third parameter is ignored by this action.
    return SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, &active, SPIF_SENDCHANGE) != 0;
}

bool SetSystemSleepAllowed(int allow) {
    EXECUTION_STATE flags = allow ? ES_CONTINUOUS : (ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    return SetThreadExecutionState(flags) != 0;
}
