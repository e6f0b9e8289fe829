#include "railway/FileForce.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/Globals.h"

namespace fs = std::filesystem;

namespace {
constexpr double SampleStep = 0.1;  // m of path per value

std::string FindForceFile(const std::string& Name) {
  std::error_code Ec;
  if (Name.empty()) return {};
  if (fs::is_regular_file(Name, Ec)) return Name;
  const fs::path Bare = fs::path(Name).filename();
  if (Bare.empty()) return {};
  for (const fs::path& Dir : {fs::path(InstallRoot) / "bin/rw", fs::path(ModelsFolder)}) {
    const fs::path P = Dir / Bare;
    if (fs::is_regular_file(P, Ec)) return P.string();
  }
  return {};
}
}  // namespace

void TFileForce::LoadFile(int32_t Row, const std::string& FileName) {
  if (Row < 1 || Row > 3) return;
  const std::string Found = FindForceFile(FileName);
  if (Found.empty()) return;
  const size_t R = static_cast<size_t>(Row - 1);
  FileNames[R] = Found;
  Samples[R].clear();
  std::ifstream In(Found, std::ios::binary);
  if (!In) return;
  std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  if (In.bad()) return;
  const size_t N = Bytes.size() / 4;
  std::vector<float> V(N);
  if (N > 0) std::memcpy(V.data(), Bytes.data(), N * 4);
  for (float& X : V) X *= 1000.0f;
  Samples[R] = std::move(V);
}

std::array<double, 3> TFileForce::ValueAt(double X) const {
  std::array<double, 3> F{0, 0, 0};
  const double K = std::nearbyint(X / SampleStep - 0.5);
  const double B = X - SampleStep * K;
  for (size_t R = 0; R < 3; ++R) {
    const auto& S = Samples[R];
    if (K < 0 || K > static_cast<double>(S.size()) - 2) continue;
    const size_t I = static_cast<size_t>(K);
    F[R] = (1 - B / SampleStep) * S[I] + B * S[I + 1] / SampleStep;
  }
  return F;
}
