// The main window's linear-analysis and force-analysis commands, and the
// value of the steady-parameter variables.
#pragma once

void InstallLinearAnalysisWindows();
