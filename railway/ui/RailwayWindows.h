// Installs the railway windows into the program: the railway configuration
// form on the inspector's railway page and the sections of the railway
// windows in the run configuration file (before the main window is made).
#pragma once

void InstallRailwayWindows();
