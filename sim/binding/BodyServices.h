// The body kinematics services of the services table (slots 0-14): state
// variables of a subsystem, position, velocity and orientation of a body or
// of a point fixed in it, and the motion of one body relative to another,
// expressed in the axes of a reference body. They read the simulation
// bodies, which follow the stored-state flag. A bad number is reported with
// its error code and the service's name, sets run code 1000 and leaves the
// zero outputs.
#pragma once

#include <cstdint>

#include "modellib/VxLibIface.h"

// The checks every service uses: true for a valid number; otherwise error
// 1002 (1001) with Name, run code 1000, false.
bool CheckServiceSubsystem(int32_t isubs, const char* Name);
bool CheckServiceBody(int32_t isubs, int32_t ibody, const char* Name);

// Inertial acceleration (angular acceleration) of a body's origin with the
// subsystem's frame acceleration added; in the axes of body ibodyRef of the
// same subsystem when that is not 0.
void GetBodyAcc(int32_t ibody, int32_t isubs, int32_t ibodyRef, double* a);
void GetBodyAngAcc(int32_t ibody, int32_t isubs, int32_t ibodyRef, double* eps);

// The frame acceleration a subsystem carries (a railway vehicle sets it).
struct TFrameAcceleration {
  bool Active = false;
  double Linear[3]{}, Angular[3]{};
};
TFrameAcceleration& SubsystemFrameAcceleration(int32_t isubs);
void ClearFrameAccelerations();

// The services, named as in the table (C++ names: a library that carries a
// routine of the same name never binds to these).
namespace VxService {
#define VX_BODY_SERVICE(name, slot, result, args) result name args;
VX_BODY_SERVICE(GetCoord, 0, real_, (integer index, integer isubs, integer kind))
VX_BODY_SERVICE(GetPoint, 1, void, (integer ibody, integer isubs, const real_* local, real_* point))
VX_BODY_SERVICE(GetVel, 2, void,
                (integer ibody, integer isubs, const real_* local, real_* velocity))
VX_BODY_SERVICE(GetAi0, 3, void, (integer ibody, integer isubs, real_* matrix))
VX_BODY_SERVICE(GetLinAngle, 4, void, (integer ibody, integer isubs, real_* angles))
VX_BODY_SERVICE(GetVelAng, 5, void, (integer ibody, integer isubs, real_* omega))
VX_BODY_SERVICE(GetRelCoord, 7, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point1, const real_* point2, real_* r))
VX_BODY_SERVICE(GetRelVelPoints, 8, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point1, const real_* point2, real_* v, real_* rate))
VX_BODY_SERVICE(GetRelAccPoints, 9, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point1, const real_* point2, real_* a, real_* rate))
VX_BODY_SERVICE(GetRelVeloc, 10, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point, real_* v))
VX_BODY_SERVICE(GetRelAcc, 11, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, const real_* point, real_* a))
VX_BODY_SERVICE(GetRelAng, 12, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, real_* angles, real_* angle, boolean fromZero))
VX_BODY_SERVICE(GetRelVelAng, 13, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, real_* omega))
VX_BODY_SERVICE(GetRelAccAng, 14, void,
                (integer ibody1, integer isubs1, integer ibody2, integer isubs2, integer ibodyR,
                 integer isubsR, real_* epsilon))
#undef VX_BODY_SERVICE
}  // namespace VxService
