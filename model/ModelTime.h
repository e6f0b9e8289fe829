// The model time of the open model's current state. The integration methods
// of the solvers write it at every step (0 before a run); compiled time
// functions and expression force laws bind their variable t to its address,
// so every evaluation reads the time as it stands.
//
// It lives at the bottom of the model target because the model's compiled
// expressions bind it, while the solvers that own and write it sit above.
#pragma once

extern double ModelTime;
