/*
 * Simulation state is kept here in three forms: fixation flags as a byte file, general flags as a
 * byte file, and whole states as rows of a table in memory. The file writers build the full
 * content first and pass it to AtomicWriteFile in one piece. SaveStateRow and RestoreStateRow
 * share SavedStates and walk the subsystems in the same order. Neither the fixation file nor a row
 * marks where a subsystem ends, so the total length is the one check that the data fit the model.
 */
#include "sim/solvers/StateFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/Paths.h"
#include "sim/solvers/RunCodes.h"

// Row 1 has length 0 until it is saved, so restoring it for a model with state copies nothing and
// returns 0.
std::vector<std::vector<double>> SavedStates(1);

namespace {

int64_t TotalCoordinates(const TSubsystemStates& Subs) {
  int64_t n = 0;
  for (const auto& s : Subs) n += s.CoordCount;
  return n;
}

int64_t TotalStateLength(const TSubsystemStates& Subs) {
  int64_t n = 0;
  for (const auto& s : Subs) n += s.StateLength;
  return n;
}

// With the error code passed in, a path that cannot be examined counts as missing instead of
// throwing; so does a directory.
bool Exists(const std::filesystem::path& Path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(Path, ec);
}

}  // namespace

bool SaveFixFile(const std::filesystem::path& Path, const TSubsystemStates& Subs) {
  std::string bytes;
  bytes.reserve(size_t(TotalCoordinates(Subs)));
  for (const auto& s : Subs)
    for (int32_t i = 0; i < s.CoordCount; ++i) bytes.push_back(s.Fix[i] == 1 ? 1 : 0);
  if (AtomicWriteFile(Path, bytes)) return true;
  ReportSolverCode(RunCodeWriteError, Path.string());
  return false;
}

bool ReadFixFile(const std::filesystem::path& Path, const TSubsystemStates& Subs) {
  if (!Exists(Path)) return false;
  std::ifstream in(Path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be read, or one written for another model size,
  // changes nothing.
  if (!in.is_open() || in.bad() || int64_t(bytes.size()) != TotalCoordinates(Subs)) return true;
  // k runs on across subsystems: with 3 and 2 coordinates, byte 3 belongs to the first coordinate
  // of the second.
  size_t k = 0;
  for (const auto& s : Subs)
    for (int32_t i = 0; i < s.CoordCount; ++i, ++k) {
      // SaveFixFile writes a flag 2 as byte 0, so byte 0 must leave a 2 standing; byte 1 replaces
      // even a 2.
      if (bytes[k] == 1)
        s.Fix[i] = 1;
      else if (s.Fix[i] != 2)
        s.Fix[i] = 0;
    }
  return true;
}

// An empty file leaves Flags as they were, though the result is 1.
uint8_t ReadByteFlagsFile(const std::filesystem::path& Path, std::vector<int32_t>& Flags) {
  if (!Exists(Path)) return 0;
  std::ifstream in;
  // A failed open sets failbit, which is not in this mask, so the test below can throw with the
  // path in the message.
  in.exceptions(std::ios::badbit);
  in.open(Path, std::ios::binary);
  if (!in) throw std::ios_base::failure("cannot open " + Path.string());
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!bytes.empty()) {
    Flags.resize(bytes.size());
    // Going through uint8_t keeps the values in 0..255: byte 0xFF becomes 255, not -1.
    for (size_t i = 0; i < bytes.size(); ++i) Flags[i] = uint8_t(bytes[i]);
  }
  return 1;
}

int32_t WriteByteFlagsFile(const std::filesystem::path& Path, const std::vector<int32_t>& Flags) {
  std::string bytes(Flags.size(), '\0');
  for (size_t i = 0; i < Flags.size(); ++i) bytes[i] = char(uint8_t(Flags[i] & 0xFF));
  if (AtomicWriteFile(Path, bytes)) return 1;
  LoggedMessageDlg(FormatText(LoadString(461), {Path.string()}), mtError, TMsgDlgButtons{mbOK});
  return 0;
}

// A missing Dialog acts like a cancelled one.
int32_t SaveByteFlagsFile(const std::vector<int32_t>& Flags, const std::string& Filter,
                          const TSavePathDialog& Dialog) {
  const std::string path = Dialog ? Dialog(Filter) : std::string();
  if (path.empty()) return 0;
  return WriteByteFlagsFile(path, Flags);
}

void SaveStateRow(int32_t Row, const TSubsystemStates& Subs) {
  if (Row < 1) return;
  // Rows skipped by the growth stay empty, and the length check of RestoreStateRow then refuses
  // them for a model with state.
  if (int64_t(SavedStates.size()) < Row) SavedStates.resize(size_t(Row));
  std::vector<double>& r = SavedStates[size_t(Row - 1)];
  // State lengths 3 and 2 give 10 values: q at 0..2 and v at 3..5, then q at 6..7 and v at 8..9.
  r.assign(size_t(2 * TotalStateLength(Subs)), 0.0);
  double* p = r.data();
  for (const auto& s : Subs) {
    if (s.StateLength <= 0) continue;
    std::memcpy(p, s.Q, sizeof(double) * size_t(s.StateLength));
    p += s.StateLength;
    std::memcpy(p, s.V, sizeof(double) * size_t(s.StateLength));
    p += s.StateLength;
  }
}

int32_t RestoreStateRow(int32_t Row, bool AlsoPredicted, const TSubsystemStates& Subs) {
  if (Row < 1 || int64_t(SavedStates.size()) < Row) return int32_t(SavedStates.size());
  const std::vector<double>& r = SavedStates[size_t(Row - 1)];
  // This check precedes the first copy, so a refused row leaves the whole state untouched.
  if (int64_t(r.size()) != 2 * TotalStateLength(Subs)) return int32_t(r.size());
  const double* p = r.data();
  for (const auto& s : Subs) {
    if (s.StateLength <= 0) continue;
    const size_t n = sizeof(double) * size_t(s.StateLength);
    std::memcpy(s.Q, p, n);
    if (AlsoPredicted && s.QStored) std::memcpy(s.QStored, p, n);
    p += s.StateLength;
    std::memcpy(s.V, p, n);
    if (AlsoPredicted && s.VStored) std::memcpy(s.VStored, p, n);
    p += s.StateLength;
  }
  return int32_t(r.size());
}

bool FilesEqual(const std::filesystem::path& PathA, const std::filesystem::path& PathB) {
  if (!Exists(PathA) || !Exists(PathB)) return false;
  std::ifstream a(PathA, std::ios::binary), b(PathB, std::ios::binary);
  if (!a || !b) return false;
  constexpr std::streamsize Block = 1000;
  char ba[Block], bb[Block];
  for (;;) {
    a.read(ba, Block);
    b.read(bb, Block);
    const std::streamsize na = a.gcount(), nb = b.gcount();
    if (na != nb || std::memcmp(ba, bb, size_t(na)) != 0) return false;
    // Both counts are equal here, so a short block ends both files. Files of exactly 2000 bytes
    // need a third read, which yields 0 bytes and ends the loop.
    if (na < Block) return true;
  }
}
