// .usm signal files: a file written here from the layout reads back with
// its CP866 texts in UTF-8; damaged files give an error and keep what the
// window showed.
#include <QAction>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/statistics/UsmFile.h"
#include "analysis/statistics/ui/POSForm.h"
#include "analysis/statistics/ui/StatisticsForm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/tests/RegistryTestFixture.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/tests/FileDialogRecorder.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/CustomVariable.h"

namespace {

struct TParam {
  std::string Name, Char, Dim;  // CP866 bytes
  float Step, K0, K1;
  std::vector<float> Samples;
  float T0, T1;
  int32_t Count = -1;  // -1: the number of samples
};

void Put(std::string& B, const void* P, size_t N) { B.append(static_cast<const char*>(P), N); }
void Field(std::string& B, const std::string& S, size_t W) {
  std::string F = S.substr(0, W);
  F.resize(W, '\0');
  B += F;
}

std::string UsmBytes(const std::string& Title, const std::vector<TParam>& Ps) {
  std::string B;
  Field(B, Title, 28);
  const uint16_t P = uint16_t(Ps.size()), Zero = 0;
  Put(B, &P, 2);
  Put(B, &Zero, 2);
  for (const TParam& X : Ps) {
    Field(B, X.Name, 12);
    Field(B, X.Char, 12);
    Field(B, X.Dim, 8);
    Put(B, &X.Step, 4);
    Put(B, &X.K0, 4);
    Put(B, &X.K1, 4);
    const int32_t N = X.Count >= 0 ? X.Count : int32_t(X.Samples.size());
    Put(B, &N, 4);
    B += '\0';
    Put(B, &X.T0, 4);
    Put(B, &X.T1, 4);
    B += '\0';
  }
  for (const TParam& X : Ps) {
    Put(B, X.Samples.data(), X.Samples.size() * 4);
    Put(B, &Zero, 2);
  }
  return B;
}

// "Скорость" and "км/ч" in CP866.
const std::string Speed = "\x91\xAA\xAE\xE0\xAE\xE1\xE2\xEC";
const std::string KmH = "\xAA\xAC/\xE7";

class POSForm : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    TRegistryTestFixture::TearDown();
  }
  std::string Write(const std::string& Name, const std::string& Bytes) {
    const auto P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Bytes;
    return P.string();
  }
  std::vector<TParam> Two() {
    return {{Speed, "char", KmH, 0.05f, 1.5f, -2.0f, {1.0f, 2.5f, -3.0f, 4.0f}, 0.5f, 0.65f},
            {"ABCDEFGHIJKLMN", "", "", 0.1f, 0, 0, {7.0f, 8.0f}, 2.0f, 2.1f}};
  }
};

}  // namespace

// The "..." button opens the common open dialog in the folder of the name
// shown, with the .usm filter; the program's test hook answers it and the
// chosen file is read.
TEST_F(POSForm, TheBrowseButtonOpensTheCommonDialog) {
  TPOSForm F;
  F.show();
  QPushButton* Browse = nullptr;
  for (QPushButton* B : F.findChildren<QPushButton*>())
    if (B->text() == "...") Browse = B;
  ASSERT_NE(Browse, nullptr);
  const std::string File = Write("signals.USM", UsmBytes("title", Two()));
  const std::string Start = F.edFileName->text().toStdString();
  TFileDialogRecorder Dialogs(File);
  const std::vector<TFileDialogRequest>& Asked = Dialogs.Asked;
  QTest::mouseClick(Browse, Qt::LeftButton);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_TRUE(Asked[0].Open);
  // The edit shows the installation's folder, no file yet.
  EXPECT_EQ(Asked[0].Dir, Start);
  EXPECT_EQ(Asked[0].FileName, "");
  EXPECT_EQ(Asked[0].Filter.substr(0, 27), "POS files (*.usm)|*.usm|All");
  EXPECT_EQ(F.Parameters.size(), 2u);
}

TEST_F(POSForm, FileReadsBackWithItsTextsAndSamples) {
  TPOSForm F;
  F.LoadFile(Write("signals.USM", UsmBytes("\x92\xA5\xE1\xE2 title", Two())));
  EXPECT_TRUE(TakeSilentMessages().empty());
  ASSERT_EQ(F.Parameters.size(), 2u);
  EXPECT_EQ(F.Title, "Тест title");
  EXPECT_EQ(F.edNParameters->text().toStdString(), "2");
  const TPOSParameter& A = F.Parameters[0];
  EXPECT_EQ(A.Name, "Скорость");
  EXPECT_EQ(A.Characteristic, "char");
  EXPECT_EQ(A.Dimension, "км/ч");
  EXPECT_EQ(A.Step, 0.05f);
  EXPECT_EQ(A.K0, 1.5f);
  EXPECT_EQ(A.K1, -2.0f);
  EXPECT_EQ(A.Count, 4);
  EXPECT_EQ(A.Samples, (std::vector<float>{1.0f, 2.5f, -3.0f, 4.0f}));
  EXPECT_EQ(A.T0, 0.5f);
  EXPECT_EQ(A.T1, 0.65f);
  // A name field without a zero byte gives all twelve characters.
  EXPECT_EQ(F.Parameters[1].Name, "ABCDEFGHIJKL");
  EXPECT_EQ(F.Parameters[1].Samples, (std::vector<float>{7.0f, 8.0f}));
  ASSERT_EQ(F.ListView->topLevelItemCount(), 2);
  EXPECT_EQ(F.ListView->topLevelItem(0)->text(1).toStdString(), "Скорость");
  EXPECT_EQ(F.ListView->topLevelItem(0)->text(4).toStdString(), "0.05");

  // No selected row: no drag. A dragged parameter is a graph variable at
  // X = T0 + i Step, and the statistics window takes it.
  EXPECT_EQ(F.StartParameterDrag(), nullptr);
  F.ListView->setCurrentItem(F.ListView->topLevelItem(0));
  auto D = F.StartParameterDrag();
  ASSERT_TRUE(D);
  ASSERT_EQ(D->Items.size(), 1u);
  const TCustomVariable& V = *D->Items[0];
  EXPECT_EQ(V.GetName(), "Скорость");
  ASSERT_EQ(V.X.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(V.X[i], float(0.5 + double(i) * double(0.05f)));
    EXPECT_EQ(V.Y[i], A.Samples[i]);
  }
  TStatisticsForm S;
  S.setAttribute(Qt::WA_DeleteOnClose, false);
  S.VariablesDragDrop(D.get());
  ASSERT_EQ(S.Signals.size(), 1u);
  EXPECT_EQ(S.Signals[0]->GetCount(), 4);
  EXPECT_NEAR(S.Signals[0]->Step, 0.05, 1e-6);
}

TEST_F(POSForm, DamagedFilesKeepThePreviousParameters) {
  TPOSForm F;
  F.LoadFile(Write("good.usm", UsmBytes("good", Two())));
  ASSERT_EQ(F.Parameters.size(), 2u);

  std::string Cut = UsmBytes("cut", Two());
  Cut.resize(Cut.size() - 10);  // inside the second block
  auto Huge = Two();
  Huge[0].Count = 100000000;  // 10^8 samples claimed in a file of some bytes
  std::string Headers = UsmBytes("headers", Two()).substr(0, 60);
  for (const auto& [Name, Bytes] : std::vector<std::pair<std::string, std::string>>{
           {"cut.usm", Cut},
           {"huge.usm", UsmBytes("huge", Huge)},
           {"headers.usm", Headers},
           {"extra.usm", UsmBytes("extra", Two()) + "XYZ"}}) {
    const std::string P = Write(Name, Bytes);
    F.LoadFile(P);
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u) << Name;
    EXPECT_NE(Boxes[0].Text.find(P), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(F.Title, "good") << Name;
    EXPECT_EQ(F.Parameters.size(), 2u) << Name;
    EXPECT_EQ(F.ListView->topLevelItemCount(), 2) << Name;
  }
  // Another extension or a missing file is ignored without a box; P = 0
  // reads as no rows.
  F.LoadFile(Write("other.dat", UsmBytes("other", Two())));
  F.LoadFile((Dir / "missing.usm").string());
  EXPECT_TRUE(TakeSilentMessages().empty());
  EXPECT_EQ(F.Title, "good");
  F.LoadFile(Write("empty.usm", UsmBytes("empty", {})));
  EXPECT_EQ(F.Title, "empty");
  EXPECT_EQ(F.ListView->topLevelItemCount(), 0);
}

// The parameter count and a sample count fed with 0, -1, NaN, 1e9 and 2^31
// (the bits of each in the field): each reading ends at once, either read
// (no samples, no rows) or refused with a box naming the file.
TEST_F(POSForm, HostileCountsEndAtOnce) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  int32_t NaNBits = 0;
  std::memcpy(&NaNBits, &NaN, 4);
  const struct {
    const char* Name;
    int32_t Value;
  } Values[] = {{"0", 0},
                {"-1", -1},
                {"NaN", NaNBits},
                {"1e9", 1000000000},
                {"2^31", std::numeric_limits<int32_t>::min()}};
  for (const char* Field : {"parameters", "samples"})
    for (const auto& V : Values) {
      SCOPED_TRACE(std::string(Field) + " " + V.Name);
      auto Ps = Two();
      std::string Bytes;
      if (Field == std::string("samples")) {
        Ps[1].Count = V.Value;
        Bytes = UsmBytes("hostile", Ps);
        // Count -1 stands for "the samples" in the helper: put it in by hand.
        const size_t At = 32 + 58 + 44;
        std::memcpy(&Bytes[At], &V.Value, 4);
      } else {
        Bytes = UsmBytes("hostile", Ps);
        const uint16_t P = uint16_t(V.Value);  // the field has two bytes
        std::memcpy(&Bytes[28], &P, 2);
      }
      // A count of 0 fits the file once the data it no longer counts is
      // gone (bytes after the data refuse the file).
      if (Field == std::string("samples") && V.Value == 0) Bytes.erase(Bytes.size() - 10, 8);
      if (Field == std::string("parameters") && uint16_t(V.Value) == 0) Bytes.resize(32);
      TPOSForm F;
      const std::string Path = Write("hostile.usm", Bytes);
      const auto Start = std::chrono::steady_clock::now();
      F.LoadFile(Path);
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      const auto Boxes = TakeSilentMessages();
      // Only no parameters (the low two bytes 0), or no samples for the
      // last one, fit the file.
      const bool Samples = Field == std::string("samples");
      if (Samples ? V.Value == 0 : uint16_t(V.Value) == 0) {
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(F.Title, "hostile");
        ASSERT_EQ(F.Parameters.size(), Samples ? 2u : 0u);
        if (Samples) {
          EXPECT_TRUE(F.Parameters[1].Samples.empty());
        }
      } else {
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_NE(Boxes[0].Text.find(Path), std::string::npos) << Boxes[0].Text;
        EXPECT_TRUE(F.Parameters.empty());
      }
    }
}

// A sample, a step or a start that is no finite number would reach every
// statistic and graph of the signal: the file is refused with a box naming
// the file, the parameter and the value, and the window keeps what it
// showed; the largest single is a number and reads.
TEST_F(POSForm, ValuesThatAreNoFiniteNumbersAreRefused) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const float Max = std::numeric_limits<float>::max();
  const struct {
    const char* Name;
    std::function<void(TParam&)> Spoil;
    const char* Value;  // as the box shows it; empty: the file reads
  } Rows[] = {
      {"sample nan", [&](TParam& P) { P.Samples[1] = NaN; }, "nan"},
      {"sample -inf", [&](TParam& P) { P.Samples[0] = -Inf; }, "-inf"},
      {"step inf", [&](TParam& P) { P.Step = Inf; }, "inf"},
      {"start nan", [&](TParam& P) { P.T0 = NaN; }, "nan"},
      {"sample of the largest single", [&](TParam& P) { P.Samples[1] = Max; }, ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TPOSForm F;
    F.LoadFile(Write("good.usm", UsmBytes("good", Two())));
    ASSERT_EQ(F.Parameters.size(), 2u);
    auto Ps = Two();
    R.Spoil(Ps[1]);
    const std::string P = Write("spoilt.usm", UsmBytes("spoilt", Ps));
    F.LoadFile(P);
    const auto Boxes = TakeSilentMessages();
    if (*R.Value == 0) {
      EXPECT_TRUE(Boxes.empty());
      EXPECT_EQ(F.Title, "spoilt");
      continue;
    }
    ASSERT_EQ(Boxes.size(), 1u);
    for (const std::string& S : {P, std::string("ABCDEFGHIJKL"), "(" + std::string(R.Value) + ")"})
      EXPECT_NE(Boxes[0].Text.find(S), std::string::npos) << S << ": " << Boxes[0].Text;
    EXPECT_EQ(F.Title, "good");
    EXPECT_EQ(F.Parameters.size(), 2u);
  }
}

// Every refusal of a .usm file is said in the language texts, naming the
// file and the place: bytes after the data by their offset, a cut file, a
// value that is no finite number by its parameter.
TEST_F(POSForm, RefusalsAreSaidInTheLanguageTexts) {
  const float Inf = std::numeric_limits<float>::infinity();
  const std::string Good = UsmBytes("good", Two());
  auto Spoilt = [&](const std::function<void(TParam&)>& Spoil) {
    auto Ps = Two();
    Spoil(Ps[1]);
    return UsmBytes("spoilt", Ps);
  };
  const struct {
    const char* Name;
    std::string Bytes;
    int32_t Text;
    std::vector<std::string> Rest;  // the arguments after the file
  } Rows[] = {
      {"extra.usm", Good + "XYZ", 93579, {std::to_string(Good.size())}},
      {"one.usm", Good + "\x01", 93579, {std::to_string(Good.size())}},
      {"short.usm", Good.substr(0, 60), 93574, {}},
      {"step.usm",
       Spoilt([&](TParam& P) { P.Step = Inf; }),
       93575,
       {LoadString(93576), "ABCDEFGHIJKL", "inf"}},
      {"start.usm",
       Spoilt([&](TParam& P) { P.T0 = -Inf; }),
       93575,
       {LoadString(93577), "ABCDEFGHIJKL", "-inf"}},
      {"sample.usm",
       Spoilt([&](TParam& P) { P.Samples[1] = Inf; }),
       93575,
       {FormatText(LoadString(93578), {"2"}), "ABCDEFGHIJKL", "inf"}},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    TPOSForm F;
    F.LoadFile(Write("good.usm", Good));
    const std::string P = Write(R.Name, R.Bytes);
    F.LoadFile(P);
    const auto Boxes = TakeSilentMessages();
    ASSERT_EQ(Boxes.size(), 1u);
    std::vector<std::string> Args{P};
    Args.insert(Args.end(), R.Rest.begin(), R.Rest.end());
    EXPECT_EQ(Boxes[0].Text, FormatText(LoadString(R.Text), Args));
    EXPECT_EQ(F.Title, "good");
  }
}
