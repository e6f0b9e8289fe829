// The run protocol (memory, memo and file) and the routines over result
// folders, index rows and arrays of singles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "multivariant/Protocol.h"
#include "multivariant/ResultFolders.h"
#include "multivariant/tests/MultivariantTestSupport.h"
#include "platform/tests/support/FileText.h"

namespace fs = std::filesystem;

namespace {

// Checks the protocol and the folder routines against real files under the fixture's Root,
// comparing what the calls return or hold in memory with what is on disk. TTestMemo keeps its own
// copy of the lines it is sent: SetLines replaces the copy and AddLine extends it, so Shown tells
// whether the protocol kept its memo in step. Steps within a test build on the files and lines
// left by earlier ones, so their order matters. The last test works on plain values and needs no
// folder.
class TTestMemo : public TProtocolMemo {
 public:
  TStrings Shown;
  void SetLines(const TStrings& L) override { Shown = L; }
  void AddLine(const std::string& L) override { Shown.push_back(L); }
};

using ProtocolTest = TFolderBatchTest;

TEST_F(ProtocolTest, LinesGoToMemoryMemoAndFile) {
  const fs::path F = Root / "protocol.mvc";
  TCustomProtocol P;
  P.Add("before a file");  // no name yet: memory only
  P.SetFileName(F);
  // Naming the file replaces the lines in memory with the file's content; here there is no file,
  // so the earlier line is dropped.
  EXPECT_TRUE(P.Lines.empty());
  EXPECT_FALSE(fs::exists(F));
  P.Clear();  // a missing file is not created
  EXPECT_FALSE(fs::exists(F));
  P.Add("first");
  EXPECT_EQ(ReadAll(F), "first\r\n");
  TTestMemo M;
  P.SetMemo(&M);
  P.Add("");
  P.AddDateTime();
  // "first" with its line end is 7 bytes and the empty line adds 2, so 9 bytes stop just before
  // the date line, whose text varies.
  EXPECT_EQ(ReadAll(F).substr(0, 9), "first\r\n\r\n");
  // One line handed over by SetMemo, then two added.
  EXPECT_EQ(M.Shown.size(), 3u);
  EXPECT_NE(M.Shown[2].find(" - "), std::string::npos);

  // Another protocol of the same folder loads the lines; the memo follows
  // on SetMemo.
  TCustomProtocol Q;
  Q.SetFileName(F);
  EXPECT_EQ(Q.Lines, P.Lines);
  TTestMemo M2;
  Q.SetMemo(&M2);
  EXPECT_EQ(M2.Shown, P.Lines);
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // Reload reads it.
  std::ofstream(F, std::ios::app | std::ios::binary) << "added outside\r\n";
  Q.Reload();
  EXPECT_EQ(Q.Lines.back(), "added outside");
  EXPECT_EQ(M2.Shown.back(), "added outside");
  Q.Clear();
  EXPECT_TRUE(fs::exists(F));
  // Clear empties an existing file but does not delete it.
  EXPECT_EQ(fs::file_size(F), 0u);
  EXPECT_TRUE(M2.Shown.empty());

  // A file that cannot be created: the line stays in memory, no error.
  TCustomProtocol R;
  R.SetFileName(Root / "no" / "such" / "protocol.mvc");
  EXPECT_NO_THROW(R.Add("kept"));
  EXPECT_EQ(R.Lines, TStrings{"kept"});
}

using ResultFolderTest = TFolderBatchTest;

TEST_F(ResultFolderTest, FolderNamesCopiesAndResultFiles) {
  EXPECT_EQ(ExtractLastFolderName("/proj/fam1/"), "fam1");
  EXPECT_EQ(ExtractLastFolderName("/proj/fam1"), "fam1");
  EXPECT_EQ(ExtractLastFolderName("fam1"), "fam1");
  EXPECT_EQ(ExtractLastFolderName("/"), "");

  // A missing source counts as success and creates no target.
  EXPECT_TRUE(SafeCopyFile(Root / "missing", Root / "target"));
  EXPECT_FALSE(fs::exists(Root / "target"));
  std::ofstream(Root / "a.txt") << "abc";
  std::ofstream(Root / "b.txt") << "longer old content";
  // Ageing the source by five hours means the equal times checked below can only come from the
  // copy carrying the time over. It also shows that an older source replaces a newer target.
  fs::last_write_time(Root / "a.txt", fs::last_write_time(Root / "a.txt") - std::chrono::hours(5));
  EXPECT_TRUE(SafeCopyFile(Root / "a.txt", Root / "b.txt"));
  EXPECT_EQ(ReadAll(Root / "b.txt"), "abc");
  EXPECT_EQ(fs::last_write_time(Root / "b.txt"), fs::last_write_time(Root / "a.txt"));
  EXPECT_FALSE(SafeCopyFile(Root / "a.txt", Root / "no" / "b.txt"));

  EXPECT_TRUE(IsFolderEmpty(Root / "none"));
  fs::create_directory(Root / "e");
  EXPECT_TRUE(IsFolderEmpty(Root / "e"));
  EXPECT_FALSE(IsFolderEmpty(Root));

  const std::string Stem = (Root / "e" / "7").string();
  EXPECT_FALSE(ResultFilesExist(Stem));
  std::ofstream(Stem + ".igr") << "x";
  EXPECT_FALSE(ResultFilesExist(Stem));  // .igr does not count
  for (const char* X : {".tgr", ".sgr", ".xva", ".xvp", ".xvr"}) {
    std::ofstream(Stem + X) << "x";
    EXPECT_TRUE(ResultFilesExist(Stem)) << X;
    // Removed before the next round, so each extension has to be enough by itself.
    fs::remove(Stem + X);
  }
}

TEST_F(ResultFolderTest, ClearFolderStaysInsideItsFolder) {
  // Outside: a folder that a link inside points to, and a file linked too.
  const fs::path Outside = Root / "outside";
  fs::create_directories(Outside / "deep");
  std::ofstream(Outside / "keep.txt") << "keep";
  std::ofstream(Outside / "deep" / "keep2.txt") << "keep";
  const fs::path F = Root / "family";
  fs::create_directories(F / "sub" / "subsub");
  std::ofstream(F / "1.tgr") << "r";
  std::ofstream(F / "sub" / "subsub" / "2.xva") << "r";
  std::ofstream(F / "ro.txt") << "r";
  // Without write permission, the file must still be removed by the clearing below.
  fs::permissions(F / "ro.txt", fs::perms::owner_read);
  fs::create_directory_symlink(Outside, F / "link");
  fs::create_symlink(Outside / "keep.txt", F / "filelink");

  EXPECT_TRUE(ClearFolder(F, false));
  EXPECT_TRUE(fs::exists(F));
  EXPECT_TRUE(IsFolderEmpty(F));
  EXPECT_EQ(ReadAll(Outside / "keep.txt"), "keep");
  EXPECT_EQ(ReadAll(Outside / "deep" / "keep2.txt"), "keep");

  // A name beginning with "." stays; with RemoveFolder the folder stays and
  // the answer is false.
  std::ofstream(F / ".hidden") << "h";
  std::ofstream(F / "x") << "x";
  EXPECT_FALSE(ClearFolder(F, true));
  EXPECT_TRUE(fs::exists(F / ".hidden"));
  EXPECT_FALSE(fs::exists(F / "x"));
  fs::remove(F / ".hidden");
  EXPECT_TRUE(ClearFolder(F, true));
  EXPECT_FALSE(fs::exists(F));

  // No folder, or a link to one: false, nothing touched.
  EXPECT_FALSE(ClearFolder(Root / "none", true));
  fs::create_directory_symlink(Outside, Root / "alias");
  EXPECT_FALSE(ClearFolder(Root / "alias", true));
  EXPECT_TRUE(fs::exists(Outside / "keep.txt"));
}

TEST(ResultRoutines, RowsArraysAndSorting) {
  const TIntTable T = {{0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(FindIntArrayRow(T, {1, 0}), 2);
  EXPECT_EQ(FindIntArrayRow(T, {0, 1}), 0);
  EXPECT_EQ(FindIntArrayRow(T, {2, 2}), -1);
  EXPECT_EQ(FindIntArrayRow(T, {1, 0, 0}), -1);  // other length: no comparison
  EXPECT_EQ(FindIntArrayRow({}, {1}), -1);
  EXPECT_EQ(FindIntArrayRow(T, {}), -1);
  EXPECT_TRUE(AllIndicesSet({}));
  EXPECT_TRUE(AllIndicesSet({0, 3}));
  EXPECT_FALSE(AllIndicesSet({0, -1}));

  // Up and Down hold the expected positions in V, not the values: for {3, 1, 2} ascending, the
  // smallest is at 1, then 2, then 0.
  struct TCase {
    TSingleArray V;
    TIntRow Up, Down;
  };
  // Equal values keep their original order in both directions, so descending is not ascending
  // reversed: {2, 5, 2, 1} gives {1, 0, 2, 3}, not {1, 2, 0, 3}.
  for (const TCase& C : {TCase{{3, 1, 2}, {1, 2, 0}, {0, 2, 1}}, TCase{{1, 1}, {0, 1}, {0, 1}},
                         TCase{{}, {}, {}}, TCase{{2, 5, 2, 1}, {3, 0, 2, 1}, {1, 0, 2, 3}}}) {
    // The stale entry shows that the index row is rebuilt, whatever it held before.
    TIntRow I = {9};
    SortIndicesByValue(C.V, I, true);
    EXPECT_EQ(I, C.Up);
    SortIndicesByValue(C.V, I, false);
    EXPECT_EQ(I, C.Down);
  }

  TSingleArray Z = {0, 0};
  // A zero sum leaves the values as they are instead of dividing by it.
  EXPECT_EQ(NormalizeSingleArray(Z), 0.0f);
  EXPECT_EQ(Z, (TSingleArray{0, 0}));
  TSingleArray A = {1, 3};
  EXPECT_EQ(SumSingleArray(A), 4.0f);
  // The result is the sum before scaling; 1/4 and 3/4 are exact in binary, so plain equality
  // works.
  EXPECT_EQ(NormalizeSingleArray(A), 4.0f);
  EXPECT_EQ(A, (TSingleArray{0.25f, 0.75f}));
  FillSingleArray(A, 2);
  EXPECT_EQ(A, (TSingleArray{2, 2}));
  EXPECT_EQ(SumSingleArray({}), 0.0f);

  // Rounds towards minus infinity, where a cast would give -1.
  EXPECT_EQ(FloorToInt(-1.5), -2);
  EXPECT_EQ(FloorToInt(2.5), 2);
  EXPECT_EQ(FloorToInt(-2), -2);
  TIntRow R = {1, 2, 3};
  InsertIntoIntArray(7, 1, R);
  EXPECT_EQ(R, (TIntRow{1, 7, 2, 3}));
  // Position 4 equals the current length, which appends.
  InsertIntoIntArray(8, 4, R);
  EXPECT_EQ(R.back(), 8);
}

}  // namespace
