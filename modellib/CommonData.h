// The simulator's services table: the variable CommonData, whose address the
// simulator hands to every model library in DllConnRec.CommonDataSource.
// The record, its slot numbers and the routine types of the services
// (T<name>Proc) are those of modellib/VxLibIface.h.
//
// Simulator side only: a model library sees the record type and the slot
// numbers through modellib/VxLibIface.h and keeps its own copy of the table
// under a frame name, never this variable.
#pragma once

#include <cstdint>

#include "modellib/VxLibIface.h"

// The simulator's own table; zero-filled from program start (constant
// initialization), so start-up code may install routines at any time.
extern CommonDataRec CommonData;
