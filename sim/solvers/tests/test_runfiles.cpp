// The files of a run: initial conditions (.xv) and recording frames (.xva),
// written and read back byte for byte, and their damaged forms.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "SolverTestSupport.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "platform/tests/support/FileText.h"
#include "sim/solvers/Energy.h"
#include "sim/solvers/XvFile.h"
#include "sim/solvers/XvaRecording.h"

namespace {

// Two subsystems of state lengths 3 and 2.
struct TTwoSubsystems {
  std::vector<double> q1{0.1, -2.5, 1e-300}, v1{3, 4, 5}, q2{1.0 / 3, 7}, v2{-0.0, 9};
  TSubsystemStates States() {
    return {TSubsystemState{3, 3, q1.data(), v1.data()},
            TSubsystemState{2, 2, q2.data(), v2.data()}};
  }
};

class RunFilesTest : public BatchLogTest {
 protected:
  void SetUp() override {
    BatchLogTest::SetUp();
    Dir = std::filesystem::temp_directory_path() / ("vx_runfiles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    BatchLogTest::TearDown();
  }
  std::filesystem::path Dir;
};

TEST_F(RunFilesTest, XvFileRoundTripsBitForBit) {
  TTwoSubsystems a;
  ASSERT_EQ(SaveInitialConditions(Dir, "s.xv", a.States()), 0);
  const std::string bytes = ReadAll(Dir / "s.xv");
  ASSERT_EQ(bytes.size(), 3u + 80u);
  EXPECT_EQ(bytes.substr(0, 3), "xv5");
  double first;
  std::memcpy(&first, bytes.data() + 3, 8);
  EXPECT_EQ(first, 0.1);
  std::memcpy(&first, bytes.data() + 3 + 48, 8);  // q of the second subsystem
  EXPECT_EQ(first, 1.0 / 3);

  TTwoSubsystems b;
  for (auto* v : {&b.q1, &b.v1, &b.q2, &b.v2}) std::fill(v->begin(), v->end(), 42.0);
  ASSERT_EQ(LoadInitialConditions(Dir, "s.xv", true, b.States()), 0);
  EXPECT_EQ(std::memcmp(a.q1.data(), b.q1.data(), 24), 0);
  EXPECT_EQ(std::memcmp(a.v1.data(), b.v1.data(), 24), 0);
  EXPECT_EQ(std::memcmp(a.q2.data(), b.q2.data(), 16), 0);
  EXPECT_EQ(std::memcmp(a.v2.data(), b.v2.data(), 16), 0);  // -0.0 kept
  EXPECT_TRUE(MessageLog->empty());
}

TEST_F(RunFilesTest, DamagedXvFilesChangeNothing) {
  TTwoSubsystems a;
  ASSERT_EQ(SaveInitialConditions(Dir, "s.xv", a.States()), 0);
  const std::string good = ReadAll(Dir / "s.xv");
  // The file with the double at offset At replaced.
  auto With = [&good](size_t At, double X) {
    std::string B = good;
    std::memcpy(B.data() + At, &X, 8);
    return B;
  };
  struct TCase {
    const char* What;
    std::string Bytes;
    int32_t Code;
    std::string Said;  // besides the path
  };
  // Bytes that make no whole value after the state: the count and the
  // offset of the last part value named.
  auto NoWhole = [](size_t Left, size_t At) {
    return FormatText(LoadString(93702), {"", std::to_string(Left), std::to_string(At)}).substr(2);
  };
  const TCase Cases[] = {
      {"header in capitals", "XV5" + good.substr(3), 0, ""},
      {"longer by whole values", good + std::string(16, '\0'), 0, ""},
      {"longer by a part value", good + "tail", 39, NoWhole(4, 83)},
      {"the bytes 80 BF inserted", good.substr(0, 9) + "\x80\xBF" + good.substr(9), 39,
       NoWhole(2, 83)},
      {"a byte C0 inserted", good.substr(0, 10) + "\xC0" + good.substr(10), 39, NoWhole(1, 83)},
      {"six bytes inserted at offset 25", good.substr(0, 25) + "abcdef" + good.substr(25), 39,
       NoWhole(6, 83)},
      {"another state size", "xv6" + good.substr(3), 40, ""},
      {"a further digit", "xv50" + good.substr(3), 40, ""},
      {"cut after the header", good.substr(0, 3 + 30), 39, ""},
      {"header only", "xv5", 39, ""},
      {"empty", "", 40, ""},
      // Values that are no finite numbers: the place and the value named.
      {"a velocity that is no number", With(3 + 48 + 16 + 8, std::nan("")), 63,
       FormatText(LoadString(90984), {"2", "2"}) + " = nan"},
      {"an infinite coordinate", With(3 + 8, -HUGE_VAL), 63,
       FormatText(LoadString(90983), {"2", "1"}) + " = -inf"},
  };
  for (const auto& C : Cases) {
    WriteAll(Dir / "d.xv", C.Bytes);
    TTwoSubsystems b;
    for (auto* v : {&b.q1, &b.v1, &b.q2, &b.v2}) std::fill(v->begin(), v->end(), 42.0);
    MessageLog->clear();
    EXPECT_EQ(LoadInitialConditionsFile(Dir / "d.xv", true, b.States()), C.Code) << C.What;
    if (C.Code == 0) {
      EXPECT_EQ(b.q2[0], 1.0 / 3) << C.What;
      EXPECT_TRUE(MessageLog->empty()) << C.What;
    } else {
      for (auto* v : {&b.q1, &b.v1, &b.q2, &b.v2})
        for (double x : *v) EXPECT_EQ(x, 42.0) << C.What;
      ASSERT_EQ(MessageLog->size(), 1u) << C.What;
      EXPECT_NE(Log().find((Dir / "d.xv").string() + (C.Said.empty() ? "" : ": " + C.Said)),
                std::string::npos)
          << C.What << ": " << Log();
    }
  }
  // A value too large for the results is a number: it reads.
  WriteAll(Dir / "d.xv", With(3 + 8, 1e300));
  TTwoSubsystems h;
  ASSERT_EQ(LoadInitialConditionsFile(Dir / "d.xv", true, h.States()), 0);
  EXPECT_EQ(h.q1[1], 1e300);
  EXPECT_EQ(LoadInitialConditionsFile(Dir / "missing.xv", false, a.States()), 40);

  // A state whose first byte reads as a digit (0.3 is 33 33 … 3F) is data,
  // not a longer header.
  TTwoSubsystems c;
  c.q1[0] = 0.3;
  ASSERT_EQ(SaveInitialConditions(Dir, "digit.xv", c.States()), 0);
  ASSERT_EQ(ReadAll(Dir / "digit.xv")[3], '3');
  TTwoSubsystems d;
  MessageLog->clear();
  ASSERT_EQ(LoadInitialConditionsFile(Dir / "digit.xv", true, d.States()), 0);
  EXPECT_EQ(d.q1[0], 0.3);
  EXPECT_EQ(d.q2[0], 1.0 / 3);
}

TEST_F(RunFilesTest, XvWriteIntoAMissingFolderFailsWith48) {
  TTwoSubsystems a;
  EXPECT_EQ(SaveInitialConditions(Dir / "no" / "such", "s.xv", a.States()), 48);
}

// n_s = (4, 0, 2), no constraints: 1 + 12 + 6 singles; round trip through
// singles; a time of 1e6 refused with 39.
TEST_F(RunFilesTest, FrameLayoutAndDamagedFrames) {
  std::vector<double> q1{1, 2, 3, 4}, v1{5, 6, 7, 8}, a1{9, 10, 11, 12}, q3{0.25, 0.5}, v3{-1, -2},
      a3{100, 200};
  TXvaFrameModel M;
  M.Members = {{4, q1.data(), v1.data(), a1.data()},
               {0, nullptr, nullptr, nullptr},
               {2, q3.data(), v3.data(), a3.data()}};
  EXPECT_EQ(XvaFrameLength(M), 19);
  std::vector<double> frame;
  XvaFrameValues(1.5, M, false, frame);
  ASSERT_EQ(frame.size(), 19u);
  EXPECT_EQ(frame[13], 0.25);  // q of the third member after the 12 of the first
  EXPECT_EQ(frame[18], 200.0);

  TXvaRecording rec;
  ASSERT_EQ(rec.Begin(Dir, "f"), 0);
  ASSERT_TRUE(rec.WriteXvaSingles(frame.data(), frame.size()));
  const double bad[1] = {1e6};
  ASSERT_TRUE(rec.WriteXvaSingles(bad, 1));
  ASSERT_TRUE(rec.Finish());
  const std::string bytes = ReadAll(Dir / "f.xva");
  ASSERT_EQ(bytes.size(), 4u + 20u * 4u);

  std::vector<double> r1(4), s1(4), b1(4), r3(2), s3(2), b3(2), stored(4);
  TXvaFrameModel R;
  R.Members = {{4, r1.data(), s1.data(), b1.data(), stored.data(), nullptr},
               {0, nullptr, nullptr, nullptr},
               {2, r3.data(), s3.data(), b3.data()}};
  std::istringstream in(bytes.substr(4));
  double t = 0;
  int32_t records = 0;
  ASSERT_EQ(ReadXvaFrame(in, R, t, records, "f.xva"), 0);
  EXPECT_EQ(t, 1.5);
  EXPECT_EQ(r1, q1);
  EXPECT_EQ(stored, q1);
  EXPECT_EQ(b3, a3);
  EXPECT_EQ(ReadXvaFrame(in, R, t, records, "f.xva"), 39);  // t = 1e6
  EXPECT_NE(Log().find("f.xva"), std::string::npos);
  std::istringstream cut(bytes.substr(4, 40));
  EXPECT_EQ(ReadXvaFrame(cut, R, t, records, "f.xva"), 39);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& Dir) {
  std::vector<std::string> n;
  for (const auto& E : std::filesystem::directory_iterator(Dir)) n.push_back(E.path().filename());
  std::sort(n.begin(), n.end());
  return n;
}

// A recording and its parameter companion replace the old pair only
// together at the end of the run; a writer killed before that leaves the old
// pair whole, and its temporaries go with the next recording of the name.
TEST_F(RunFilesTest, RecordingPairIsReplacedTogetherAndKilledWritersLeaveNothing) {
  std::ofstream(Dir / "k.xva") << "old xva";
  std::ofstream(Dir / "k.xvp") << "old xvp";
  std::ofstream(Dir / "other.dat") << "x";
  auto writeParameters = [](const std::string& Text) {
    return [Text](const std::string& Path) {
      std::ofstream(Path, std::ios::binary) << Text;
      return true;
    };
  };
  const double frame[2] = {0.5, 2.0};

  // Killed while recording, for each moment a kill can come.
  for (int Moment = 0; Moment < 2; ++Moment) {
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      TXvaRecording rec;
      if (rec.Begin(Dir, "k") != 0) ::_exit(2);
      if (Moment == 1 && !rec.WriteCompanion(writeParameters("killed run"))) ::_exit(2);
      rec.WriteXvaSingles(frame, 2);
      ::kill(::getpid(), SIGKILL);
      ::_exit(3);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << Status;
  }
  EXPECT_EQ(ReadAll(Dir / "k.xva"), "old xva");
  EXPECT_EQ(ReadAll(Dir / "k.xvp"), "old xvp");
  // The second writer removed what the first left behind; its own recording
  // and companion are still there.
  const std::vector<std::string> Left = Names(Dir);
  ASSERT_EQ(Left.size(), 5u);
  EXPECT_EQ(Left[0].rfind(".k.xva.tmp", 0), 0u) << Left[0];
  EXPECT_EQ(Left[1].rfind(".k.xvp.tmp", 0), 0u) << Left[1];

  TXvaRecording rec;
  ASSERT_EQ(rec.Begin(Dir, "k"), 0);
  ASSERT_TRUE(rec.WriteCompanion(writeParameters("par\r\nl = 2\r\n")));
  ASSERT_TRUE(rec.WriteXvaSingles(frame, 2));
  // Until the run ends the old pair stands.
  EXPECT_EQ(ReadAll(Dir / "k.xvp"), "old xvp");
  EXPECT_EQ(ReadAll(Dir / "k.xva"), "old xva");
  ASSERT_TRUE(rec.Finish());
  EXPECT_EQ(ReadAll(Dir / "k.xvp"), "par\r\nl = 2\r\n");
  const std::string xva = ReadAll(Dir / "k.xva");
  ASSERT_EQ(xva.size(), 12u);
  float f[2];
  std::memcpy(f, xva.data() + 4, 8);
  EXPECT_EQ(xva.substr(0, 4), "xva.");
  EXPECT_EQ(f[0], 0.5f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"k.xva", "k.xvp", "other.dat"}));

  // A companion that cannot be written: reported with the .xvp's name, the
  // old one stays, the recording itself is still kept.
  ASSERT_EQ(rec.Begin(Dir, "k"), 0);
  EXPECT_FALSE(rec.WriteCompanion([](const std::string&) { return false; }));
  EXPECT_NE(Log().find((Dir / "k.xvp").string()), std::string::npos) << Log();
  ASSERT_TRUE(rec.Finish());
  EXPECT_EQ(ReadAll(Dir / "k.xvp"), "par\r\nl = 2\r\n");
  EXPECT_EQ(ReadAll(Dir / "k.xva"), "xva.");
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"k.xva", "k.xvp", "other.dat"}));

  // A recording abandoned without Finish (an exception in the run) removes
  // both temporaries.
  {
    TXvaRecording dropped;
    ASSERT_EQ(dropped.Begin(Dir, "k"), 0);
    ASSERT_TRUE(dropped.WriteCompanion(writeParameters("dropped")));
  }
  EXPECT_EQ(Names(Dir), (std::vector<std::string>{"k.xva", "k.xvp", "other.dat"}));
}

// Block 3 is in every frame of a model with constraints: zeros while the
// run computed no reactions, the reactions otherwise.
TEST_F(RunFilesTest, CutJointBlockIsAlwaysPresentWithConstraints) {
  std::vector<double> q{1}, v{2}, a{3}, reactions{1, 2, 3, 4, 5, 6};
  TXvaFrameModel M;
  M.Members = {{1, q.data(), v.data(), a.data()}};
  M.ConstraintCount = 1;
  M.Reactions = reactions.data();
  EXPECT_EQ(XvaFrameLength(M), 10);
  std::vector<double> frame;
  XvaFrameValues(0, M, false, frame);
  EXPECT_EQ(std::vector<double>(frame.begin() + 4, frame.end()), std::vector<double>(6, 0.0));
  XvaFrameValues(0, M, true, frame);
  EXPECT_EQ(std::vector<double>(frame.begin() + 4, frame.end()), reactions);
  // The reader counts six records per constraint.
  std::string bytes;
  for (double x : frame) {
    const float f = float(x);
    bytes.append(reinterpret_cast<const char*>(&f), 4);
  }
  std::vector<double> got(6);
  M.Reactions = got.data();
  std::istringstream in(bytes);
  double t;
  int32_t records = 0;
  ASSERT_EQ(ReadXvaFrame(in, M, t, records, "x"), 0);
  EXPECT_EQ(records, 6);
  EXPECT_EQ(got, reactions);
}

}  // namespace

namespace {

// A pendulum body: origin at the pivot, centre of mass at l along its body x
// axis, turned by theta about z, turning at rate w. Energy by hand:
// 1/2 (J + m l^2) w^2 + m 9.81 l (1 - cos theta) - m 9.81 l with gravity -y
// and the rod hanging down at theta = 0.
TEST(EnergyTest, PendulumEnergyAgainstItsClosedForm) {
  const double m = 2, l = 1, J = 0.008;
  for (double theta : {0.0, 0.5, -1.2}) {
    for (double w : {0.0, 1.5}) {
      TEnergyBody b;
      b.Mass = m;
      b.Inertia = {0, 0, 0, 0, 0, 0, 0, 0, J};
      b.Center = {0, -l, 0};
      // Body to subsystem is R(theta) about z; A is its transpose.
      const double c = std::cos(theta), s = std::sin(theta);
      b.A = {c, s, 0, -s, c, 0, 0, 0, 1};
      b.Omega = {0, 0, w};
      const double E = ComputeEnergy({b}, {0, -1, 0});
      const double expected = 0.5 * (J + m * l * l) * w * w - m * 9.81 * l * c;
      EXPECT_NEAR(E, expected, 1e-12) << theta << " " << w;
    }
  }
  TEnergyBody b;
  b.Mass = 1;
  b.V = {3, 0, 0};
  EXPECT_EQ(ComputeEnergy({b}, {0, 0, -1}, true), 0.0);
  // A centre-of-mass offset of 1e-20 or less counts as none.
  b.Center = {1e-21, 0, 0};
  b.Omega = {0, 0, 5};
  EXPECT_EQ(ComputeEnergy({b}, {0, 0, -1}), 4.5);
}

}  // namespace
