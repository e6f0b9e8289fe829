/*
 * Checks the file helpers against files made in a temporary folder and the text helpers against
 * values in memory. The fixture loads the string table and builds an empty folder before each
 * test, and the test then fills it with small files and compares whole result lists, so order
 * counts as much as content. The folder scans, the signature check and the dialog filters run on
 * that fixture, while the line, list and file name tests need no folder and stand as plain tests.
 * Many checks are tables of cases run in one loop, with the input as the failure message.
 */
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/tests/GlobalsGuard.h"

namespace fs = std::filesystem;

namespace {

class FileUtilsTest : public GlobalsRestoringTest {
 protected:
  // The string table comes first because the filter test builds its expected texts with
  // LoadString. The process id in the folder name keeps concurrent runs apart, and the removal
  // clears leftovers of an earlier run with the same id, which would otherwise show up in the
  // scans.
  void SetUp() override {
    ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
    Root = fs::temp_directory_path() / ("vx_fileutils_" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
  void TearDown() override { fs::remove_all(Root); }
  // Creates the parent folders as needed, so "sub/deep/e.par" works in one call. Binary mode
  // writes the bytes unchanged; without bytes the file is empty, which is enough for tests that
  // look only at names.
  void Touch(const fs::path& rel, const std::string& bytes = {}) {
    fs::create_directories((Root / rel).parent_path());
    std::ofstream(Root / rel, std::ios::binary) << bytes;
  }
  // The closing slash lets a mask be appended directly, and it is also how the tree scan spells
  // its folder lines.
  std::string Dir() const { return Root.string() + "/"; }
  fs::path Root;
};

TEST_F(FileUtilsTest, FilterOfEachKindInBothDialogs) {
  struct Case {
    const char* Mask;
    bool Open;
    int32_t Mode;
    int32_t Text;  // 0: no description
    std::string Pattern;
  };
  // The expected filter is the loaded description followed by the pattern: "*.par" gives string
  // 525 and then " (*.par)|*.par". With Text 0 the pattern stands alone, keeping its leading
  // blank.
  const Case cases[] = {
      {"*.par", true, 0, 525, " (*.par)|*.par"},
      {"*.PAR", true, 0, 525, " (*.par)|*.par"},  // capitals select the same kind
      {"*.xv", false, 0, 523, " (*.xv)|*.xv"},
      {"*.xva", true, 0, 528, " (*.xva)|*.xva"},
      {"*.xva", false, 0, 0, " (*.xva)|*.xva"},  // open only: general kind on save
      {"*.rwp", true, 0, 498, " (*.rwp;*.ppt)|*.rwp;*.ppt"},
      {"*.rwp", false, 0, 0, " (*.rwp)|*.rwp"},
      {"*.myrwc", true, 0, 504, " (*.rwc)|*.rwc"},  // a contains kind
      {"*.tgr", false, 0, 527, " (*.tgr)|*.tgr"},
      {"*.clc", false, 0, 505, " (*.clc)|*.clc"},
      {"*.abc", true, 0, 0, " (*.abc)|*.abc"},
      {"*.var", true, 1, 526, " (*.var)|*.var|" + LoadString(527) + "(*.tgr)|*.tgr"},
      {"*.var", false, 1, 526, " (*.var)|*.var"},  // the tgr entry is the open dialog's
      {"*.", true, 0, 0, ""},
      {"", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Mask) + (c.Open ? " open" : " save"));
    const std::string text = c.Text ? LoadString(c.Text) : std::string();
    // A string that failed to load would be empty on both sides of the comparison below and pass
    // unnoticed, so its presence is checked separately.
    if (c.Text) {
      EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(FileDialogFilter(c.Mask, c.Open, c.Mode), text + c.Pattern);
  }
}

TEST_F(FileUtilsTest, SignatureIsComparedWithoutCase) {
  // Only the leading characters count: "PARameters" matches both "par" and "PARAM". The second
  // file holds two bytes, fewer than the signature, and must give false just as a missing file
  // does.
  Touch("a.par", "PARameters");
  Touch("short.par", "pa");
  EXPECT_TRUE(FileHasSignature(Dir() + "a.par", "par"));
  EXPECT_TRUE(FileHasSignature(Dir() + "a.par", "PARAM"));
  EXPECT_FALSE(FileHasSignature(Dir() + "a.par", "xva"));
  EXPECT_FALSE(FileHasSignature(Dir() + "short.par", "par"));
  EXPECT_FALSE(FileHasSignature(Dir() + "missing.par", "par"));
}

TEST_F(FileUtilsTest, ModelDirIsTheDialogFolderWhenSet) {
  ModelsFolder = "/models";
  CurrentModelName = "Car";
  // A folder set here takes precedence over the path joined from the models folder and the model
  // name, so it must be empty for the first check.
  DialogFolder.clear();
  EXPECT_EQ(GetModelDir(), "/models/Car");
  DialogFolder = "/elsewhere/Data";
  EXPECT_EQ(GetModelDir(), "/elsewhere/Data");
  DialogFolder.clear();
}

TEST_F(FileUtilsTest, FindFilesSelectsByMaskAttributesAndFlags) {
  Touch("b.par");
  Touch("A.PAR");
  Touch("c.txt");
  Touch(".hidden.par");
  Touch("sub/d.par");
  Touch("sub/deep/e.par");

  // Names of this folder only; folders and hidden files need their attributes.
  EXPECT_EQ(FindFiles(Dir() + "*.par", 0)->Strings(), (std::vector<std::string>{"A.PAR", "b.par"}));
  // A path ending in a slash has no mask and selects every ordinary file.
  EXPECT_EQ(FindFiles(Dir(), 0)->Strings(), (std::vector<std::string>{"A.PAR", "b.par", "c.txt"}));
  // "*.*" also matches names without a dot, here "sub".
  EXPECT_EQ(FindFiles(Dir() + "*.*", faDirectory)->Strings(),
            (std::vector<std::string>{"A.PAR", "b.par", "c.txt", "sub"}));
  EXPECT_EQ(FindFiles(Dir() + "*.par", faHidden)->Strings(),
            (std::vector<std::string>{".hidden.par", "A.PAR", "b.par"}));
  // Exact attributes: only entries having every attribute of the mask.
  EXPECT_EQ(FindFiles(Dir() + "*", faDirectory | ffExactAttr)->Strings(),
            (std::vector<std::string>{"sub"}));

  // Full paths: with bit 16 into subfolders, with bit 20 in this folder only.
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullPath)->Strings(),
            (std::vector<std::string>{Dir() + "A.PAR", Dir() + "b.par", Dir() + "sub/d.par",
                                      Dir() + "sub/deep/e.par"}));
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullNames)->Strings(),
            (std::vector<std::string>{Dir() + "A.PAR", Dir() + "b.par"}));

  // Tree: the start folder first, each subfolder a line with its own list.
  const auto tree = FindFiles(Dir() + "*.par", ffTree);
  // Stops the test on a mismatch, since the lines below index into the list. A folder line holds
  // the full path with a closing slash, a file line the bare name.
  ASSERT_EQ(tree->Strings(), (std::vector<std::string>{Dir(), "A.PAR", "b.par", Dir() + "sub/"}));
  // Borrowed from the tree, which keeps ownership and must outlive this pointer.
  const TFileList* sub = tree->Lines[3].Sub.get();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->Strings(), (std::vector<std::string>{"d.par", Dir() + "sub/deep/"}));
  ASSERT_NE(sub->Lines[1].Sub, nullptr);
  EXPECT_EQ(sub->Lines[1].Sub->Strings(), (std::vector<std::string>{"e.par"}));
  EXPECT_EQ(tree->Lines[1].Sub, nullptr);
}

TEST_F(FileUtilsTest, FindFilesCallbackSkipsEntriesAndEndsScans) {
  Touch("a.par");
  Touch("b.par");
  Touch("c.par");
  Touch("sub/d.par");
  int marker = 7;
  std::vector<std::string> offered;
  // Clearing accept drops just that entry; returning true lets the scan go on to "c.par".
  auto skipB = [&](const TSearchRec& r, bool& accept, void* data) {
    EXPECT_EQ(data, &marker);
    offered.push_back(r.Name);
    if (r.Name == "b.par") accept = false;
    return true;
  };
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullPath, skipB, &marker)->Strings(),
            (std::vector<std::string>{Dir() + "a.par", Dir() + "c.par", Dir() + "sub/d.par"}));
  // The subfolder itself is offered before it is entered.
  EXPECT_EQ(offered, (std::vector<std::string>{"a.par", "b.par", "c.par", "sub", "d.par"}));

  // Returning false at "b.par" ends the scan of this folder: the entry itself is not added,
  // although accept was left alone, and neither "c.par" nor "sub" is reached.
  auto stopAtB = [](const TSearchRec& r, bool&, void*) { return r.Name != "b.par"; };
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullPath, stopAtB)->Strings(),
            (std::vector<std::string>{Dir() + "a.par"}));
  // Refusing the folder keeps "d.par" out. The three files stay because they were offered before
  // "sub".
  auto refuseFolders = [](const TSearchRec& r, bool&, void*) { return r.Name != "sub"; };
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullPath, refuseFolders)->Strings(),
            (std::vector<std::string>{Dir() + "a.par", Dir() + "b.par", Dir() + "c.par"}));
}

TEST_F(FileUtilsTest, FindFilesEntersEachFolderOnceThroughLinks) {
  Touch("a/x.par");
  Touch("b/y.par");
  fs::create_directory_symlink(Root, Root / "a" / "up");        // a loop to the root
  fs::create_directory_symlink(Root / "b", Root / "a" / "b2");  // b reached through a
  fs::create_directory_symlink(Root / "gone", Root / "dead");   // leads nowhere
  // Through a link the folder b is entered first ("a" comes before "b");
  // the loop ends at the root, the dead link adds nothing.
  EXPECT_EQ(FindFiles(Dir() + "*.par", ffFullPath)->Strings(),
            (std::vector<std::string>{Dir() + "a/x.par", Dir() + "a/b2/y.par"}));
  const auto tree = FindFiles(Dir() + "*.par", ffTree);
  // The root has no matching file of its own, and "b" gets no line because it was already entered
  // as "a/b2".
  ASSERT_EQ(tree->Strings(), (std::vector<std::string>{Dir(), Dir() + "a/"}));
  EXPECT_EQ(tree->Lines[1].Sub->Strings(), (std::vector<std::string>{"x.par", Dir() + "a/b2/"}));
  // A scan started below the link target still ends.
  EXPECT_EQ(FindFiles(Dir() + "a/up/a/*.par", ffFullPath)->Strings(),
            (std::vector<std::string>{Dir() + "a/up/a/x.par", Dir() + "a/up/a/b2/y.par"}));
}

TEST(FileUtilsLines, ReadStreamLineSkipsEmptyLinesAndTrims) {
  // The input mixes both line endings, blank lines and a last line without an ending. The tab
  // inside "x\ty " comes back as a blank, and reads past the end give an empty line.
  std::istringstream in(std::string("a\r\n\r\n\tb\n  \n x\ty \nlast"));
  std::string line;
  const std::vector<std::string> expected = {"a", "b", "x y", "last", "", ""};
  for (const std::string& e : expected) {
    ReadStreamLine(in, line);
    EXPECT_EQ(line, e);
  }
}

TEST(FileUtilsLines, WriteStreamLineEndsWithCrLfUnlessTheLineHasLf) {
  std::ostringstream out;
  EXPECT_TRUE(WriteStreamLine("abc", out));
  EXPECT_TRUE(WriteStreamLine("", out));
  EXPECT_TRUE(WriteStreamLine("own\n", out));
  EXPECT_EQ(out.str(), "abc\r\n\r\nown\n");
  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  EXPECT_FALSE(WriteStreamLine("x", bad));
}

TEST(FileUtilsLists, IntegerListsInText) {
  struct Case {
    const char* Text;
    char Sep;
    TIntArray Values;
    bool Ok;
  };
  // An item that is no integer is left out and makes the result false, but the rest is still read:
  // "1,x,3" gives 1 and 3. Missing closing braces and a trailing separator are accepted.
  const Case cases[] = {
      {"{1, 2,3}", ',', {1, 2, 3}, true},
      {"1,x,3", ',', {1, 3}, false},
      {"", ',', {}, true},
      {"{}", ',', {}, true},
      {"  -4;  5 ", ';', {-4, 5}, true},
      {"7,", ',', {7}, true},
      {"{1,2", ',', {1, 2}, true},
      {"1.5,2", ',', {2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The 99 shows that old contents are discarded, even when the text holds no items.
    TIntArray a{99};
    EXPECT_EQ(StrToIntArray(c.Text, a, c.Sep), c.Ok);
    EXPECT_EQ(a, c.Values);
  }
  EXPECT_EQ(IntArrayToStr({1, -2, 30}, ';'), "1;-2;30");
  EXPECT_EQ(IntArrayToStr({}, ','), "");
  TIntArray back;
  EXPECT_TRUE(StrToIntArray(IntArrayToStr({5, 0, -7}, ','), back, ','));
  EXPECT_EQ(back, (TIntArray{5, 0, -7}));

  TDoubleArray d;
  EXPECT_TRUE(StrToDoubleArray("{0.5, -1e3, 2}", d, ','));
  EXPECT_EQ(d, (TDoubleArray{0.5, -1000.0, 2.0}));
  EXPECT_FALSE(StrToDoubleArray("1,5;2", d, ';'));  // "1,5" is not a number here
  EXPECT_EQ(d, (TDoubleArray{2.0}));

  TIntArray copy;
  CopyIntArray({3, 4}, copy);
  EXPECT_EQ(copy, (TIntArray{3, 4}));
  EXPECT_TRUE(SameIntArrays({}, {}));
  EXPECT_TRUE(SameIntArrays({1, 2}, {1, 2}));
  EXPECT_FALSE(SameIntArrays({1, 2}, {1}));
  EXPECT_FALSE(SameIntArrays({1, 2}, {1, 3}));
}

TEST(FileUtilsSmall, SplitFileNameDigitsAndCopies) {
  struct Case {
    const char* File;
    const char* Dir;
    const char* Name;
    const char* Ext;
  };
  // Only the last dot separates the extension, so "rel/a.b.c" gives "a.b" and "c". The folder
  // loses its closing slash except for the root itself.
  const Case cases[] = {
      {"/home/u/Model.Par", "/home/u", "Model", "Par"},
      {"/top.dat", "/", "top", "dat"},
      {"rel/a.b.c", "rel", "a.b", "c"},
      {"noext", "", "noext", ""},
      {"/dir/", "/dir", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::string d, n, e;
    SplitFileName(c.File, d, n, e);
    EXPECT_EQ(d, c.Dir);
    EXPECT_EQ(n, c.Name);
    EXPECT_EQ(e, c.Ext);
  }
  // No characters means none that is not a digit, so empty text counts as true.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123456789"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits(" 1"));
  // The copy belongs to the caller and is released with delete[]. The Cyrillic text takes several
  // bytes per letter, all of which must be copied.
  char* p = StrNewCopy("Привет");
  EXPECT_STREQ(p, "Привет");
  delete[] p;
  int32_t a = 1, b = 2;
  SwapInt(a, b);
  // One number checks both values: 2 * 10 + 1 is 21, while unswapped values would give 12.
  EXPECT_EQ(a * 10 + b, 21);
}

}  // namespace
