// The results of ZDConvertSession::Export, which the controller keeps for the
// window as its last export's result.
#pragma once

#define EXPORT_RESULT_NONE 0               // no export has ended yet
#define EXPORT_RESULT_NO_INPUT (-1)        // the description text or the output path was empty
#define EXPORT_RESULT_RUN_FAILED (-2)      // the library's run failed, or was stopped
#define EXPORT_RESULT_DONE (-3)            // the run completed: the movie was written
#define EXPORT_RESULT_NO_DESCRIPTION (-4)  // the description could not be written anywhere
