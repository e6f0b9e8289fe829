// Fixation file, byte-flag files, saved-state rows and file comparison,
// against bytes written and read back here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "SolverTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "sim/solvers/StateFiles.h"

namespace fs = std::filesystem;

namespace {

class StateFilesTest : public BatchLogTest {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    SavedStates.assign(1, {});  // as a run leaves it, whatever ran before
    Dir = fs::temp_directory_path() / ("vx_statefiles_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    SavedStates.assign(1, {});
    BatchLogTest::TearDown();
  }
  static void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path Dir;
};

// Two subsystems: 2 coordinates of 3 state values, and 1 coordinate of 1.
struct TwoSubsystems {
  std::vector<double> q1{1, 2, 3}, v1{4, 5, 6}, q2{7}, v2{8};
  std::vector<double> qs1{0, 0, 0}, vs1{0, 0, 0}, qs2{0}, vs2{0};
  std::vector<int32_t> f1{0, 0}, f2{0};
  TSubsystemStates View() {
    return {{2, 3, q1.data(), v1.data(), qs1.data(), vs1.data(), f1.data()},
            {1, 1, q2.data(), v2.data(), qs2.data(), vs2.data(), f2.data()}};
  }
};

TEST_F(StateFilesTest, FixationFileBytes) {
  struct Case {
    std::string Bytes;
    std::vector<int32_t> Before, After;  // the three flags
    bool Result;
  };
  const std::string b102("\x01\x00\x02", 3);
  const Case cases[] = {
      {b102, {0, 1, 2}, {1, 0, 2}, true},  // the third keeps its flag 2
      {b102, {0, 1, 1}, {1, 0, 0}, true},
      {b102, {2, 2, 0}, {1, 2, 0}, true},  // byte 1 fixes even a coordinate held with 2
      {std::string("\x01\x01", 2), {0, 0, 0}, {0, 0, 0}, true},  // wrong length: no change
      {std::string("\x01\x01\x01\x01", 4), {0, 0, 0}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    TwoSubsystems m;
    m.f1 = {c.Before[0], c.Before[1]};
    m.f2 = {c.Before[2]};
    WriteBytes(Dir / "m.fix", c.Bytes);
    EXPECT_EQ(ReadFixFile(Dir / "m.fix", m.View()), c.Result);
    EXPECT_EQ((std::vector<int32_t>{m.f1[0], m.f1[1], m.f2[0]}), c.After);
  }
  TwoSubsystems m;
  m.f1 = {1, 1};
  EXPECT_FALSE(ReadFixFile(Dir / "missing.fix", m.View()));
  EXPECT_EQ(m.f1, (std::vector<int32_t>{1, 1}));
}

TEST_F(StateFilesTest, FixationFileWritesAtomicallyAndReportsFailure) {
  TwoSubsystems m;
  m.f1 = {1, 2};
  m.f2 = {1};
  ASSERT_TRUE(SaveFixFile(Dir / "m.fix", m.View()));
  EXPECT_EQ(ReadBytes(Dir / "m.fix"), std::string("\x01\x00\x01", 3));
  EXPECT_TRUE(MessageLog->empty());

  // A folder in the way of the file: nothing written, code 47 with the path.
  fs::create_directories(Dir / "busy.fix" / "x");
  EXPECT_FALSE(SaveFixFile(Dir / "busy.fix", m.View()));
  EXPECT_TRUE(fs::is_directory(Dir / "busy.fix" / "x"));
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_EQ(MessageLog->front(),
            LoadString(871) + " " + FormatText(LoadString(284), {(Dir / "busy.fix").string()}));
}

TEST_F(StateFilesTest, ByteFlagFiles) {
  std::vector<int32_t> flags{7, 7};
  EXPECT_EQ(ReadByteFlagsFile(Dir / "none.chc", flags), 0);
  WriteBytes(Dir / "empty.chc", "");
  EXPECT_EQ(ReadByteFlagsFile(Dir / "empty.chc", flags), 1);
  EXPECT_EQ(flags, (std::vector<int32_t>{7, 7}));  // an empty file leaves the array

  ASSERT_EQ(WriteByteFlagsFile(Dir / "a.chc", {1, 0, 300, 255}), 1);
  EXPECT_EQ(ReadBytes(Dir / "a.chc"), std::string("\x01\x00\x2C\xFF", 4));  // low bytes
  EXPECT_EQ(ReadByteFlagsFile(Dir / "a.chc", flags), 1);
  EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 44, 255}));

  // A cancelled dialog writes nothing; a chosen path is written; a failure
  // goes to the log (never a plain box).
  std::string askedFilter;
  EXPECT_EQ(SaveByteFlagsFile({1}, "*.chc",
                              [&](const std::string& f) {
                                askedFilter = f;
                                return std::string();
                              }),
            0);
  EXPECT_EQ(askedFilter, "*.chc");
  const auto chosen = (Dir / "b.chc").string();
  EXPECT_EQ(SaveByteFlagsFile({0, 1}, "*.chc", [&](const std::string&) { return chosen; }), 1);
  EXPECT_EQ(ReadBytes(chosen), std::string("\x00\x01", 2));
  EXPECT_TRUE(MessageLog->empty());
  fs::create_directories(Dir / "c.chc" / "x");
  EXPECT_EQ(WriteByteFlagsFile(Dir / "c.chc", {1}), 0);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_EQ(MessageLog->front(),
            LoadString(871) + " " + FormatText(LoadString(461), {(Dir / "c.chc").string()}));
}

TEST_F(StateFilesTest, SavedStateRows) {
  TwoSubsystems m;
  ASSERT_EQ(SavedStates.size(), 1u);
  SaveStateRow(2, m.View());
  ASSERT_EQ(SavedStates.size(), 2u);
  EXPECT_TRUE(SavedStates[0].empty());
  EXPECT_EQ(SavedStates[1], (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  TwoSubsystems changed;
  for (auto* v : {&changed.q1, &changed.v1, &changed.q2, &changed.v2})
    for (double& x : *v) x = -1;
  // A missing row: the number of rows, nothing restored.
  EXPECT_EQ(RestoreStateRow(3, true, changed.View()), 2);
  EXPECT_EQ(changed.q1, (std::vector<double>{-1, -1, -1}));
  // Row 1 is empty: its length 0 differs from the total, nothing restored.
  EXPECT_EQ(RestoreStateRow(1, true, changed.View()), 0);
  EXPECT_EQ(changed.v2, (std::vector<double>{-1}));

  EXPECT_EQ(RestoreStateRow(2, false, changed.View()), 8);
  EXPECT_EQ(changed.q1, m.q1);
  EXPECT_EQ(changed.v1, m.v1);
  EXPECT_EQ(changed.q2, m.q2);
  EXPECT_EQ(changed.v2, m.v2);
  EXPECT_EQ(changed.qs1, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(RestoreStateRow(2, true, changed.View()), 8);
  EXPECT_EQ(changed.qs1, m.q1);
  EXPECT_EQ(changed.vs2, m.v2);

  // A model of another state size refuses the old row.
  std::vector<double> q{0, 0}, v{0, 0};
  TSubsystemStates other{{2, 2, q.data(), v.data(), nullptr, nullptr, nullptr}};
  EXPECT_EQ(RestoreStateRow(2, true, other), 8);
  EXPECT_EQ(q, (std::vector<double>{0, 0}));
}

TEST_F(StateFilesTest, FilesEqualInBlocksOfAThousand) {
  const std::string k1000(1000, 'a');
  struct Case {
    std::string A, B;
    bool Equal;
  };
  const Case cases[] = {
      {k1000, k1000, true},
      {k1000, k1000 + "a", false},
      {k1000 + "a", k1000, false},
      {k1000 + std::string(1500, 'b'), k1000 + std::string(1500, 'b'), true},
      {k1000 + std::string(1499, 'b') + "c", k1000 + std::string(1500, 'b'), false},
      {"", "", true},
      {"x", "", false},
  };
  for (const Case& c : cases) {
    WriteBytes(Dir / "a", c.A);
    WriteBytes(Dir / "b", c.B);
    EXPECT_EQ(FilesEqual(Dir / "a", Dir / "b"), c.Equal) << c.A.size() << " " << c.B.size();
  }
  EXPECT_FALSE(FilesEqual(Dir / "a", Dir / "missing"));
  EXPECT_FALSE(FilesEqual(Dir / "missing", Dir / "a"));
}

}  // namespace
