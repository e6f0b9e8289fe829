#include "modellib/CommonData.h"

// Zero-filled by constant initialization, before any start-up code runs.
CommonDataRec CommonData = {};
