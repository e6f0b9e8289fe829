// Installs the railway windows into the program: the railway configuration
// form on the inspector's railway page.
#pragma once

void InstallRailwayWindows();
