/*
 * Supports the binding tests: it prepares model folders, has vxinput and vxsimul work on them, and
 * reads back what they leave. A test either places a prebuilt test library beside a written
 * description, or has a model generated through SharedModelFolder, which keeps one folder per name
 * and key for the whole program. When a cache directory is set, several test programs share such
 * builds under a file lock. The numeric helpers at the end cut recordings into frames or columns
 * and recompute accelerations and interpolated motions for comparison.
 */
#include "sim/binding/tests/BindingTestSupport.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "platform/Process.h"
#include "platform/tests/support/FileText.h"

std::vector<TLibEvent> LibEvents;

// C linkage keeps the name unmangled and default visibility keeps it exported, so a library loaded
// at run time can bind to it.
extern "C" __attribute__((visibility("default"))) void VxTestEvent(const char* Name, int32_t A,
                                                                   int32_t B) {
  LibEvents.push_back({Name, A, B});
}

int32_t CountEvents(const std::string& Name) {
  return int32_t(std::count_if(LibEvents.begin(), LibEvents.end(),
                               [&](const TLibEvent& E) { return E.Name == Name; }));
}

std::vector<TLibEvent> EventsNamed(const std::string& Name) {
  std::vector<TLibEvent> R;
  for (const TLibEvent& E : LibEvents)
    if (E.Name == Name) R.push_back(E);
  return R;
}

// The event list is emptied after the services are installed, so a test counts its own events
// alone.
void BindingTest::SetUp() {
  LoggedBatchTest::SetUp();
  InstallJointServices();
  InstallSimulationServices();
  LibEvents.clear();
  ClearRunCode();
}

// The model is closed while the test's hooks are still in place; they are reset only afterwards.
void BindingTest::TearDown() {
  MainObject.CloseModel();
  SimHooks = TSimHooks{};
  ClearRunCode();
  LoggedBatchTest::TearDown();
}

// Lines must end with a newline when not empty, because "with end;" is appended directly to it.
void BindingTest::WriteModel(const std::filesystem::path& Folder, const std::string& MainKeys,
                             const std::string& Lines) {
  WriteWholeFile(Folder / "input.dat",
                 "with main; version=30; " + MainKeys + "\n" + Lines + "with end;\n");
}

namespace {

// A test library stands for the one built from the folder's description:
// the description says its equations are valid (eqn_ok), as a build leaves
// it, unless it says something of its own. The key goes after the version,
// before a language key (reading eqn_ok resets the language).
void MarkEquationsValid(const std::filesystem::path& Folder) {
  const std::filesystem::path File = Folder / "input.dat";
  std::string Text = ReadAll(File);
  // The key counts as present wherever it stands in the text, so a description that sets it to
  // another value keeps that value.
  if (Text.empty() || Text.find("eqn_ok") != std::string::npos) return;
  const size_t Main = Text.find("with main;");
  if (Main == std::string::npos) return;
  size_t At = Main + std::string("with main;").size();
  const size_t Version = Text.find("version=", At);
  const size_t LineEnd = Text.find('\n', At);
  // A version key on a later line is ignored. For "with main; version=30; generation=direct;" the
  // insertion point moves behind "30;", which gives "with main; version=30; eqn_ok=true;
  // generation=direct;".
  if (Version != std::string::npos && Version < LineEnd) At = Text.find(';', Version) + 1;
  Text.insert(At, " eqn_ok=true;");
  WriteWholeFile(File, Text);
}

}  // namespace

// The description has to be written before this call, since without one there is nothing to mark.
// Marking it before the copy also keeps the library from being older than its description.
void BindingTest::PutLibrary(const std::filesystem::path& Folder, const std::string& Variant) {
  MarkEquationsValid(Folder);
  std::filesystem::create_directories(Folder);
  std::filesystem::copy_file(std::filesystem::path(VX_BINDING_TESTLIB_DIR) / (Variant + ".so"),
                             Folder / "VxTask.so",
                             std::filesystem::copy_options::overwrite_existing);
}

bool BindingTest::LogHas(const std::string& Text) const {
  for (const std::string& L : *MessageLog)
    if (L.find(Text) != std::string::npos) return true;
  return false;
}

void RunBindingTest::SetUp() {
  BindingTest::SetUp();
  InstallModelEvaluation();
  FSaved = IntegrationSettings;
}

// The trees are dropped last, after the base class has closed the model.
void RunBindingTest::TearDown() {
  IntegrationSettings = FSaved;
  BindingTest::TearDown();
  TreeList.clear();
}

// Log and output go beside the folder, not into it: /tmp/m gives /tmp/m.in.log and /tmp/m.in.out.
// Folder must therefore carry no trailing slash.
TProcessResult RunModelInput(const std::filesystem::path& Folder,
                             const std::vector<std::string>& Switches) {
  std::vector<std::string> Args{Folder.string()};
  Args.insert(Args.end(), Switches.begin(), Switches.end());
  Args.push_back("/F" + Folder.string() + ".in.log");
  return RunAndWait((std::filesystem::path(VX_BUILD_ROOT) / "bin" / "vxinput").string(), Args, {},
                    Folder.string() + ".in.out", 300000);
}

TProcessResult RunModelBatch(const std::filesystem::path& Folder) {
  return RunAndWait((std::filesystem::path(VX_BUILD_ROOT) / "bin" / "vxsimul").string(),
                    {Folder.string(), "/B", "/Xrun", "/F" + Folder.string() + ".sim.log"}, {},
                    Folder.string() + ".sim.out", 300000);
}

// The unit is named after the folder: a folder pend has pend/C/Clpend.hpp or
// pend/Pascal/Clpend.pas. A copy under another folder name would no longer match its unit.
std::filesystem::path UserUnitPath(const std::filesystem::path& Folder, bool Pascal) {
  const std::string Name = Folder.filename().string();
  return Pascal ? Folder / "Pascal" / ("Cl" + Name + ".pas")
                : Folder / "C" / ("Cl" + Name + ".hpp");
}

// Carriage returns are dropped so that multi-line marks written with plain newlines match whatever
// line ends the unit has.
std::string ReadUserUnit(const std::filesystem::path& Folder, bool Pascal) {
  std::string Text;
  for (char c : ReadAll(UserUnitPath(Folder, Pascal)))
    if (c != '\r') Text += c;
  return Text;
}

bool WriteUserUnit(const std::filesystem::path& Folder, bool Pascal, const std::string& Text) {
  return (std::ofstream(UserUnitPath(Folder, Pascal), std::ios::binary) << Text).good();
}

bool InsertAfter(std::string& Text, const std::string& Routine, const std::string& Mark,
                 const std::string& Code) {
  // The last occurrence of Routine is taken, which passes over earlier mentions such as a
  // declaration. With Routine "f()", Mark "{" and Code " y;", the text "f(); f() { x }" becomes
  // "f(); f() { y; x }". On false the text is unchanged.
  const size_t r = Text.rfind(Routine);
  const size_t m = r == std::string::npos ? r : Text.find(Mark, r);
  if (m == std::string::npos) return false;
  Text.insert(m + Mark.size(), Code);
  return true;
}

bool GenerateModelLibrary(const std::filesystem::path& Folder, const std::string& Text,
                          const std::string& Language) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder);
  // The temporary stream closes at the end of this statement, so the description is complete on
  // disk before vxinput starts.
  std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
  const TProcessResult R = RunModelInput(Folder, {"/G", "/C", Language});
  const bool Built = R.Ok() && fs::exists(Folder / "VxTask.so");
  if (!Built)
    ADD_FAILURE() << "no library for " << Folder << ": " << ReadAll(Folder.string() + ".in.log");
  return Built;
}

namespace {

// FNV-1a over the bytes of Text: the same in every test program of a build.
uint64_t TextHash(const std::string& Text, uint64_t H = 14695981039346656037ull) {
  // The unsigned type matters: a negative char would be sign-extended and flip the upper bits of H
  // for bytes from 0x80 up.
  for (unsigned char c : Text) H = (H ^ c) * 1099511628211ull;
  return H;
}

// Copies the folder From to To with the files' modification times: the
// build decides by them whether a library is older than its description.
void CopyWithTimes(const std::filesystem::path& From, const std::filesystem::path& To) {
  namespace fs = std::filesystem;
  fs::create_directories(To.parent_path());
  fs::copy(From, To, fs::copy_options::recursive);
  // A second pass is needed because fs::copy does not carry modification times over.
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(From))
    if (E.is_regular_file())
      fs::last_write_time(To / fs::relative(E.path(), From), E.last_write_time());
}

// Builds the model into Folder through the run's shared folder Cache: under
// an exclusive lock of the model's own, the first program builds it there
// and marks it done (1) or failed (0); every program copies it from there.
void BuildThroughCache(const std::filesystem::path& Cache, const std::string& Key,
                       const std::filesystem::path& Folder,
                       const std::function<bool(const std::filesystem::path&)>& Build) {
  namespace fs = std::filesystem;
  const std::string Name = Folder.filename().string();
  // Sixteen hexadecimal digits and the terminating null.
  char Hex[17];
  std::snprintf(Hex, sizeof Hex, "%016llx",
                static_cast<unsigned long long>(TextHash(Name + '\0' + Key)));
  const fs::path Tag = Cache / (Name + "-" + Hex);
  fs::create_directories(Cache);
  // The lock file lies beside Tag because Tag itself may be deleted below. O_CLOEXEC keeps
  // programs started by Build from inheriting the descriptor, which would hold the lock beyond
  // this process.
  const int Fd = ::open((Tag.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  ASSERT_GE(Fd, 0) << "no lock file beside " << Tag;
  while (::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // The last path part stays Name, so that names derived from the folder, such as the user unit's,
  // still fit after copying.
  const fs::path Done = Tag.string() + ".done", Built = Tag / Name;
  if (!fs::exists(Done)) {
    std::error_code Ec;
    // No marker means that nothing was built yet or that a builder ended midway, so remains are
    // cleared first. The error code overload tolerates a folder that does not exist.
    fs::remove_all(Tag, Ec);
    fs::create_directories(Built);
    const bool Ok = Build(Built);
    // Written only after Build returns, so an interrupted build is repeated by the next program.
    std::ofstream(Done) << (Ok ? "1" : "0");
  } else if (ReadAll(Done) != "1") {
    // Only programs that find a failed build come here; they repeat the log kept in the cache
    // instead of building again.
    ADD_FAILURE() << "no library for " << Built << ": " << ReadAll(Built.string() + ".in.log");
  }
  // After a failed build Folder is not created, though the caller still gets its path.
  if (ReadAll(Done) == "1") CopyWithTimes(Built, Folder);
  ::flock(Fd, LOCK_UN);
  ::close(Fd);
}

}  // namespace

const std::filesystem::path& SharedModelFolder(
    const std::string& Key, const std::string& Name,
    const std::function<bool(const std::filesystem::path&)>& Build) {
  static struct TRoot {
    TTempFolder Temp;
    std::map<std::string, std::filesystem::path> Folders;
  } Root;
  // The null character separates the parts, so "ab" with "c" and "a" with "bc" stay different.
  const std::string Id = Name + '\0' + Key;
  auto It = Root.Folders.find(Id);
  if (It != Root.Folders.end()) return It->second;
  // References into a std::map survive later insertions, so the returned path stays valid. The
  // entry exists before the build, so a failed build is not tried again in this program.
  std::filesystem::path& Folder = Root.Folders[Id];
  // The size already counts the new entry: the first model goes to 1/Name. The numbered parent
  // keeps models of equal name but different key apart.
  Folder = Root.Temp.Path / std::to_string(Root.Folders.size()) / Name;
  const char* Cache = std::getenv("VX_TEST_MODEL_CACHE");
  if (Cache != nullptr && *Cache != '\0') {
    BuildThroughCache(Cache, Key, Folder, Build);
  } else {
    std::filesystem::create_directories(Folder);
    Build(Folder);
  }
  return Folder;
}

const std::filesystem::path& SharedModelLibrary(const std::string& Name, const std::string& Text,
                                                const std::vector<std::filesystem::path>& Files) {
  // The std::string is needed: added to a bare literal, '\0' would be a pointer offset of 0 and
  // vanish. The leading word keeps these keys apart from those of GeneratedModelFolder.
  std::string Key = std::string("library") + '\0' + Text;
  for (const std::filesystem::path& F : Files)
    Key += '\0' + F.filename().string() + '\0' + ReadAll(F);
  return SharedModelFolder(Key, Name, [&](const std::filesystem::path& Folder) {
    // The files must be in place before generation. Two of the same file name make copy_file
    // throw.
    for (const std::filesystem::path& F : Files)
      std::filesystem::copy_file(F, Folder / F.filename());
    return GenerateModelLibrary(Folder, Text);
  });
}

const std::filesystem::path& GeneratedExample(const std::string& Name) {
  return SharedModelLibrary(
      Name, ReadAll(std::filesystem::path(VX_SOURCE_ROOT) / "examples" / Name / "input.dat"));
}

const std::filesystem::path& GeneratedModelFolder(const std::filesystem::path& Rel) {
  namespace fs = std::filesystem;
  const fs::path From = fs::path(VX_SOURCE_ROOT) / Rel;
  bool Plain = true;
  for (const fs::directory_entry& E : fs::directory_iterator(From))
    if (E.path().filename() != "input.dat" && E.path().filename() != "last.icf") Plain = false;
  // A folder with nothing else to build from shares its library with any model of the same name
  // and text; its last.icf is not copied.
  if (Plain) return SharedModelLibrary(Rel.filename().string(), ReadAll(From / "input.dat"));
  std::string Key = "folder";
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(From))
    if (E.is_regular_file())
      Key += '\0' + fs::relative(E.path(), From).string() + '\0' + ReadAll(E.path());
  return SharedModelFolder(Key, Rel.filename().string(), [&](const fs::path& Folder) {
    fs::copy(From, Folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const TProcessResult R = RunModelInput(Folder, {"/G", "/C", "/L1"});
    // EXPECT rather than ASSERT, because ASSERT returns void and this lambda returns a bool.
    EXPECT_TRUE(R.Ok()) << ReadAll(Folder.string() + ".in.log");
    return R.Ok();
  });
}

std::string RunBatchRecording(const std::filesystem::path& Folder, const std::string& Settings) {
  namespace fs = std::filesystem;
  std::ofstream(Folder / "last.icf") << "icf\nwith integr;\n" << Settings << "with end;\n";
  std::error_code Ec;
  // Without this, a failed run would hand back the recording of an earlier one.
  fs::remove(Folder / "run.xva", Ec);
  const TProcessResult R = RunModelBatch(Folder);
  EXPECT_TRUE(R.Ok()) << "run of " << Folder << ": " << ReadAll(Folder.string() + ".sim.log");
  return fs::exists(Folder / "run.xva") ? ReadAll(Folder / "run.xva") : std::string();
}

// The caller supplies the frame count, and a recording that does not divide evenly gives an empty
// result. For 28 bytes and 2 frames there are 6 floats, 3 per frame, and the second frame starts
// at byte 16.
std::vector<std::vector<float>> RecordingFrames(const std::string& Xva, size_t Frames) {
  std::vector<std::vector<float>> Out;
  if (Frames == 0 || Xva.size() < 4 || Xva.substr(0, 4) != "xva.") return Out;
  const size_t Floats = (Xva.size() - 4) / sizeof(float);
  // A recording of no frame (its marker alone) has no frames to cut.
  if (Floats == 0 || Floats % Frames != 0 || (Xva.size() - 4) % sizeof(float) != 0) return Out;
  const size_t L = Floats / Frames;
  for (size_t f = 0; f < Frames; ++f) {
    Out.emplace_back(L);
    std::memcpy(Out.back().data(), Xva.data() + 4 + f * L * sizeof(float), L * sizeof(float));
  }
  return Out;
}

// Here each quantity's values lie together and no marker precedes them. With Count 3, 24 bytes
// give 2 values per column, and the second column starts at byte 8.
std::vector<std::vector<float>> ResultColumns(const std::filesystem::path& Sgr, size_t Count) {
  const std::string B = ReadAll(Sgr);
  std::vector<std::vector<float>> C;
  if (Count == 0 || B.empty() || B.size() % (Count * 4) != 0) return C;
  const size_t m = B.size() / (Count * 4);
  for (size_t k = 0; k < Count; ++k) {
    C.emplace_back(m);
    std::memcpy(C.back().data(), B.data() + k * m * 4, m * 4);
  }
  return C;
}

// Solves M a = -f by Gaussian elimination; the tree's mass matrix and forces must already be
// evaluated at the wanted state. Only the lower triangle of MassRows is read and mirrored. M = [2
// 1; 1 2] with f = (-3, -3) reduces the second row to 1.5 a = 1.5 and yields a = (1, 1).
std::vector<double> DenseTreeAccelerations() {
  TSimSubsystem& S = *SimSubsystems[1];
  const size_t n = size_t(S.NCoords);
  std::vector<double> a(n), M(n * n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = -S.ForceVector()[i];
    for (size_t j = 0; j <= i; ++j) M[i * n + j] = M[j * n + i] = S.MassRows[i][j];
  }
  for (size_t c = 0; c < n; ++c)  // symmetric positive definite: no pivoting
    for (size_t r = c + 1; r < n; ++r) {
      const double f = M[r * n + c] / M[c * n + c];
      for (size_t k = c; k < n; ++k) M[r * n + k] -= f * M[c * n + k];
      a[r] -= f * a[c];
    }
  // The test precedes the decrement, so the unsigned index runs from n-1 down to 0 without
  // wrapping.
  for (size_t r = n; r-- > 0;) {
    for (size_t k = r + 1; k < n; ++k) a[r] -= M[r * n + k] * a[k];
    a[r] /= M[r * n + r];
  }
  return a;
}

// Each row of M holds t, then n coordinates, n velocities and n accelerations. At least two rows
// with strictly increasing times are required.
double HermiteAt(const std::vector<std::vector<double>>& M, size_t n, double t, size_t i,
                 bool Velocity) {
  auto it = std::lower_bound(M.begin(), M.end(), t,
                             [](const std::vector<double>& s, double x) { return s[0] < x; });
  // These two moves keep a valid pair of rows. With times 0, 0.1 and 0.2, t = 0 uses the first
  // interval, t = 0.1 its end (s = 1), and t = 0.25 extrapolates from the last.
  if (it == M.begin()) ++it;
  if (it == M.end()) --it;
  const std::vector<double>& a = *(it - 1);
  const std::vector<double>& b = *it;
  const double h = b[0] - a[0], s = (t - a[0]) / h;
  const double s2 = s * s, s3 = s2 * s, s4 = s3 * s, s5 = s4 * s;
  // The polynomial runs over s from 0 to 1, so velocities are scaled by h and accelerations by h
  // squared; the division by h at the end undoes this for the velocity.
  const double q0 = a[1 + i], v0 = a[1 + n + i] * h, a0 = a[1 + 2 * n + i] * h * h;
  const double q1 = b[1 + i], v1 = b[1 + n + i] * h, a1 = b[1 + 2 * n + i] * h * h;
  if (!Velocity)
    return q0 * (1 - 10 * s3 + 15 * s4 - 6 * s5) + v0 * (s - 6 * s3 + 8 * s4 - 3 * s5) +
           a0 * (s2 - 3 * s3 + 3 * s4 - s5) / 2 + q1 * (10 * s3 - 15 * s4 + 6 * s5) +
           v1 * (-4 * s3 + 7 * s4 - 3 * s5) + a1 * (s3 - 2 * s4 + s5) / 2;
  const double d = q0 * (-30 * s2 + 60 * s3 - 30 * s4) + v0 * (1 - 18 * s2 + 32 * s3 - 15 * s4) +
                   a0 * (2 * s - 9 * s2 + 12 * s3 - 5 * s4) / 2 +
                   q1 * (30 * s2 - 60 * s3 + 30 * s4) + v1 * (-12 * s2 + 28 * s3 - 15 * s4) +
                   a1 * (3 * s2 - 8 * s3 + 5 * s4) / 2;
  return d / h;
}
