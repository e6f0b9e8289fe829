// What the library services share: the failure of a service call, the
// subsystem and body counts a number is checked against, and 3-vectors read
// from and written to the library's arrays (nil pointers allowed).
#pragma once

#include <cstdint>
#include <string>

#include "sim/binding/MainObject.h"
#include "sim/binding/SimMath.h"
#include "sim/errors/ErrorCodes.h"

namespace servicesupport {

// The service's error with its name; the run stops after the step.
inline void Fail(int32_t Code, const std::string& Name) {
  ReportError(Code, Name, ErrorKind::Error);
  SetRunCode(RunCodes::StoppedByModel);
}

// Subsystem isubs (from 1), or nil for a number outside the open model.
inline TSimSubsystem* SubsysAt(int32_t isubs) {
  if (isubs < 1 || isubs > SubsystemCount || size_t(isubs) >= SimSubsystems.size()) return nullptr;
  return SimSubsystems[size_t(isubs)].get();
}

// The bodies of subsystem isubs, the frame not counted; 0 for a bad number.
inline int32_t BodyCount(int32_t isubs) {
  TSimSubsystem* S = SubsysAt(isubs);
  return S != nullptr ? int32_t(S->Bodies.size()) - 1 : 0;
}

inline simmath::V3 In(const double* p) {
  return p != nullptr ? simmath::V3{p[0], p[1], p[2]} : simmath::V3{};
}

inline void Out(const simmath::V3& v, double* p) {
  if (p == nullptr) return;
  for (size_t i = 0; i < 3; ++i) p[i] = v[i];
}

}  // namespace servicesupport
