// The pendulum example's model file copied into a folder of the test's own.
#pragma once

#include <filesystem>

// Creates Folder with a copy of examples/pendulum/input.dat; Folder.
inline std::filesystem::path CopyPendulumModel(const std::filesystem::path& Folder) {
  std::filesystem::create_directories(Folder);
  std::filesystem::copy_file(
      std::filesystem::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
      Folder / "input.dat");
  return Folder;
}
