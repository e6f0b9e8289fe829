/*
 * Holds the one shared model time, 0 until it is written.
 */
#include "model/ModelTime.h"

double ModelTime = 0;
