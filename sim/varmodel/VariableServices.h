// The model side of the simulation variables: a descriptor's value, vector
// and point of application at the state the run left, the vector sets of
// the contact and body-vector variables, and the installation of these as
// the evaluation hooks of the descriptor unit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Vectors.h"
#include "sim/binding/SimElements.h"
#include "sim/variables/VariableInfo.h"

class TBasicElement;

// Program option: the y and z components of variables change sign (the
// model's z axis points down for the user). Off by default; the options
// loader sets it.
extern bool ZDown;

// The value of the parameter the steady-state analysis varies, while it
// runs; the value of a steady-parameter variable. Empty: 0.
extern std::function<double()> SteadyParamValue;

// The scalar value of the variable at the current state; Vector receives the
// quantity's vector (global axes) for the kinds that have one and is zero for
// the others. A descriptor whose subsystem is not in the model gives 0 and
// leaves Vector as it was; a missing element, body or state record gives 0.
double GetVariableValue(TVariableInfo& Info, TVector3& Vector);
// The vector to draw and its point of application, global axes; both zero
// where the kind gives nothing. Returns the scalar value. GetVariableVector
// of the descriptor unit reaches it once InstallVariableServices ran.
double GetModelVariableVector(TVariableInfo& Info, TVector3& Vector, TVector3& Point);
// The named force and moment vectors of a contact-force set (kind 16) or a
// body vector set (kind 19); empty for other kinds.
std::vector<TFixedVector> GetContactForceVectors(const TVariableInfo& Info);
// The state of linear force element IElem of subsystem Subs (the record of
// model element Element): the force and the reference force (negated for
// ActsOn 1), the linear and angular deformation vectors, and for ActsOn 1
// attachment point 1 with the moment on body 1, else point 2 with the moment
// on body 2 (global axes). Force, Point and Moment are zeroed first; without
// a record the other outputs stay as they were.
void LinearForceState(TBasicElement* Element, int32_t IElem, int32_t Subs, TVector3& AngularVector,
                      TVector3& LinearVector, TVector3& ReferenceForce, TVector3& Point,
                      TVector3& Moment, TVector3& Force, int32_t ActsOn);
// The physical kind of a vector variable: 1 position, 2 velocity,
// 3 acceleration, 4 angle, 5 angular velocity, 6 angular acceleration,
// 7 force, 8 moment, 9 a set of force vectors, 10 a point relative to
// another point, 0 none.
int32_t VariableVectorKind(const TVariableInfo& Info);

// Installs the value and vector hooks of the descriptor unit.
void InstallVariableServices();
