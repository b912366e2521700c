// Points where a test build of the library (QZENC_FAULTS) fails on purpose,
// so that tests see how a failure there is told, where nothing real can be
// made to fail. In the shipped library no point ever fails.
#pragma once

#if defined(QZENC_FAULTS)
// Whether runs are to fail at the point named: a step's name, or "full
// disk" (every write of the movie's file fails as on a disk with no room).
bool FaultAt(const char* point);
// The point at which runs fail from now on; nullptr: none. Not while a run
// is going on.
void SetFaultPoint(const char* point);
#else
inline constexpr bool FaultAt(const char*) { return false; }
#endif
