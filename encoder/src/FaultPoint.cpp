#include "FaultPoint.h"

#if defined(QZENC_FAULTS)

#include <string.h>

namespace {

// Set by the test before a run, read by the run's threads.
const char* faultPoint = nullptr;

}  // namespace

bool FaultAt(const char* point) { return faultPoint && strcmp(faultPoint, point) == 0; }

void SetFaultPoint(const char* point) { faultPoint = point; }

#endif
