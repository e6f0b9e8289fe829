// The record of a picked body that VxSimul hands to the body-information
// library of an installation (bin/Sarvik.so, entry "SetInfo"). The outside
// library reads the record by its fixed layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class TSimRigidBody;

// The common head of the records for that library.
struct TInfo {
  uint64_t ClassRef;  // 0: the slot where a class reference stood
  const char* Name;   // zero-terminated UTF-8, the body's full name
};

// Vectors are x, y, z; matrices nine doubles by rows. Fields not filled are 0.
struct TInfoBody {
  TInfo Info;
  double Mass;
  double Inertia[9];
  double MassCentre[3];   // in the body's own axes
  double Position[3];     // global position of the origin
  double Orientation[9];  // direction cosines
  double Velocity[3];
  double AngularVelocity[3];
  double Acceleration[3];  // only when the model time is above 0
  double AngularAcceleration[3];
};

static_assert(offsetof(TInfoBody, Info.ClassRef) == 0);
static_assert(offsetof(TInfoBody, Info.Name) == 8);
static_assert(offsetof(TInfoBody, Mass) == 16);
static_assert(offsetof(TInfoBody, Inertia) == 24);
static_assert(offsetof(TInfoBody, MassCentre) == 96);
static_assert(offsetof(TInfoBody, Position) == 120);
static_assert(offsetof(TInfoBody, Orientation) == 144);
static_assert(offsetof(TInfoBody, Velocity) == 216);
static_assert(offsetof(TInfoBody, AngularVelocity) == 240);
static_assert(offsetof(TInfoBody, Acceleration) == 264);
static_assert(offsetof(TInfoBody, AngularAcceleration) == 288);
static_assert(sizeof(TInfoBody) == 312);

// Zero-fills R and fills it from the simulated body; Name keeps the text R
// points to and must outlive it. The accelerations only when Time > 0.
void FillInfoBody(TSimRigidBody& Body, const std::string& FullName, double Time, TInfoBody& R,
                  std::string& Name);

// The library: InstallRoot/bin/Sarvik.so.
std::filesystem::path BodyInfoLibrary();
// Loads the library and calls "SetInfo" with R; false, with an error box of
// text 71 naming the library, when it or its entry is missing.
bool CallSetInfo(TInfoBody& R);
