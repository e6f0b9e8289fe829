// The railway vehicle's state as the lower layers read it: the distance
// travelled along the track at the current state, and whether the open model
// is a railway vehicle at all. The railway subsystem writes both (the path is
// reset to 0 before every integration); operation lists read them for their
// path operand "s".
#pragma once

extern double PathCoordinate;
extern bool IsRailwayModel;
