// What VxSimul installs at its start, before the batch run or the main
// window: the services of the model libraries, the hooks of the lower parts
// of the program and the command hooks of the main window's menus, each
// with the windows it opens.
#pragma once

// Installs everything VxSimul needs, in the order the parts need it, once
// the language table and the graph windows' texts are loaded: the simulation and variable services,
// the railway vehicle, the windows of variables, statistics, railway, projects, analyses, the text
// editor and the control panel, and the program options' hook; the program options are created
// last. Called once, as the program's main does.
void InstallSimulationProgram();
