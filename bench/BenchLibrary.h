// What the library benchmarks share: VxInput builds a model's library, the
// harness loads it with no applied loads and makes its instance memory.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modellib/tests/harness/LibHarness.h"
#include "platform/Process.h"

// Runs VxInput with Args in WorkDir (Timeout in ms) and loads Lib into H, a
// harness of one subsystem of Bodies bodies: loads zero, data initialised,
// the instance memory made. Empty when the library is ready, else what
// failed (VxInput's output or the loader's error).
inline std::string BuildAndLoadLibrary(const std::vector<std::string>& Args,
                                       const std::filesystem::path& WorkDir, int32_t Timeout,
                                       const std::filesystem::path& Lib, int Bodies,
                                       std::unique_ptr<TLibHarness>& H) {
  const TProcessResult R = RunAndCapture(VX_VXINPUT_BIN, Args, WorkDir, Timeout);
  if (!R.Ok()) return "vxinput failed: " + R.Output;
  H = std::make_unique<TLibHarness>(1, Bodies);
  if (!H->Load(Lib)) return H->LastError();
  for (int b = 0; b < Bodies; ++b)
    for (int i = 0; i < 3; ++i) H->Conn.bForce[0][b][i] = H->Conn.bMoment[0][b][i] = 0;
  H->InitData();
  H->ProcAs<void (*)(int32_t)>("InPzMem")(1);
  return {};
}
