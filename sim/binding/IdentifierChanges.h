// Passing changed identifier values of the open model on to its subsystems.
// After a parameter file was read, or identifiers were set in a window, the
// libraries still hold the values of the open until they are handed the
// new ones here.
#pragma once

// The identifier values of every subsystem's model object go into its
// parameter array; every library recomputes its parameters (ParCalc) and
// hears user messages 220 and 221; the model's expressions, the bodies and
// elements are evaluated again, and every tree once at the current state.
// Nothing without an open model.
void IdentifiersChanged();
