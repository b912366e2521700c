#include "app/MainFrameStates.h"

MainFrameEnable MainFrameControlState(MainFramePhase phase, MainFrameControl control) {
    // One row per control, one column per phase: E enabled, D disabled, blank unchanged.
    // The Microphone box's project-open state follows the project's microphone tracks.
    static const char table[MFC_COUNT][MFP_COUNT + 1] = {
        "DDE  ",  // source field
        "EEEDE",  // Open Info.plist
        "DDEEE",  // Show Contents
        "DDEDE",  // size list
        "DDE  ",  // output folder field
        "DDEDE",  // "..."
        "DDEDE",  // file name field
        "DDE  ",  // Open file after conversion
        "DDEDE",  // Check Output
        "DDEDE",  // Start Export
        "DDDED",  // Stop Export
        "DD DE",  // Microphone
    };
    if (phase < 0 || phase >= MFP_COUNT || control < 0 || control >= MFC_COUNT)
        return MFE_KEEP;
    switch (table[control][phase]) {
    case 'E': return MFE_ENABLE;
    case 'D': return MFE_DISABLE;
    default: return MFE_KEEP;
    }
}
