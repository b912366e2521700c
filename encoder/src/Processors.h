// How many processors the encode may use: those of the process's affinity
// (a process pinned to two of eight processors has two), at least one.
#pragma once

int ProcessorCount();
