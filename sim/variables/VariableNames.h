// The standard short name and comment of a variable, made from its
// descriptor and the open model. The model's names come through the naming
// services that the simulation installs; without them every element name is
// empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/variables/VariableInfo.h"

struct TVariableNameServices {
  // The full dotted name (from the root model) of element n (from 1) of an
  // element kind (2 joints, 4 bipolar, 5 linear, 6 contact, 7 applied,
  // 8 special forces) in subsystem s; empty when there is none.
  std::function<std::string(int32_t Kind, int32_t n, int32_t s)> ElementFullName;
  // The name of body n of subsystem s ("Base0" for 0), and its full name.
  std::function<std::string(int32_t n, int32_t s)> BodyName;
  std::function<std::string(int32_t n, int32_t s)> BodyFullName;
  // The name of joint n of subsystem s.
  std::function<std::string(int32_t n, int32_t s)> JointName;
  // The element's own type within its kind (a linear force's, a special
  // force's); -1 when there is no such element.
  std::function<int32_t(int32_t Kind, int32_t n, int32_t s)> ElementType;
  // The full names of the element's first and second bodies.
  std::function<std::string(int32_t Kind, int32_t n, int32_t s, int32_t Side)> ElementBodyName;
  // The name of user vector n (from 1).
  std::function<std::string(int32_t n)> UserVectorName;
};

// Installs the model's names; returns the services installed before.
TVariableNameServices SetVariableNameServices(TVariableNameServices Services);

// "x", "y", "z", "m", "v", "Kd" for components 0..5; empty otherwise.
std::string ComponentLetter(int32_t Component);
// The standard short name of Info, named as a variable of kind Kind.
void MakeVariableName(int32_t Kind, const TVariableInfo& Info, std::string& Name);
// The standard comment of Info, described as a variable of kind Kind.
void MakeVariableComment(int32_t Kind, const TVariableInfo& Info, std::string& Comment);

// The language text of the comment of a relative acceleration of two points.
constexpr int32_t TextRelativeAccelerationOfPoints = 90480;
