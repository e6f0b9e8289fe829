// The track irregularity generator: pieces, their sum and the .way files it
// writes, read back by the track's irregularity reader.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/PlotWin.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/RWIrregularity.h"
#include "railway/tests/RailTestSupport.h"
#include "railway/ui/TrackForm.h"

namespace fs = std::filesystem;

namespace {

// A generator in a temporary folder; file dialogs answer with NextFile.
struct TGenFixture {
  TGenFixture() : T("trackform") {
    EnsureWidgetApp();
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrYes);
    TakeSilentMessages();
    FOld = SetFileDialogHook([this](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = NextFile;
      return !Chosen.empty();
    });
    Form = std::make_unique<TTrackForm>();
  }
  ~TGenFixture() {
    Form.reset();
    SetFileDialogHook(FOld);
    SetSilentAnswer(mrNo);
    SetSilentMessageBoxes(false);
  }
  void Formula(const char* Text) {
    Form->pcCurrentProfile->setCurrentIndex(TrackPage::Formula);
    Form->ceExpression->setText(Text);
    Form->Memo1Exit();
  }
  void Range(const char* Start, const char* Finish) {
    Form->edStart->setText(Start);
    ASSERT_TRUE(Form->edStartExit(Form->edStart));
    Form->edFinish->setText(Finish);
    ASSERT_TRUE(Form->edStartExit(Form->edFinish));
  }
  railtest::TTempFolder T;
  std::string NextFile;
  std::unique_ptr<TTrackForm> Form;
  TFileDialogHook FOld;
};

std::vector<unsigned char> Bytes(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(F), {});
}

}  // namespace

// Two sines of 10 m and 3 m written as the result, read back by the track:
// their spectrum over 450 m after the fade-in has exactly the two peaks.
TEST(TrackForm, TwoSinesComeBackWithTheirSpectrum) {
  TGenFixture F;
  TTrackForm& G = *F.Form;
  EXPECT_FALSE(G.cbSaveCurrent->isEnabled());
  EXPECT_FALSE(G.cbSaveResult->isEnabled());
  F.Formula("2*sin(2*pi*x/10)+0.5*sin(2*pi*x/3)");
  ASSERT_EQ(G.Pieces[0]->Samples.size(), 5000u);
  EXPECT_TRUE(G.cbSaveCurrent->isEnabled());
  EXPECT_FALSE(G.cbSaveResult->isEnabled());
  ASSERT_TRUE(G.AddToResult());
  EXPECT_TRUE(G.cbSaveResult->isEnabled());
  EXPECT_EQ(G.lvProfiles->topLevelItem(0)->text(0), "2*sin(2*pi*x/10)+0.5*sin(2*pi*x/3)");

  const fs::path Way = F.T.Dir / "sines.way";
  F.NextFile = Way.string();
  ASSERT_EQ(G.cbSaveResultClick(1), 0);
  // round(500 / 0.1) + 1 records of 4 bytes, little-endian floats.
  const auto B = Bytes(Way);
  ASSERT_EQ(B.size(), 5001u * 4);
  const std::vector<float> R = G.ResultSamples(true);
  for (size_t K : {size_t(0), size_t(25), size_t(4999), size_t(5000)}) {
    const uint32_t U = uint32_t(B[4 * K]) | uint32_t(B[4 * K + 1]) << 8 |
                       uint32_t(B[4 * K + 2]) << 16 | uint32_t(B[4 * K + 3]) << 24;
    EXPECT_EQ(std::bit_cast<float>(U), R[K]) << K;
  }
  EXPECT_FALSE(fs::exists(Way.string() + ".tmp"));

  TRWIrregularity Irr;
  ASSERT_TRUE(Irr.LoadFromFile(Way.string()));
  ASSERT_EQ(Irr.Samples.size(), 5001u);
  constexpr size_t N = 4500, From = 300;
  std::vector<double> Amp(N / 2);
  for (size_t K = 1; K < N / 2; ++K) {
    std::complex<double> X = 0;
    for (size_t I = 0; I < N; ++I)
      X += double(Irr.Samples[From + I]) * std::polar(1.0, -2 * M_PI * double(K * I) / double(N));
    Amp[K] = 2 * std::abs(X) / double(N);
  }
  // Bin k is k / 450 cycles per metre: 45 is 0.1, 150 is 1/3.
  EXPECT_NEAR(Amp[45], 0.002, 0.002 * 0.01);
  EXPECT_NEAR(Amp[150], 0.0005, 0.0005 * 0.01);
  for (size_t K = 1; K < N / 2; ++K) {
    if (K == 45 || K == 150) continue;
    EXPECT_LT(Amp[K], 0.002 * 0.01) << K;
  }

  // The current piece is written as its samples.
  const fs::path Piece = F.T.Dir / "piece.way";
  F.NextFile = Piece.string();
  ASSERT_EQ(G.cbSaveResultClick(2), 0);
  EXPECT_EQ(Bytes(Piece).size(), 5000u * 4);
  // A file that cannot be written: 47, reported, the old file kept.
  MessageLog->clear();
  fs::create_directories(F.T.Dir / "dir.way" / "inner");
  EXPECT_EQ(G.WriteResultFile((F.T.Dir / "dir.way").string()), 47);
  EXPECT_EQ(MessageLog->size(), 1u);
  EXPECT_TRUE(fs::is_directory(F.T.Dir / "dir.way"));
  EXPECT_EQ(G.WriteResultFile((F.T.Dir / "no" / "x.way").string()), 47);
}

// A cosine slump peaks at its middle with the multiplier in millimetres and
// is 0 at its ends; a slump without length is refused; components sum.
TEST(TrackForm, SlumpAndSumOfComponents) {
  TGenFixture F;
  TTrackForm& G = *F.Form;
  G.pcCurrentProfile->setCurrentIndex(TrackPage::Slump);
  EXPECT_EQ(G.edStart->text(), "20");
  EXPECT_EQ(G.edFinish->text(), "40");
  G.btnSingleCosClick();
  const TTrackRealization& S = *G.Pieces[TrackPage::Slump];
  ASSERT_EQ(S.Samples.size(), 200u);
  EXPECT_FLOAT_EQ(S.Samples[100], 0.001f);
  EXPECT_FLOAT_EQ(S.Samples[0], 0.0f);
  G.ceMultiplier->setText("3");
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.lvProfiles->topLevelItem(0)->text(0), "3*Просадка");
  std::vector<float> R = G.ResultSamples(true);
  ASSERT_EQ(R.size(), 5001u);
  EXPECT_FLOAT_EQ(R[300], 0.003f);
  EXPECT_EQ(*std::max_element(R.begin(), R.end()), R[300]);
  EXPECT_EQ(R[200], 0.0f);
  EXPECT_EQ(R[400], 0.0f);
  EXPECT_EQ(R[199], 0.0f);

  // A second component: the result is the sum of both components' samples.
  F.Formula("0.5*sin(2*pi*x/7)");
  G.ceMultiplier->setText("2");
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.lvProfiles->topLevelItem(1)->text(0), "2*0.5*sin(2*pi*x/7)");
  R = G.ResultSamples(true);
  const TTrackRealization& A = *G.Components[0];
  const TTrackRealization& B = *G.Components[1];
  float X = 0;
  for (size_t K = 0; K < R.size(); ++K) {
    const size_t I = size_t(std::nearbyint(double(X) / 0.1));
    float Want = I < B.Samples.size() ? B.Samples[I] * 2 : 0.0f;
    if (X >= 20 && X <= 40 && I >= 200 && I < 400) Want += A.Samples[I - 200] * 3;
    ASSERT_FLOAT_EQ(R[K], Want) << K;
    X = X + 0.1f;
  }
  // Unchecking a component hides it from the graph, not from the file.
  G.lvProfiles->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(G.Components[0]->Enabled);
  EXPECT_EQ(G.ResultSamples(false)[300], B.Samples[300] * 2);
  EXPECT_EQ(G.ResultSamples(true)[300], R[300]);

  // Length 0: text 10143 and no piece.
  G.pcCurrentProfile->setCurrentIndex(TrackPage::Slump);
  G.SpeedButton5Click();
  TakeSilentMessages();
  F.Range("50", "50");
  G.btnSingleCosClick();
  const auto Boxes = TakeSilentMessages();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, LoadString(10143));
  EXPECT_TRUE(G.Pieces[TrackPage::Slump]->Samples.empty());
  // Clearing the result disables its save button.
  G.miClick(1);
  EXPECT_TRUE(G.Components.empty());
  EXPECT_FALSE(G.cbSaveResult->isEnabled());
}

// Sampling rules of the pieces, a rejected formula, a .way file as a piece
// and the correction of the result length.
TEST(TrackForm, PiecesFormulasAndFiles) {
  TGenFixture F;
  TTrackForm& G = *F.Form;
  F.Range("0", "1");
  F.Formula("x");
  const TTrackRealization& P = *G.Pieces[0];
  ASSERT_EQ(P.Samples.size(), 10u);
  EXPECT_FLOAT_EQ(P.Samples[9], 0.0009f);
  EXPECT_EQ(P.ValueAt(0.94f), P.Samples[9]);
  EXPECT_EQ(P.ValueAt(0.96f), 0.0f);
  EXPECT_EQ(P.ValueAt(1.0f), 0.0f);
  F.Range("100", "101");
  ASSERT_EQ(P.Samples.size(), 10u);
  EXPECT_FLOAT_EQ(P.ValueAt(100.9f), 0.0009f);
  // A finish before the start becomes start + 500.
  G.edFinish->setText("50");
  ASSERT_TRUE(G.edStartExit(G.edFinish));
  EXPECT_EQ(P.Finish, 600);
  EXPECT_EQ(G.edFinish->text(), "600");
  // No number: reported, nothing changes.
  MessageLog->clear();
  G.edStart->setText("abc");
  EXPECT_FALSE(G.edStartExit(G.edStart));
  EXPECT_EQ(P.Start, 100);
  EXPECT_EQ(MessageLog->size(), 1u);

  // A rejected formula shows its error and empties the piece.
  TakeSilentMessages();
  F.Formula("sin(");
  EXPECT_TRUE(P.Samples.empty());
  EXPECT_FALSE(G.BtnAdd->isEnabled());
  EXPECT_EQ(TakeSilentMessages().size(), 1u);

  // A .way file of 1001 records spans 0 to 100 m.
  std::vector<float> V(1001);
  for (size_t I = 0; I < V.size(); ++I) V[I] = float(I) * 1e-5f;
  const std::string Way = F.T.WriteFloats("in.way", V);
  G.pcCurrentProfile->setCurrentIndex(TrackPage::File);
  G.fnOpenProfile->setText(QString::fromStdString(Way));
  const TTrackRealization& FP = *G.Pieces[TrackPage::File];
  EXPECT_EQ(FP.Samples, V);
  EXPECT_EQ(G.edFinish->text(), "100");
  EXPECT_EQ(FP.ValueAt(100.0f), V.back());
  EXPECT_EQ(FP.ValueAt(100.2f), 0.0f);

  // A piece ending at 800 raises the result length only while the
  // correction is checked.
  G.pcCurrentProfile->setCurrentIndex(TrackPage::Formula);
  F.Range("700", "800");
  F.Formula("1");
  G.chkCorrectLength->setChecked(false);
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.ResultLength, 500);
  EXPECT_EQ(G.ResultSamples(true).size(), 5001u);
  G.chkCorrectLength->setChecked(true);
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.ResultLength, 800);
  EXPECT_EQ(G.ResultSamples(true).size(), 8001u);
}

// The points page reads its curve at the path coordinate (millimetres over
// metres, 0 outside the nodes); the component list deletes its selection,
// hides and shows its components.
TEST(TrackForm, PointsPageAndComponentList) {
  TGenFixture F;
  TTrackForm& G = *F.Form;
  // The editor as the window prepares it, then the user's two points.
  std::array<double, 4> View{};
  uint8_t Kinds = 0;
  bool FunctionOnly = false;
  SetEditInWindowHook([&](TContinuum& C, const TPlotWindowClass&, const TPlotWindowPrepare& Prepare,
                          QObject* Form) {
    TPlotWindow W;
    Prepare(Form, &W);
    View = {W.XMin, W.XMax, W.YMin, W.YMax};
    Kinds = W.AllowedKinds;
    FunctionOnly = W.FunctionOnly;
    return C.LoadFromString("{\ncontinuum\n100\t2\n200\t4\n}");
  });
  G.pcCurrentProfile->setCurrentIndex(TrackPage::Points);
  G.cePointsButtonClick();
  SetEditInWindowHook({});
  EXPECT_EQ(View, (std::array<double, 4>{0, 500, -20, 20}));
  EXPECT_EQ(Kinds, 0x11);
  EXPECT_TRUE(FunctionOnly);
  const TTrackRealization& P = *G.Pieces[TrackPage::Points];
  ASSERT_EQ(P.Samples.size(), 5000u);
  EXPECT_EQ(P.Samples[999], 0.0f);
  EXPECT_FLOAT_EQ(P.Samples[1000], 0.002f);
  EXPECT_FLOAT_EQ(P.Samples[1500], 0.003f);
  EXPECT_FLOAT_EQ(P.Samples[2000], 0.004f);
  EXPECT_EQ(P.Samples[2001], 0.0f);
  EXPECT_EQ(G.cePoints->text().toStdString(), LoadString(746) + "2");
  EXPECT_TRUE(G.BtnAdd->isEnabled());
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.lvProfiles->topLevelItem(0)->text(0), "По точкам");
  G.ceMultiplier->setText("-2");
  ASSERT_TRUE(G.ceMultiplierExit());
  EXPECT_EQ(P.Multiplier, -2.0f);
  ASSERT_TRUE(G.AddToResult());
  EXPECT_EQ(G.lvProfiles->topLevelItem(1)->text(0), "-2*По точкам");
  EXPECT_FLOAT_EQ(G.ResultSamples(true)[1500], 0.003f - 0.006f);

  // Hide all, show all, delete the selection after the question.
  G.miClick(2);
  EXPECT_FALSE(G.Components[0]->Enabled || G.Components[1]->Enabled);
  EXPECT_EQ(G.ResultSamples(false)[1500], 0.0f);
  G.miClick(3);
  EXPECT_TRUE(G.Components[0]->Enabled && G.Components[1]->Enabled);
  G.PopupMenu1Change();
  EXPECT_FALSE(G.miDeleteSelected->isEnabled());
  EXPECT_TRUE(G.miClear->isEnabled());
  G.lvProfiles->topLevelItem(0)->setSelected(true);
  G.PopupMenu1Change();
  EXPECT_TRUE(G.miDeleteSelected->isEnabled());
  SetSilentAnswer(mrCancel);
  G.miClick(0);
  EXPECT_EQ(G.Components.size(), 2u);
  SetSilentAnswer(mrYes);
  G.miClick(0);
  ASSERT_EQ(G.Components.size(), 1u);
  EXPECT_EQ(G.Components[0]->Multiplier, -2.0f);
  EXPECT_EQ(G.lvProfiles->topLevelItemCount(), 1);
  // Erasing the piece disables adding and saving it.
  G.SpeedButton5Click();
  EXPECT_TRUE(P.Samples.empty());
  EXPECT_FALSE(G.BtnAdd->isEnabled());
  EXPECT_FALSE(G.cbSaveCurrent->isEnabled());
  EXPECT_TRUE(G.cbSaveResult->isEnabled());
}
