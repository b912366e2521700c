// Size modes: how the video group picture size is chosen when no export size is set.
#pragma once

#define SIZE_MODE_NONE 0
#define SIZE_MODE_EXPORT 1   // while an export builds its description
#define SIZE_MODE_OPENED 2   // once the project is opened: the widest piece
#define SIZE_MODE_TALLEST 4  // the tallest piece
