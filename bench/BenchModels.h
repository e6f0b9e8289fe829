// What the run benchmarks share: VxInput derives and builds a model's
// library before the timed part.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Process.h"

// Has VxInput derive and build the model in Folder with g++. Empty when
// VxTask.so came of it, else "vxinput did not build <What>: " and VxInput's
// output.
inline std::string GenerateBenchLibrary(const std::filesystem::path& Folder,
                                        const std::string& What) {
  const TProcessResult R =
      RunAndCapture(VX_VXINPUT_BIN, {Folder.string(), "/G", "/C", "/L1"}, {}, 600000);
  if (R.Ok() && std::filesystem::exists(Folder / "VxTask.so")) return {};
  return "vxinput did not build " + What + ": " + R.Output;
}
