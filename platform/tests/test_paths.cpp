#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

TEST(PathsTest, InstallFilesAreFoundWithoutCase) {
  TTempDir root;
  fs::create_directories(root / "bin/graph");
  fs::create_directories(root / "Components/car/Suspension/McPherson");
  WriteFileBytes(root / "bin/graph/Body.vxi", "x");
  WriteFileBytes(root / "Components/car/Suspension/McPherson/input.dat", "x");
  WriteFileBytes(root / "bin/graph/pic.vxi", "lower");
  WriteFileBytes(root / "bin/graph/PIC.vxi", "upper");

  const std::vector<std::pair<std::string, fs::path>> found = {
      {"\\Bin\\Graph\\body.VXI", root / "bin/graph/Body.vxi"},
      {"bin/graph/Body.vxi", root / "bin/graph/Body.vxi"},
      {"/BIN//./graph/BODY.vxi", root / "bin/graph/Body.vxi"},
      {"components\\CAR\\suspension\\mcpherson\\Input.dat",
       root / "Components/car/Suspension/McPherson/input.dat"},
      {"bin\\graph\\PIC.vxi", root / "bin/graph/PIC.vxi"},  // exact spelling first
      {"bin\\graph\\pic.vxi", root / "bin/graph/pic.vxi"},
      {"bin", root / "bin"},
  };
  for (const auto& [rel, want] : found) {
    std::optional<fs::path> got = ResolveInstallPath(root.Path(), rel);
    ASSERT_TRUE(got.has_value()) << rel;
    EXPECT_EQ(*got, want) << rel;
  }
  // Two spellings that differ only in case, neither exact: the same choice
  // on every call.
  EXPECT_EQ(ResolveInstallPath(root.Path(), "bin/graph/Pic.vxi"), root / "bin/graph/PIC.vxi");

  for (const char* rel : {"bin/graph/missing.vxi", "bin/../bin/graph/Body.vxi", "..",
                          "bin/graph/Body.vxi/x", "bin\\..\\..\\etc"})
    EXPECT_FALSE(ResolveInstallPath(root.Path(), rel).has_value()) << rel;
}

// Every path the programs build into their installation tree, found in
// their sources (a path joined onto InstallRoot, looked up with
// ResolveInstallPath or appended to it), against the installation the build
// folder is: a joined path names a file or folder exactly as it is
// installed, a looked-up one is found by the resolver. Only the parts an
// installation goes without (help, the language installer, the
// body-information library, the office template) may be missing. A new
// path in the sources joins the check by itself.
TEST(PathsTest, EveryInstallationPathTheProgramsBuildIsInstalled) {
  const fs::path Source = VX_SOURCE_ROOT, Build = VX_BUILD_ROOT;
  const std::set<std::string> AbsentByDesign = {
      "help",          "help/lessons.html", "bin/Mirosan", "locals/vxinput.enu",
      "bin/Sarvik.so", "bin/libSarvik.so",  "Templates",   "templates/template1.xls"};
  const std::regex Joined(R"re(path\(InstallRoot\)((?:\s*/\s*"[^"]*")+))re");
  const std::regex Segment(R"re("([^"]*)")re");
  const std::regex Looked(R"re(ResolveInstallPath\(InstallRoot,\s*(?:std::string\()?"([^"]*)")re");
  const std::regex Appended(R"re(InstallRoot\s*\+\s*"([^"]*)")re");
  // Relative path -> (looked up without case, the file that builds it).
  std::map<std::string, std::pair<bool, std::string>> Paths;
  auto Add = [&](std::string Rel, bool Resolved, const fs::path& File) {
    for (char& C : Rel)
      if (C == '\\') C = '/';
    while (!Rel.empty() && Rel.front() == '/') Rel.erase(Rel.begin());
    while (!Rel.empty() && Rel.back() == '/') Rel.pop_back();
    Paths.emplace(Rel, std::make_pair(Resolved, fs::relative(File, Source).string()));
  };
  for (auto It = fs::recursive_directory_iterator(Source); It != fs::recursive_directory_iterator();
       ++It) {
    const fs::path& P = It->path();
    const std::string Name = P.filename().string();
    if (It->is_directory() && (Name == "tests" || Name.front() == '.' || P == Build ||
                               fs::exists(P / "CMakeCache.txt"))) {
      It.disable_recursion_pending();
      continue;
    }
    if (P.extension() != ".cpp" && P.extension() != ".h") continue;
    std::ifstream In(P);
    std::stringstream Text;
    Text << In.rdbuf();
    const std::string S = Text.str();
    if (S.find("InstallRoot") == std::string::npos) continue;
    for (std::sregex_iterator M(S.begin(), S.end(), Joined), E; M != E; ++M) {
      const std::string Segments = (*M)[1];
      std::string Rel;
      for (std::sregex_iterator G(Segments.begin(), Segments.end(), Segment); G != E; ++G)
        Rel += (Rel.empty() ? "" : "/") + (*G)[1].str();
      Add(Rel, false, P);
    }
    for (std::sregex_iterator M(S.begin(), S.end(), Looked), E; M != E; ++M) Add((*M)[1], true, P);
    for (std::sregex_iterator M(S.begin(), S.end(), Appended), E; M != E; ++M)
      Add((*M)[1], false, P);
  }
  // The sources build the rail picture's file, the profile folders and the
  // programs' own files among others.
  for (const char* Known : {"bin/graph/Rail.vxi", "bin/rw/prf", "bin/vxsimul", "com"})
    EXPECT_EQ(Paths.count(Known), 1u) << Known;
  for (const auto& [Rel, How] : Paths) {
    SCOPED_TRACE(Rel + " (" + How.second + ")");
    if (AbsentByDesign.count(Rel) != 0) continue;
    if (How.first)
      EXPECT_TRUE(ResolveInstallPath(Build, Rel).has_value());
    else
      EXPECT_TRUE(fs::exists(Build / Rel));
  }
}

TEST(PathsTest, PlainNamesStayInTheirFolder) {
  const std::vector<std::pair<std::string, bool>> names = {{"model.dat", true},
                                                           {"...", true},
                                                           {".hidden", true},
                                                           {"имя файла", true},
                                                           {"", false},
                                                           {".", false},
                                                           {"..", false},
                                                           {"../x", false},
                                                           {"a/b", false},
                                                           {"a\\b", false},
                                                           {"/etc/passwd", false},
                                                           {std::string("a\0b", 3), false}};
  for (const auto& [name, plain] : names) {
    EXPECT_EQ(IsPlainName(name), plain) << name;
    EXPECT_EQ(SafeJoin("/models/car", name).has_value(), plain) << name;
  }
  EXPECT_EQ(SafeJoin("/models/car", "input.dat"), fs::path("/models/car/input.dat"));
}

TEST(PathsTest, ValuesJoinedOntoAFolder) {
  const fs::path f = "/models/car";
  EXPECT_EQ(JoinInsideFolder(f, "/data/run.icf"), fs::path("/data/run.icf"));
  EXPECT_EQ(JoinInsideFolder(f, "run.icf"), fs::path("/models/car/run.icf"));
  EXPECT_EQ(JoinInsideFolder(f, "sub\\run.icf"), fs::path("/models/car/sub/run.icf"));
  EXPECT_EQ(JoinInsideFolder(f, "./sub/run.icf"), fs::path("/models/car/sub/run.icf"));
  for (const char* bad : {"../x", "..\\x", "sub/../../x", "", "."})
    EXPECT_FALSE(JoinInsideFolder(f, bad).has_value()) << bad;
}

TEST(PathsTest, AtomicWriteCreatesAndReplaces) {
  TTempDir dir;
  const fs::path file = dir / "data.txt";
  std::string err;
  ASSERT_TRUE(AtomicWriteFile(file, "first", &err)) << err;
  EXPECT_EQ(SlurpFile(file), "first");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(AtomicWriteFile(file, std::string("se\0cond", 7), &err)) << err;
  EXPECT_EQ(SlurpFile(file), std::string("se\0cond", 7));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its mode
  ASSERT_TRUE(AtomicWriteFile(file, "", &err)) << err;
  EXPECT_EQ(fs::file_size(file), 0u);
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  EXPECT_FALSE(AtomicWriteFile(dir / "no/such/folder/x.txt", "x", &err));
  EXPECT_NE(err, "");
  fs::create_directories(dir / "sub");
  EXPECT_FALSE(AtomicWriteFile(dir / "sub", "x", &err));  // a folder is not replaced
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
}

// A killed writer leaves its temporary file behind: the next write removes
// those of the file's own naming whose process is gone, and nothing else; a
// write told not to look leaves them all; the sweep of the folder removes
// those of every file name.
TEST(PathsTest, AtomicWriteRemovesTemporariesOfDeadWriters) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead);
  const std::string me = std::to_string(getpid());
  struct Case {
    std::string name;
    bool byWrite, bySweep;
  };
  const Case cases[] = {
      {".input.dat.tmp" + d + "_0_123", true, true},
      {".input.dat.tmp" + d + "_17_5", true, true},
      {".input.dat.tmp" + me + "_0_1", false, false},  // this process may still be writing it
      {".input.dat.tmp1_0_1", false, false},           // a running process
      {".input.dat.tmp" + d + "_0_x", false, false},   // not our naming
      {".input.dat.tmp" + d + "_0", false, false},     // not our naming
      {".other.dat.tmp" + d + "_0_1", false, true},    // another file's temporary
      {".a.tmp.b.tmp" + d + "_0_1", false, true},      // ".tmp" in the file's own name
      {".tmp" + d + "_0_1", false, false},             // no file name
      {"input.dat.tmp" + d + "_0_1", false, false},    // not hidden: not ours
  };
  enum { Write, NoLook, Sweep };
  for (const int way : {Write, NoLook, Sweep}) {
    SCOPED_TRACE(way);
    TTempDir dir;
    for (const Case& c : cases) WriteFileBytes(dir / c.name, "partial");
    fs::create_directories(dir / (".input.dat.tmp" + d + "_1_1"));  // a folder stays
    if (way == Sweep)
      RemoveStaleTemporariesIn(dir / ".");
    else
      ASSERT_TRUE(AtomicWriteFile(dir / "input.dat", "text", nullptr, true, way == Write));
    for (const Case& c : cases)
      EXPECT_EQ(fs::exists(dir / c.name), !(way == Write   ? c.byWrite
                                            : way == Sweep ? c.bySweep
                                                           : false))
          << c.name;
    EXPECT_TRUE(fs::is_directory(dir / (".input.dat.tmp" + d + "_1_1")));
  }
}

// Writing through a symbolic link replaces the file it points to (keeping
// its mode), atomically in that file's folder; the link stays a link.
TEST(PathsTest, AtomicWriteThroughASymbolicLink) {
  TTempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directories(dir / "model");
  WriteFileBytes(dir / "real/input.dat", "old");
  ASSERT_EQ(chmod((dir / "real/input.dat").c_str(), 0600), 0);
  fs::create_symlink("../real/input.dat", dir / "model/input.dat");
  fs::create_symlink(dir / "model/input.dat", dir / "chain.dat");  // a link to the link
  std::string err;
  ASSERT_TRUE(AtomicWriteFile(dir / "model/input.dat", "new", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir / "model/input.dat"));
  EXPECT_EQ(SlurpFile(dir / "real/input.dat"), "new");
  ASSERT_TRUE(AtomicWriteFile(dir / "chain.dat", "newer", &err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir / "chain.dat"));
  EXPECT_EQ(SlurpFile(dir / "real/input.dat"), "newer");
  struct stat st {};
  ASSERT_EQ(stat((dir / "real/input.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "model"), fs::directory_iterator()), 1);
}

// A reader running beside the writer sees one whole version or the other,
// never a mixture or a short file.
TEST(PathsTest, ReadersNeverSeeAPartialFile) {
  TTempDir dir;
  const fs::path file = dir / "table.txt";
  const std::string a(200000, 'a');
  const std::string b(3000, 'b');
  ASSERT_TRUE(AtomicWriteFile(file, a));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string s = SlurpFile(file);
      if (s != a && s != b) ++torn;
      ++reads;
    }
  });
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(AtomicWriteFile(file, i % 2 ? a : b));
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
