// Temporary folders and data files for the railway tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "elementbase/MessageLog.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"

namespace railtest {

// A fresh folder below the system's temporary folder, removed afterwards;
// the message log is emptied and the batch mode set so no box is shown.
class TTempFolder {
 public:
  explicit TTempFolder(const std::string& Tag) {
    Dir = std::filesystem::temp_directory_path() /
          ("vx_rail_" + Tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    FOldBatch = BatchMode;
    BatchMode = 1;
    MessageLog->clear();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
  }
  ~TTempFolder() {
    BatchMode = FOldBatch;
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }
  std::string Write(const std::string& Name, const std::string& Text) const {
    const auto P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  std::string WriteFloats(const std::string& Name, const std::vector<float>& V) const {
    const auto P = Dir / Name;
    std::ofstream F(P, std::ios::binary);
    F.write(reinterpret_cast<const char*>(V.data()), static_cast<std::streamsize>(V.size() * 4));
    return P.string();
  }
  std::filesystem::path Dir;

 private:
  uint8_t FOldBatch = 0;
};

}  // namespace railtest
