// The force, identifier and element services of the services table: loads
// on bodies, identifiers set by name or number, counts, names and lookups of
// elements and subsystems, dialogue with the user, drawn user vectors and
// the declarations a library makes while the model opens. A bad number is
// reported with its error code and the service's name, sets run code 1000,
// gives the neutral answer and changes no body load, identifier or element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modellib/VxLibIface.h"
#include "sim/binding/SimElements.h"

// What the services need of the windows; an empty hook does nothing (no
// window in batch runs and tests).
struct TServiceHooks {
  std::function<void(const std::string& Text)> ShowProgressText;
  std::function<void()> HideProgressText;
  // A user vector was added or set: the animation windows redraw.
  std::function<void()> UserVectorsChanged;
};
extern TServiceHooks ServiceHooks;

// The vectors a library draws in the animation windows, numbered from 1;
// cleared when a model opens or closes.
extern std::vector<TFixedVector> UserVectors;

// A declared count above this is refused.
constexpr int32_t MaxAdditionalVariables = 100000;

// F (subsystem-2 axes) and M (body-2 axes) on body 2, the reaction moved to
// body 1's origin on body 1. 0, or -1 with error 1002 "AddForceToPair".
int32_t AddForceToPair(int32_t ibody1, int32_t isubs1, int32_t ibody2, int32_t isubs2,
                       const double* F, const double* M);
// The full name (relative to the root, without the root's name) of element n
// (from 1) of a kind in the model object of isubs; empty when there is none.
std::string GetElementFullName(int32_t Kind, int32_t n, int32_t isubs);
// The simulation object of element n (from 1) of a kind in subsystem isubs;
// null when there is none.
TSimBasicElement* FindSimElement(int32_t Kind, int32_t n, int32_t isubs);

// A block of Bytes to hand to a model library, which frees it through
// FreeServiceMemory; null when it cannot be had.
void* AllocServiceMemory(size_t Bytes);
// The number of blocks handed to libraries and not freed yet.
size_t ServiceMemoryBlocks();

// Puts the services of this unit into their slots of the services table.
void InstallElementServices();

namespace VxService {
#define VX_ELEMENT_SERVICE(name, slot, result, args) result name args;
VX_ELEMENT_SERVICE(PutSymbol, 6, void, (const char* name, real_ value, integer isubs))
VX_ELEMENT_SERVICE(GetNBodies, 15, integer, (integer isubs))
VX_ELEMENT_SERVICE(GetNCoords, 16, integer, (integer isubs))
VX_ELEMENT_SERVICE(GetNJoints, 17, integer, (integer isubs))
VX_ELEMENT_SERVICE(GetJointIndexByName, 18, integer, (const char* name, integer isubs))
VX_ELEMENT_SERVICE(GetBodyIndexByName, 19, integer, (const char* name, integer isubs))
VX_ELEMENT_SERVICE(GetJointNameByIndex, 20, integer,
                   (integer j, integer isubs, char* buffer, integer Length))
VX_ELEMENT_SERVICE(GetBodyNameByIndex, 21, integer,
                   (integer ibody, integer isubs, char* buffer, integer Length))
VX_ELEMENT_SERVICE(GetJointCoordIndex, 22, void,
                   (integer j, integer isubs, integer* first, integer* count))
VX_ELEMENT_SERVICE(AddForceToBody, 23, integer,
                   (integer ibody, integer isubs, const real_* force, integer frame))
VX_ELEMENT_SERVICE(AddMomentToBody, 24, integer,
                   (integer ibody, integer isubs, const real_* moment, integer frame))
VX_ELEMENT_SERVICE(AddForceToBodyAtPoint, 25, integer,
                   (integer ibody1, integer isubs1, integer ibody2, integer isubs2,
                    const real_* point, const real_* force, const real_* moment, integer frame))
VX_ELEMENT_SERVICE(GetSubsystemParams, 46, pointer, (integer isubs))
VX_ELEMENT_SERVICE(GetElementIndexByName, 47, integer,
                   (integer kind, const char* name, integer* index, integer* isubs))
VX_ELEMENT_SERVICE(GetSubElementIndexByName, 48, integer,
                   (integer kind, const char* name, integer isubs, integer* index,
                    integer* elementIsubs))
VX_ELEMENT_SERVICE(GetSubsystemsByName, 49, integer, (const char* name, integer* numbers))
VX_ELEMENT_SERVICE(ShowMessageBox, 50, integer, (const char* text, integer kind))
VX_ELEMENT_SERVICE(GetElementCount, 51, integer, (integer kind, integer isubs, boolean whole))
VX_ELEMENT_SERVICE(FreeServiceMemory, 55, void, (pointer block))
VX_ELEMENT_SERVICE(GetContactPatch, 58, void,
                   (integer ibody1, integer isubs1, integer ibody2, integer isubs2, real_* FA,
                    real_* MA, real_* FB, real_* MB))
VX_ELEMENT_SERVICE(RefreshGraphicObject, 59, void, (integer n, integer isubs))
VX_ELEMENT_SERVICE(SetIdentifierValue, 60, void, (integer number, integer isubs, real_ value))
VX_ELEMENT_SERVICE(GetElementVectors, 61, void,
                   (integer n, integer isubs, integer kind, const real_* point, real_* vector))
VX_ELEMENT_SERVICE(GetSubsystemElementCount, 62, integer, (integer kind, integer isubs))
VX_ELEMENT_SERVICE(RefreshElement, 63, integer, (integer kind, integer n, integer isubs))
VX_ELEMENT_SERVICE(GetModelFolder, 65, integer, (char* buffer, integer Length))
VX_ELEMENT_SERVICE(AddUserVector, 66, integer, (const char* name, const real_* value))
VX_ELEMENT_SERVICE(SetUserVector, 67, integer,
                   (integer n, const real_* components, const real_* point))
VX_ELEMENT_SERVICE(ShowProgressText, 68, void, (const char* text))
VX_ELEMENT_SERVICE(HideProgressText, 69, void, (void))
VX_ELEMENT_SERVICE(GetForceVectors, 70, void,
                   (integer kind, integer n, integer isubs, real_* force, real_* moment))
VX_ELEMENT_SERVICE(GetIncludedElementCount, 71, integer, (integer kind, integer isubs, integer b))
VX_ELEMENT_SERVICE(GetSubsystemPath, 75, integer, (integer isubs, char* buffer, integer Length))
VX_ELEMENT_SERVICE(GetLinearForceState, 76, integer,
                   (integer n, integer isubs, pointer unused1, pointer unused2, real_* o1,
                    real_* o2, real_* o3))
VX_ELEMENT_SERVICE(SetAdditionalVariables, 77, void, (integer isubs, integer count, integer type))
VX_ELEMENT_SERVICE(SetUserConstraints, 78, integer, (integer isubs, integer count))
#undef VX_ELEMENT_SERVICE
}  // namespace VxService
