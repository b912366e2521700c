// The results of an encode besides 0 (the movie was written), shared by its stages.
#pragma once

enum QZEncoderResult {
    QZENC_ERR_STATE = -1,        // Run called twice, or no input or output was given
    QZENC_ERR_DESCRIPTION = -2,  // a description cannot be read or is malformed
    QZENC_ERR_OUTPUT = -3,       // the output cannot be replaced, written or put in place
    QZENC_ERR_ENCODE = -4,       // the encoders failed
    QZENC_ERR_STOPPED = -5,      // Stop was called
    QZENC_ERR_MEMORY = -6,       // memory ran out
};
