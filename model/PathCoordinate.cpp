/*
 * Holds the shared railway state, starting as no railway vehicle.
 */
#include "model/PathCoordinate.h"

double PathCoordinate = 0;
bool IsRailwayModel = false;
