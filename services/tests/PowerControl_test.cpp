/*
 * Checks the power helpers against what Windows reports back: the screen-saver flag is read with
 * SystemParametersInfoW, and the sleep request is read as the previous state that
 * SetThreadExecutionState returns.
 */
#include "services/PowerControl.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// If the query fails, active keeps its initial FALSE.
BOOL ScreenSaverActive() {
    BOOL active = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active;
}

}  // namespace

TEST(PowerControlTest, ScreenSaverSwitchesAndIsRestored) {
    const BOOL original = ScreenSaverActive();
    struct Case {
        int argument;
        BOOL expected;
    };
    // Every nonzero argument, including 2 and -1, turns the saver on; the second 0 shows switching
    // off after it was on.
    for (const Case& c : {Case{0, FALSE}, Case{1, TRUE}, Case{2, TRUE}, Case{0, FALSE}, Case{-1, TRUE}}) {
        SCOPED_TRACE(c.argument);
        EXPECT_TRUE(SetScreenSaverActive(c.argument));
        EXPECT_EQ(ScreenSaverActive(), c.expected);
    }
    // Puts back the setting found at the start.
    EXPECT_TRUE(SetScreenSaverActive(original));
    EXPECT_EQ(ScreenSaverActive(), original);
}

TEST(PowerControlTest, SleepRequestIsHeldAndClearedOnTheSameThread) {
    ASSERT_TRUE(SetSystemSleepAllowed(0));
    // The request is in force: it is what the next call reports as previous.
    EXECUTION_STATE held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(held & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);

    EXPECT_TRUE(SetSystemSleepAllowed(1));
    EXPECT_TRUE(SetSystemSleepAllowed(5));
    // Clears this thread's request and returns the state that 5 left in force.
    EXECUTION_STATE cleared = SetThreadExecutionState(ES_CONTINUOUS);
    EXPECT_EQ(cleared & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), 0u);
}
