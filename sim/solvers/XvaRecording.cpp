/*
 * Motion frames are converted to and from a stream of single-precision numbers, and a recording is
 * built under temporary names until it is complete. XvaFrameValues and ReadXvaFrame must keep the
 * same order: time, then q, v and a per member, reactions, contacts, railway values. A frame
 * carries no lengths or tags, so a replay needs a model with the same counts. A recording runs
 * from Begin through the writes to Finish, which moves the files to their final names; without
 * Finish they are discarded.
 */
#include "sim/solvers/XvaRecording.h"
#include "sim/solvers/RunCodes.h"

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/Paths.h"
#include "sim/errors/ErrorCodes.h"

namespace {

// A null Out still consumes Count values, which keeps the stream in step with the frame.
bool ReadSingles(std::istream& In, double* Out, int32_t Count) {
  for (int32_t i = 0; i < Count; ++i) {
    float f;
    if (!In.read(reinterpret_cast<char*>(&f), sizeof f)) return false;
    if (Out) Out[i] = double(f);
  }
  return true;
}

TXvaPauseWindowHook XvaPauseHook;

}  // namespace

int32_t XvaReplayInterval = 1;
bool XvaReplaying = false;

// The previous hook is returned, so a caller can put it back later.
TXvaPauseWindowHook SetXvaPauseWindowHook(TXvaPauseWindowHook Hook) {
  std::swap(Hook, XvaPauseHook);
  return Hook;
}

// Without a hook the answer is true, so nothing waits for a window.
bool XvaPauseWindow(bool OnlyContinue) { return XvaPauseHook ? XvaPauseHook(OnlyContinue) : true; }

// Unlike ReadXvaFrame, a failure here also closes the stream.
bool ReadXvaSingles(std::ifstream& In, double* Values, int32_t Count, const std::string& FileName) {
  if (ReadSingles(In, Values, Count)) return true;
  In.close();
  ReportError(RunCodeReadError, FileName, ErrorKind::Error);
  return false;
}

// The leading 1 is the time. Members with N = 3 and 2, one constraint and 4 contacts give 1 + 9 +
// 6 + 6 + 4 = 26.
int32_t XvaFrameLength(const TXvaFrameModel& M) {
  int32_t n = 1;
  for (const auto& m : M.Members) n += 3 * m.N;
  return n + 6 * M.ConstraintCount + M.ContactCount + M.RailwayCount;
}

void XvaFrameValues(double t, const TXvaFrameModel& M, bool ReactionsOn, std::vector<double>& Out) {
  Out.clear();
  Out.reserve(size_t(XvaFrameLength(M)));
  Out.push_back(t);
  for (const auto& m : M.Members) {
    if (m.N <= 0) continue;
    Out.insert(Out.end(), m.Q, m.Q + m.N);
    Out.insert(Out.end(), m.V, m.V + m.N);
    Out.insert(Out.end(), m.A, m.A + m.N);
  }
  // Zeros hold the place of reactions that are not recorded, so the frame length does not depend
  // on ReactionsOn.
  for (int32_t i = 0; i < 6 * M.ConstraintCount; ++i)
    Out.push_back(ReactionsOn && M.Reactions ? M.Reactions[i] : 0.0);
  if (M.ContactCount > 0) {
    const size_t Before = Out.size();
    if (M.WriteContacts) M.WriteContacts(Out);
    // The block is forced to the announced length whatever the callback appended: for a count of
    // 4, three values gain a zero and six lose two.
    Out.resize(Before + size_t(M.ContactCount), 0.0);
  }
  if (M.RailwayCount > 0) {
    const size_t Before = Out.size();
    if (M.WriteRailway) M.WriteRailway(Out);
    Out.resize(Before + size_t(M.RailwayCount), 0.0);
  }
}

// RecordCount is added to, not reset, and covers reactions, contacts and railway values but not
// time or motion. Failure midway leaves the parts already read in the model.
int32_t ReadXvaFrame(std::istream& In, const TXvaFrameModel& M, double& t, int32_t& RecordCount,
                     const std::string& FileName) {
  auto fail = [&]() {
    // Clearing the error state lets the caller go on using the stream, for example to seek.
    In.clear();
    ReportError(RunCodeReadError, FileName, ErrorKind::Error);
    return RunCodeReadError;
  };
  double time = 0;
  // The negated comparison also rejects NaN, and t is not changed until the time has passed.
  if (!ReadSingles(In, &time, 1) || !(std::fabs(time) <= 100000)) return fail();
  t = time;
  for (const auto& m : M.Members) {
    if (m.N <= 0) continue;
    if (!ReadSingles(In, m.Q, m.N)) return fail();
    if (m.QStored) std::memcpy(m.QStored, m.Q, sizeof(double) * size_t(m.N));
    if (!ReadSingles(In, m.V, m.N)) return fail();
    if (m.VStored) std::memcpy(m.VStored, m.V, sizeof(double) * size_t(m.N));
    if (!ReadSingles(In, m.A, m.N)) return fail();
  }
  for (int32_t c = 0; c < M.ConstraintCount; ++c) {
    if (!ReadSingles(In, M.Reactions ? M.Reactions + 6 * c : nullptr, 6)) return fail();
    RecordCount += 6;
  }
  if (M.ContactCount > 0) {
    // Reading into a local buffer first means the callback never sees a partly read block.
    std::vector<double> Contacts(size_t(M.ContactCount));
    if (!ReadSingles(In, Contacts.data(), M.ContactCount)) return fail();
    RecordCount += M.ContactCount;
    if (M.ReadContacts) M.ReadContacts(Contacts.data());
  }
  if (M.RailwayCount > 0) {
    std::vector<double> Railway(size_t(M.RailwayCount));
    if (!ReadSingles(In, Railway.data(), M.RailwayCount)) return fail();
    RecordCount += M.RailwayCount;
    if (M.ReadRailway) M.ReadRailway(Railway.data());
  }
  return 0;
}

TXvaRecording::~TXvaRecording() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  RemoveTemporaries();
}

// The error-code form of remove does not throw, which matters because the destructor calls this.
// Clearing the paths makes a second call do nothing.
void TXvaRecording::RemoveTemporaries() {
  std::error_code ec;
  if (!FTemp.empty()) std::filesystem::remove(FTemp, ec);
  if (!FCompanionTemp.empty()) std::filesystem::remove(FCompanionTemp, ec);
  FTemp.clear();
  FCompanionTemp.clear();
}

// A recording still open is dropped together with its temporaries before the new one starts.
int32_t TXvaRecording::Begin(const std::filesystem::path& Folder, const std::string& Name) {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  RemoveTemporaries();
  FFinal = Folder / (Name + ".xva");
  FCompanionFinal = Folder / (Name + ".xvp");
  RemoveStaleTemporaries(FFinal);
  RemoveStaleTemporaries(FCompanionFinal);
  const int fd = CreateTemporaryFile(FFinal, FTemp);
  if (fd >= 0) {
    FFile = ::fdopen(fd, "wb");
    // fdopen takes over the descriptor only on success; otherwise it must be closed here.
    if (!FFile) ::close(fd);
  }
  if (!FFile || std::fwrite(XvaMarker, 1, 4, FFile) != 4) {
    if (FFile) std::fclose(FFile);
    FFile = nullptr;
    // No temporary file was created in this case, so there is no path to remove.
    if (fd < 0) FTemp.clear();
    RemoveTemporaries();
    ReportError(RunCodeCreateError, FFinal.string(), ErrorKind::Error);
    return RunCodeCreateError;
  }
  return 0;
}

bool TXvaRecording::WriteCompanion(const std::function<bool(const std::string& Path)>& Write) {
  if (!FFile || !Write) return false;
  std::error_code ec;
  if (!FCompanionTemp.empty()) std::filesystem::remove(FCompanionTemp, ec);
  FCompanionTemp.clear();
  std::filesystem::path temp;
  const int fd = CreateTemporaryFile(FCompanionFinal, temp);
  // The descriptor is not needed, since Write gets the path and opens the file itself.
  if (fd >= 0) ::close(fd);
  if (fd < 0 || !Write(temp.string())) {
    if (fd >= 0) std::filesystem::remove(temp, ec);
    ReportError(RunCodeCreateError, FCompanionFinal.string(), ErrorKind::Error);
    return false;
  }
  // The path is kept only after Write succeeded, so Finish cannot publish a half-written
  // companion.
  FCompanionTemp = temp;
  return true;
}

bool TXvaRecording::WriteXvaSingles(const double* Values, size_t Count) {
  if (!FFile) return false;
  std::vector<float> f(Count);
  for (size_t i = 0; i < Count; ++i) f[i] = float(Values[i]);
  return std::fwrite(f.data(), sizeof(float), Count, FFile) == Count;
}

bool TXvaRecording::Finish() {
  if (!FFile) return false;
  bool ok = std::fflush(FFile) == 0;
  // The call stands left of && so that it runs even after a failed flush; the same order below
  // makes sure the file is closed. Syncing before the rename keeps the final name from pointing to
  // data not yet on disk.
  ok = (::fsync(fileno(FFile)) == 0) && ok;
  ok = (std::fclose(FFile) == 0) && ok;
  FFile = nullptr;
  std::error_code ec;
  if (ok) std::filesystem::rename(FTemp, FFinal, ec);
  if (!ok || ec) {
    RemoveTemporaries();
    ReportError(RunCodeWriteError, FFinal.string(), ErrorKind::Error);
    return false;
  }
  // The temporary name no longer exists after the rename, so a later RemoveTemporaries must not
  // act on it.
  FTemp.clear();
  if (!FCompanionTemp.empty()) {
    std::filesystem::rename(FCompanionTemp, FCompanionFinal, ec);
    // By now the .xva file is already in place and stays there, although the result is false.
    if (ec) {
      RemoveTemporaries();
      ReportError(RunCodeWriteError, FCompanionFinal.string(), ErrorKind::Error);
      return false;
    }
    FCompanionTemp.clear();
  }
  return true;
}
