/*
 * Reads force tables over the path and interpolates them at a path coordinate. Loading scales the
 * samples from kN to N and hands a row over only when all of them are finite, so evaluation needs
 * no check of its own. The three rows are independent and may differ in length.
 */
#include "railway/FileForce.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"

namespace fs = std::filesystem;

namespace {
constexpr double SampleStep = 0.1;  // m of path per value
constexpr int32_t TextSampleNotFinite = 90993;

std::string FindForceFile(const std::string& Name) {
  std::error_code Ec;
  if (Name.empty()) return {};
  if (fs::is_regular_file(Name, Ec)) return Name;
  const fs::path Bare = fs::path(Name).filename();
  if (Bare.empty()) return {};
  // The bare file name is tried here only after the name as given has failed; the installation
  // folder wins over the models folder.
  for (const fs::path& Dir : {fs::path(InstallRoot) / "bin/rw", fs::path(ModelsFolder)}) {
    const fs::path P = Dir / Bare;
    if (fs::is_regular_file(P, Ec)) return P.string();
  }
  return {};
}
}  // namespace

bool TFileForce::LoadFile(int32_t Row, const std::string& FileName) {
  if (Row < 1 || Row > 3) return true;
  const std::string Found = FindForceFile(FileName);
  if (Found.empty()) return true;
  const size_t R = static_cast<size_t>(Row - 1);
  FileNames[R] = Found;
  // Emptied before reading, so a later failure cannot leave the old samples under the new name.
  Samples[R].clear();
  std::ifstream In(Found, std::ios::binary);
  if (!In) return true;
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) return true;
  const size_t N = Bytes.size() / 4;
  std::vector<float> V(N);
  if (N > 0) std::memcpy(V.data(), Bytes.data(), N * 4);
  for (size_t I = 0; I < N; ++I) {
    // Kept unscaled so that the message quotes the number in the file; a finite 1e36 overflows a
    // float only after scaling.
    const float Read = V[I];
    V[I] *= 1000.0f;
    // A force that is no number would reach the bodies at every step.
    if (!std::isfinite(V[I])) {
      char Value[40];
      std::snprintf(Value, sizeof Value, "%.9g", double(Read));
      LoggedMessageDlg(
          FormatText(LoadString(TextSampleNotFinite), {Found, std::to_string(I + 1), Value}),
          mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  Samples[R] = std::move(V);
  return true;
}

std::array<double, 3> TFileForce::ValueAt(double X) const {
  std::array<double, 3> F{0, 0, 0};
  // Rounding after subtracting a half finds the segment: X = 0.27 gives K = 2 and B = 0.07, thus
  // 0.3 S[2] + 0.7 S[3].
  const double K = std::nearbyint(X / SampleStep - 0.5);
  const double B = X - SampleStep * K;
  for (size_t R = 0; R < 3; ++R) {
    const auto& S = Samples[R];
    // Compared as doubles, since size minus 2 would wrap round in unsigned arithmetic for a row
    // with fewer than two samples; here such a row gives 0.
    if (K < 0 || K > static_cast<double>(S.size()) - 2) continue;
    const size_t I = static_cast<size_t>(K);
    F[R] = (1 - B / SampleStep) * S[I] + B * S[I + 1] / SampleStep;
  }
  return F;
}
