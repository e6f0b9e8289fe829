// Replays of a recording written by a real run of the example pendulum,
// checked against the recording's own frames: the frames shown, the state
// during and after the replay, and recordings that do not fit the model.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BindingTestSupport.h"
#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "model/ModelTime.h"
#include "sim/binding/ContactElements.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/Playback.h"
#include "sim/binding/SimBuild.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/solvers/IntegrationSettings.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/XvaRecording.h"

namespace fs = std::filesystem;

namespace {

struct TShown {
  double t;
  int32_t Read, Count;
  double q, v;
  bool Replaying;
  double EndTime;
  double Time;  // the model time the frame is shown at
};

class PlaybackTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
    FSaved = IntegrationSettings;
    Folder = Temp.Path / "pendulum";
    fs::create_directories(Folder);
    fs::copy_file(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                  Folder / "input.dat");
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-6;
    RunRecording.On = true;
    RunRecording.Folder = Folder.string();
    RunRecording.Name = "pend";
    ASSERT_EQ(RunOpenModel(RunModeFull), 0);
    RunRecording = TRunRecording{};
    Xva = Folder / "pend.xva";
    std::ifstream in(Xva, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(Bytes.size(), 4u + 101u * 16u);  // marker and 101 frames of t, q, v, a
    // A state and an end time of their own, to be found again after a replay.
    IntegrationSettings.EndTime = 7;
    SimSubsystems[1]->Coords[0] = 0.2;
    SimSubsystems[1]->Velocities[0] = -0.3;
    ModelTime = 0.25;
    XvaReplayOutput = [this](double t, int32_t Read, int32_t Count) {
      Shown.push_back({t, Read, Count, SimSubsystems[1]->Coords[0], SimSubsystems[1]->Velocities[0],
                       XvaReplaying, IntegrationSettings.EndTime, ModelTime});
    };
    SetXvaPauseWindowHook([this](bool OnlyContinue) {
      Pauses.push_back(OnlyContinue);
      return !InterruptAtPause;
    });
  }
  void TearDown() override {
    XvaReplayOutput = nullptr;
    SetXvaPauseWindowHook(nullptr);
    XvaReplayInterval = 1;
    RunState.Pause = false;
    IntegrationSettings = FSaved;
    BindingTest::TearDown();
    TreeList.clear();
  }
  // Value i (0: t, 1: q, 2: v, 3: a) of frame f (from 1) as written.
  double Written(int32_t f, int32_t i) const {
    float x;
    std::memcpy(&x, Bytes.data() + 4 + 16 * (f - 1) + 4 * i, 4);
    return double(x);
  }
  void ExpectStateBeforeReplay() const {
    EXPECT_EQ(SimSubsystems[1]->Coords[0], 0.2);
    EXPECT_EQ(SimSubsystems[1]->Velocities[0], -0.3);
    EXPECT_EQ(IntegrationSettings.EndTime, 7);
    EXPECT_EQ(RunState.t, 0);
    EXPECT_EQ(ModelTime, 0.25);
    EXPECT_FALSE(XvaReplaying);
  }
  void WriteBytes(const fs::path& P, const std::string& B) {
    std::ofstream(P, std::ios::binary).write(B.data(), std::streamsize(B.size()));
  }

  TIntegrationSettings FSaved;
  fs::path Folder, Xva;
  std::string Bytes;
  std::vector<TShown> Shown;
  std::vector<bool> Pauses;
  bool InterruptAtPause = false;
};

TEST_F(PlaybackTest, ShowsEveryIntervalthFrameAsWrittenAndTheLastOneAndPutsTheStateBack) {
  struct {
    int32_t Interval;
    std::vector<int32_t> Frames;  // the frames shown, counted from 1
  } Cases[] = {{1, {}}, {5, {}}, {7, {}}};
  for (auto& C : Cases) {
    for (int32_t f = C.Interval; f <= 101; f += C.Interval) C.Frames.push_back(f);
    if (C.Frames.back() != 101) C.Frames.push_back(101);  // a group cut short by the end
  }
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Interval);
    Shown.clear();
    Pauses.clear();
    MessageLog->clear();
    XvaReplayInterval = C.Interval;
    ASSERT_EQ(PlayXvaFile(Xva.string(), false), 0);
    ASSERT_EQ(Shown.size(), C.Frames.size());
    for (size_t i = 0; i < Shown.size(); ++i) {
      const int32_t f = C.Frames[i];
      EXPECT_EQ(Shown[i].Read, f);
      EXPECT_EQ(Shown[i].Count, 101);
      EXPECT_EQ(Shown[i].t, Written(f, 0));
      EXPECT_EQ(Shown[i].q, Written(f, 1));
      EXPECT_EQ(Shown[i].v, Written(f, 2));
      EXPECT_TRUE(Shown[i].Replaying);
      EXPECT_EQ(Shown[i].EndTime, Written(101, 0));  // the time of the last frame
      EXPECT_EQ(Shown[i].Time, Written(f, 0));
    }
    EXPECT_GE(Shown.back().t, 1.0);  // the output point of the run's last step
    // The end of the recording: its message, then a pause offering Continue only.
    EXPECT_EQ(Pauses, std::vector<bool>{true});
    ASSERT_FALSE(MessageLog->empty());
    ASSERT_FALSE(LoadString(199).empty());
    EXPECT_NE(MessageLog->back().find(LoadString(199)), std::string::npos);
    ExpectStateBeforeReplay();
  }
}

TEST_F(PlaybackTest, InterruptInThePauseEndsTheReplayAndPutsTheStateBack) {
  XvaReplayOutput = [this](double t, int32_t Read, int32_t Count) {
    Shown.push_back({t, Read, Count, 0, 0, true, 0, ModelTime});
    if (Read == 10) RunState.Pause = true;  // a key pressed while frame 10 is shown
  };
  InterruptAtPause = true;
  EXPECT_EQ(PlayXvaFile(Xva.string(), true), 0);
  ASSERT_EQ(Shown.size(), 10u);
  EXPECT_EQ(Pauses, std::vector<bool>{false});
  EXPECT_FALSE(RunState.Pause);
  ExpectStateBeforeReplay();

  // Without the end pause the replay runs through without waiting.
  Shown.clear();
  Pauses.clear();
  XvaReplayOutput = nullptr;
  EXPECT_EQ(PlayXvaFile(Xva.string(), true), 0);
  EXPECT_TRUE(Pauses.empty());
  ExpectStateBeforeReplay();
}

TEST_F(PlaybackTest, ARecordingThatDoesNotFitTheModelIsRefusedBeforeAnythingChanges) {
  const std::string Frame = Bytes.substr(4, 16);
  struct {
    const char* Name;
    std::string Content;  // empty: no file
    int32_t Code;
  } Cases[] = {
      {"missing", "", 41},
      {"marker", "xvb." + Bytes.substr(4), 40},
      {"short", "xv", 40},
      {"no frame", "xva.", 39},
      {"cut frame", Bytes.substr(0, Bytes.size() - 4), 39},
      // Another model's frames of 7 values: 3 frames are 21 records, not 4k.
      {"other model", "xva." + Bytes.substr(4, 84), 39},
      // The right length, but a time no run reaches: the frame reader refuses it.
      {"bad time", "xva." + std::string("\x00\x00\x80\x7f", 4) + Frame.substr(4), 39},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path P = Folder / (std::string(C.Name) + ".xva");
    if (!C.Content.empty()) WriteBytes(P, C.Content);
    Shown.clear();
    EXPECT_EQ(PlayXvaFile(P.string(), false), C.Code);
    EXPECT_TRUE(Shown.empty());
    EXPECT_TRUE(Pauses.empty());
    ExpectStateBeforeReplay();
  }
}

TEST_F(PlaybackTest, ReadXvaSinglesWidensAndClosesTheFileOnAShortRead) {
  std::ifstream In(Xva, std::ios::binary);
  In.seekg(4);
  double V[4] = {};
  ASSERT_TRUE(ReadXvaSingles(In, V, 4, Xva.string()));
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(V[i], Written(1, i));
  In.seekg(std::streamoff(Bytes.size() - 8));
  MessageLog->clear();
  EXPECT_FALSE(ReadXvaSingles(In, V, 4, Xva.string()));
  EXPECT_FALSE(In.is_open());
  ASSERT_FALSE(MessageLog->empty());
  EXPECT_NE(MessageLog->back().find("pend.xva"), std::string::npos);
}

// A block sliding on a plane of the ground through one point contact (x,
// then z on a massless carrier; the library generated and built by g++):
// its recording of 1 s holds, after t, q, v and a, the point's normal and
// friction force, which change from sliding to sticking within the run.
class ContactPlaybackTest : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    InstallModelEvaluation();
    FSaved = IntegrationSettings;
    Folder = Temp.Path / "block";
    ASSERT_TRUE(GenerateModelLibrary(
        Folder, SlidingBlockText() +
                    "with cfrc; name=\"floor\"; type=plane_point; bd1=\"block\"; bd2=\"Base0\"; "
                    "reverse=true; \n"
                    "    f=0.3; f0=0.3; cstiff=1E5; cdiss=800; ez= 1.; \n"
                    "    points={\n      '0' '0' '0' \n    };\n"
                    "with end;\n"));
    ASSERT_TRUE(MainObject.OpenModelFolder(Folder));
    IntegrationSettings.Method = MethodBDF;
    IntegrationSettings.EndTime = 1;
    IntegrationSettings.OutputStep = 0.01;
    IntegrationSettings.Tolerance = 1e-8;
    SimSubsystems[1]->Velocities[0] = 1;
    RunRecording.On = true;
    RunRecording.Folder = Folder.string();
    RunRecording.Name = "slide";
    ASSERT_EQ(RunOpenModel(RunModeFull), 0);
    RunRecording = TRunRecording{};
    Xva = Folder / "slide.xva";
    std::ifstream in(Xva, std::ios::binary);
    Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(Bytes.size(), 4u + 101u * 4u * L);
    auto& Points = SimSubsystems[1]->ElementLists[PointContactList];
    ASSERT_EQ(Points.size(), 1u);
    Point = dynamic_cast<TSimContPlanePoint*>(Points[0])->Points[0].get();
    // A state and an end time of their own, to be found again after a replay.
    IntegrationSettings.EndTime = 7;
    Before = {SimSubsystems[1]->Coords[0], SimSubsystems[1]->Coords[1],
              SimSubsystems[1]->Velocities[0], SimSubsystems[1]->Velocities[1]};
    SimSubsystems[1]->Coords[0] = 0.4;
    Before[0] = 0.4;
    XvaReplayOutput = [this](double t, int32_t Read, int32_t) {
      const TSimSubsystem& S = *SimSubsystems[1];
      Shown.push_back({t, S.Coords[0], S.Coords[1], S.Velocities[0], S.Velocities[1],
                       S.Accelerations[0], S.Accelerations[1], Point->NormalForce,
                       Point->FrictionForce[0], Point->FrictionForce[1], Point->FrictionForce[2]});
      Reads.push_back(Read);
    };
  }
  void TearDown() override {
    XvaReplayOutput = nullptr;
    XvaReplayInterval = 1;
    RunRecording = TRunRecording{};
    IntegrationSettings = FSaved;
    BindingTest::TearDown();
    TreeList.clear();
  }
  // Value i of frame f (from 1) as written.
  double Written(int32_t f, size_t i) const {
    float x;
    std::memcpy(&x, Bytes.data() + 4 + 4 * (L * size_t(f - 1) + i), 4);
    return double(x);
  }

  static constexpr size_t L = 11;  // t, q (2), v (2), a (2), N, friction (3)
  TIntegrationSettings FSaved;
  fs::path Folder, Xva;
  std::string Bytes;
  TSinglePointContact* Point = nullptr;
  std::vector<std::array<double, L>> Shown;
  std::vector<int32_t> Reads;
  std::array<double, 4> Before{};
};

TEST_F(ContactPlaybackTest, EveryFrameShownIsTheFrameWrittenContactStatesIncluded) {
  // The recording holds both phases: sliding (friction mu m g along x) and
  // resting.
  EXPECT_NEAR(Written(11, 8), 0.3 * 2 * 9.81, 1e-3);
  EXPECT_NEAR(Written(101, 3), 0, 1e-4);
  for (const int32_t Interval : {1, 5}) {
    SCOPED_TRACE(Interval);
    Shown.clear();
    Reads.clear();
    XvaReplayInterval = Interval;
    ASSERT_EQ(PlayXvaFile(Xva.string(), true), 0);
    std::vector<int32_t> Frames;
    for (int32_t f = Interval; f <= 101; f += Interval) Frames.push_back(f);
    if (Frames.back() != 101) Frames.push_back(101);
    ASSERT_EQ(Reads, Frames);
    for (size_t k = 0; k < Frames.size(); ++k)
      for (size_t i = 0; i < L; ++i)
        EXPECT_EQ(Shown[k][i], Written(Frames[k], i)) << "frame " << Frames[k] << " value " << i;
    // The state and the end time from before the replay.
    const TSimSubsystem& S = *SimSubsystems[1];
    EXPECT_EQ(S.Coords[0], Before[0]);
    EXPECT_EQ(S.Coords[1], Before[1]);
    EXPECT_EQ(S.Velocities[0], Before[2]);
    EXPECT_EQ(S.Velocities[1], Before[3]);
    EXPECT_EQ(IntegrationSettings.EndTime, 7);
    EXPECT_FALSE(XvaReplaying);
  }
}

TEST_F(ContactPlaybackTest, ARecordingWithoutTheContactStatesIsRefusedBeforeAnythingChanges) {
  // The same frames without the four contact values: 101 frames of 7
  // values are no whole number of this model's frames of 11.
  std::string Cut = "xva.";
  for (int32_t f = 1; f <= 101; ++f) Cut += Bytes.substr(4 + 4 * L * size_t(f - 1), 4 * 7);
  const fs::path P = Folder / "cut.xva";
  std::ofstream(P, std::ios::binary).write(Cut.data(), std::streamsize(Cut.size()));
  EXPECT_EQ(PlayXvaFile(P.string(), true), 39);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(SimSubsystems[1]->Coords[0], Before[0]);
  EXPECT_EQ(IntegrationSettings.EndTime, 7);
}

}  // namespace
