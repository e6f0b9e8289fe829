#include "sim/solvers/XvFile.h"
#include "sim/solvers/RunCodes.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "elementbase/KeptFiles.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "sim/errors/ErrorCodes.h"

namespace {

constexpr int32_t TextCoordinateValue = 90983;
constexpr int32_t TextVelocityValue = 90984;
constexpr int32_t TextNoWholeValues = 93702;

}  // namespace

std::string XvHeader(const TSubsystemStates& Subs) {
  int64_t n = 0;
  for (const auto& s : Subs) n += s.StateLength;
  return "xv" + std::to_string(n);
}

namespace {

int32_t ReadXvBytes(const std::filesystem::path& Path, const std::string& Header,
                    const TSubsystemStates& Subs, std::string* Where) {
  std::ifstream in(Path, std::ios::binary);
  if (!in.is_open()) return RunCodeOpenError;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return RunCodeReadError;
  const size_t L = Header.size();
  if (bytes.size() < L) return RunCodeOpenError;
  for (size_t i = 0; i < L; ++i)
    if (std::tolower(static_cast<unsigned char>(bytes[i])) !=
        std::tolower(static_cast<unsigned char>(Header[i])))
      return RunCodeOpenError;
  size_t need = L;
  for (const auto& s : Subs) need += 16 * size_t(s.StateLength);
  // "xv50" is not the header "xv5" followed by data. A digit after the
  // header is the first byte of the state when the file holds exactly the
  // header and the state (a state of 0.3 begins with the byte "3"); a longer
  // header's state is at least ten times longer than this one.
  if (bytes.size() > L && std::isdigit(static_cast<unsigned char>(bytes[L])) &&
      bytes.size() != need)
    return RunCodeOpenError;
  if (bytes.size() < need) return RunCodeReadError;
  // A longer file may carry more values after the state, but only whole
  // ones: bytes that make no whole value mean bytes were inserted or lost
  // somewhere, and the state read would be shifted.
  if ((bytes.size() - need) % 8 != 0) {
    if (Where)
      *Where = FormatText(LoadString(TextNoWholeValues),
                          {Path.string(), std::to_string((bytes.size() - need) % 8),
                           std::to_string(bytes.size() - (bytes.size() - need) % 8)});
    return RunCodeReadError;
  }
  // Every value is a finite number before anything is taken; values beyond
  // the range of the recorded results are noted for the run's report.
  std::vector<std::pair<std::string, double>> huge;
  size_t at = L;
  for (size_t k = 0; k < Subs.size(); ++k) {
    const size_t n = size_t(Subs[k].StateLength);
    for (size_t j = 0; j < 2 * n; ++j, at += 8) {
      double x;
      std::memcpy(&x, bytes.data() + at, 8);
      if (RecordableNumber(x)) continue;
      const std::string what =
          FormatText(LoadString(j < n ? TextCoordinateValue : TextVelocityValue),
                     {std::to_string(j % n + 1), std::to_string(k + 1)});
      if (std::isfinite(x)) {
        huge.emplace_back(what, x);
        continue;
      }
      if (Where) *Where = Path.string() + ": " + what + " = " + RunValueText(x);
      return RunCodeNotFinite;
    }
  }
  for (const auto& [what, x] : huge) NoteRunInput(Path.string(), what, x);
  size_t pos = L;
  for (const auto& s : Subs) {
    const size_t n = 8 * size_t(s.StateLength);
    std::memcpy(s.Q, bytes.data() + pos, n);
    std::memcpy(s.V, bytes.data() + pos + n, n);
    pos += 2 * n;
  }
  return 0;
}

}  // namespace

int32_t ReadXvFile(const std::filesystem::path& Path, const std::string& Header,
                   const TSubsystemStates& Subs, std::string* Where) {
  const int32_t code = ReadXvBytes(Path, Header, Subs, Where);
  // A state that was refused is kept aside before the program writes its own
  // over it; a file that is not there has nothing to keep.
  if (code == 0)
    MarkReadWhole(Path);
  else if (code != RunCodeOpenError || std::filesystem::exists(Path))
    MarkReadIncomplete(Path);
  return code;
}

int32_t LoadInitialConditionsFile(const std::filesystem::path& Path, bool Report,
                                  const TSubsystemStates& Subs) {
  std::string where;
  const int32_t code = ReadXvFile(Path, XvHeader(Subs), Subs, &where);
  if (code != 0 && Report)
    ReportError(code, where.empty() ? Path.string() : where, ErrorKind::Error);
  return code;
}

int32_t LoadInitialConditions(const std::filesystem::path& Folder, const std::string& Name,
                              bool Report, const TSubsystemStates& Subs) {
  return LoadInitialConditionsFile(Folder / Name, Report, Subs);
}

std::string InitialConditionsBytes(const TSubsystemStates& Subs) {
  std::string bytes = XvHeader(Subs);
  for (const auto& s : Subs) {
    const size_t n = 8 * size_t(s.StateLength);
    bytes.append(reinterpret_cast<const char*>(s.Q), n);
    bytes.append(reinterpret_cast<const char*>(s.V), n);
  }
  return bytes;
}

int32_t SaveInitialConditions(const std::filesystem::path& Folder, const std::string& Name,
                              const TSubsystemStates& Subs) {
  const std::filesystem::path Path = Folder / Name;
  if (!KeepIncompleteAside(Path)) return RunCodeCreateError;
  if (!AtomicWriteText(Path, InitialConditionsBytes(Subs))) return RunCodeCreateError;
  MarkReadWhole(Path);
  return 0;
}
