#include "platform/DynLib.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "TestUtil.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kLib = VX_PLATFORM_TESTLIB;

TEST(DynLibTest, LoadFindCallAndFree) {
  TDynLib lib;
  ASSERT_TRUE(lib.Load(kLib)) << lib.LastError();
  EXPECT_TRUE(lib.Loaded());
  auto add = lib.ProcAs<int (*)(int, int)>("VxTestAdd");
  ASSERT_NE(add, nullptr) << lib.LastError();
  EXPECT_EQ(add(2, 40), 42);
  auto len = lib.ProcAs<size_t (*)(const char*)>("VxTestLength");
  ASSERT_NE(len, nullptr);
  EXPECT_EQ(len("abcd"), 4u);

  EXPECT_EQ(lib.Proc("NoSuchRoutine"), nullptr);
  EXPECT_NE(lib.LastError().find("NoSuchRoutine"), std::string::npos) << lib.LastError();
  EXPECT_EQ(lib.Proc("VxTestHidden"), nullptr);  // not exported

  TDynLib moved(std::move(lib));
  EXPECT_FALSE(lib.Loaded());
  EXPECT_TRUE(moved.Loaded());
  EXPECT_TRUE(moved.Free());
  EXPECT_FALSE(moved.Loaded());
  EXPECT_EQ(moved.Proc("VxTestAdd"), nullptr);
}

TEST(DynLibTest, LoadFailuresCarryTheLoaderMessage) {
  TTempDir dir;
  WriteFileBytes(dir / "notalib.so", std::string(200, 'x'));  // no ELF header
  TDynLib lib;
  EXPECT_FALSE(lib.Load(dir / "notalib.so"));
  EXPECT_FALSE(lib.Loaded());
  EXPECT_NE(lib.LastError().find("notalib.so"), std::string::npos) << lib.LastError();
  EXPECT_NE(lib.LastError().find("ELF"), std::string::npos) << lib.LastError();

  EXPECT_FALSE(lib.Load(dir / "missing.so"));
  EXPECT_NE(lib.LastError().find("No such file"), std::string::npos) << lib.LastError();

  // A bare name is a file in the current folder, not a search of the system
  // library path.
  EXPECT_FALSE(lib.Load("libm.so.6"));
}

TEST(DynLibTest, ListsOnlyTheRoutinesTheLibraryDefines) {
  std::string err;
  EXPECT_EQ(
      ListLibraryProcs(kLib, &err),
      (std::vector<std::string>{"VxTestAdd", "VxTestLength", "VxTestUseHidden", "VxTestWeak"}))
      << err;
  EXPECT_EQ(err, "");
}

// Against binutils on a real library of the system.
TEST(DynLibTest, ListingAgreesWithNm) {
  const std::string nm = VX_NM;
  const fs::path lib = VX_SQLITE_LIBRARY;
  if (nm.empty() || !fs::exists(lib)) GTEST_SKIP() << "no nm or no library to compare";
  TProcessResult r = RunAndCapture(nm, {"-D", "--defined-only", lib.string()});
  ASSERT_TRUE(r.Ok()) << r.Error;
  std::set<std::string> want;
  std::istringstream in(r.Output);
  std::string addr, type, name;
  while (in >> addr >> type >> name) {
    if (type == "T" || type == "W" || type == "i") want.insert(name.substr(0, name.find('@')));
  }
  ASSERT_GT(want.size(), 100u);
  std::string err;
  const std::vector<std::string> got = ListLibraryProcs(lib, &err);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want) << err;
}

TEST(DynLibTest, DamagedFilesGiveAnErrorNotACrash) {
  TTempDir dir;
  const std::string good = SlurpFile(kLib);
  ASSERT_GT(good.size(), 1000u);
  std::string err;
  WriteFileBytes(dir / "text.so", "hello");
  EXPECT_TRUE(ListLibraryProcs(dir / "text.so", &err).empty());
  EXPECT_NE(err, "");
  EXPECT_TRUE(ListLibraryProcs(dir / "missing.so", &err).empty());
  EXPECT_NE(err, "");
  std::string elf32 = good;
  elf32[4] = 1;  // ELFCLASS32
  WriteFileBytes(dir / "elf32.so", elf32);
  EXPECT_TRUE(ListLibraryProcs(dir / "elf32.so", &err).empty());

  // Cut short anywhere, or with bytes overwritten: never a crash, and never
  // a name that the file does not hold.
  std::mt19937 rng(11);
  for (int k = 0; k < 300; ++k) {
    std::string bad = good;
    if (k % 2 == 0) {
      bad.resize(rng() % good.size());
    } else {
      for (int j = 0; j < 16; ++j) bad[rng() % bad.size()] = static_cast<char>(rng());
    }
    WriteFileBytes(dir / "bad.so", bad);
    for (const std::string& n : ListLibraryProcs(dir / "bad.so", &err))
      ASSERT_NE(bad.find(n), std::string::npos);
  }
}

}  // namespace

// A library cut short at any point: the loader would map pages past the end
// of the file and fault (SIGBUS) on the first of them. The file is refused
// before the loader sees it, naming what the headers promise; a file too
// short for the ELF header is the loader's to refuse, with its own message.
TEST(DynLibTest, ALibraryCutShortIsRefusedBeforeTheLoader) {
  TTempDir dir;
  const std::string good = SlurpFile(kLib);
  ASSERT_GT(good.size(), 4096u);
  const TLibraryFileCheck whole = CheckLibraryFile(kLib);
  EXPECT_TRUE(whole.Ok) << whole.Error;
  EXPECT_EQ(whole.Size, good.size());

  std::vector<size_t> cuts = {
      0, 20, 64, 100, 1000, good.size() / 4, good.size() / 2, good.size() - 4096, good.size() - 1};
  std::mt19937 rng(5);
  for (int k = 0; k < 40; ++k) cuts.push_back(64 + rng() % (good.size() - 64));
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const fs::path file = dir / "cut.so";
    WriteFileBytes(file, good.substr(0, cut));
    const TLibraryFileCheck check = CheckLibraryFile(file);
    TDynLib lib;
    EXPECT_FALSE(lib.Load(file));
    EXPECT_FALSE(lib.Loaded());
    EXPECT_NE(lib.LastError().find("cut.so"), std::string::npos) << lib.LastError();
    if (cut < 64) {  // no whole ELF header: the loader says "file too short"
      EXPECT_TRUE(check.Ok);
      continue;
    }
    EXPECT_FALSE(check.Ok);
    EXPECT_TRUE(check.CutShort);
    EXPECT_EQ(check.Size, cut);
    EXPECT_GT(check.Needed, cut);
    EXPECT_LE(check.Needed, good.size());
    EXPECT_EQ(lib.LastError(), check.Error);
    EXPECT_NE(check.Error.find("cut short"), std::string::npos) << check.Error;
  }

  // Whole files of other kinds pass the check and go to the loader: a
  // library of the system, and files that are no ELF files at all.
  const fs::path system = VX_SQLITE_LIBRARY;
  if (fs::exists(system)) {
    EXPECT_TRUE(CheckLibraryFile(system).Ok);
  }
  for (const std::string& bytes : {std::string("just text\n"), std::string(5000, '\x7f')}) {
    WriteFileBytes(dir / "other.so", bytes);
    EXPECT_TRUE(CheckLibraryFile(dir / "other.so").Ok);
  }
  EXPECT_TRUE(CheckLibraryFile(dir / "missing.so").Ok);
}
