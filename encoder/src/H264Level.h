// The H.264 level a stream must declare (level_idc: 31 is level 3.1).
#pragma once

// The smallest level of H.264's level limits table, from `asked` up, whose
// frame size (macroblocks per frame), frame width and height (at most
// sqrt(8 x that many) macroblocks on either side) and macroblock rate hold
// a width x height picture at fps frames per second. 0 asked stays 0 (the
// encoder's own choice); a picture beyond every level gets the highest.
int H264LevelFor(int asked, int width, int height, int fps);
