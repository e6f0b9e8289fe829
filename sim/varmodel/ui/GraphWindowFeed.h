// The graph windows of variables that runs and replays feed: the windows
// registered with RegisterGraphWindow hear the start of every run (their
// live curves cleared) and append the current point of their variables at
// every output point, after the recording of the variable list.
#pragma once

#include <cstdint>

// Whether the start of a run clears the live curves of the windows (the
// shell's choice; on unless changed).
extern bool ClearGraphCurves;

// Installs the feed as an observer of runs and replays; the id of the
// observer. Before the run, a window variable that needs the joint
// reactions (descriptor kinds 2, 5, 19, 20) switches them on for that run.
// Calling it again changes nothing.
int32_t InstallGraphWindowFeed();
