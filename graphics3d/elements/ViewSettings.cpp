/*
 * Defines the one settings object that all 3D views share.
 */
#include "graphics3d/elements/ViewSettings.h"

TViewSettings ViewSettings;
