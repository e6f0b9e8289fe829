// The railway configuration form: every edit writes its field and FillForm
// shows it again; the save and read buttons round-trip the .rwc file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QList>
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "elementbase/MessageLog.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/curves/Continuum.h"
#include "graphs/curves/ui/PlotWin.h"
#include "model/PathCoordinate.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "railway/RailwayState.h"
#include "railway/tests/RailTestSupport.h"
#include "railway/ui/RWParForm.h"
#include "railway/ui/RailwayWindows.h"
#include "sim/solvers/ui/IntegrationForm.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace fs = std::filesystem;
using railtest::TConfigFixture;

namespace {

std::string ReadText(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), {});
}

// The configuration fixture of the railway tests with a form on it; file
// dialogs answer with the queued path, boxes with the queued answers.
struct TFormFixture : TConfigFixture {
  TFormFixture() {
    EnsureWidgetApp();
    IsRailwayModel = true;
    ContactTablesOutdated = false;
    SetSilentMessageBoxes(true);
    SetSilentAnswer(mrNo);
    FOldHook = SetFileDialogHook([this](const TFileDialogRequest&, std::string& Chosen) {
      Chosen = NextFile;
      return !Chosen.empty();
    });
    Form = std::make_unique<TRWParForm>(nullptr);
  }
  ~TFormFixture() {
    Form.reset();
    SetFileDialogHook(FOldHook);
    SetSilentMessageBoxes(false);
    IsRailwayModel = false;
  }
  // Every line edit's text by its name.
  std::map<std::string, std::string> Texts() const {
    std::map<std::string, std::string> M;
    for (QLineEdit* E : Form->findChildren<QLineEdit*>())
      if (!E->objectName().isEmpty()) M[E->objectName().toStdString()] = E->text().toStdString();
    return M;
  }
  std::string NextFile;
  std::unique_ptr<TRWParForm> Form;
  TFileDialogHook FOldHook;
};

}  // namespace

// Each number edit stores its rule's value in its field; FillForm shows the
// stored value in the edit's format.
TEST(RWParForm, NumberEditsWriteTheirFieldsAndFillFormShowsThem) {
  TFormFixture F;
  TRWParForm& P = *F.Form;
  TRWTrack& T = *RailTrack;
  TRailVehicle& V = *RailVehicle;
  struct TCase {
    QLineEdit* Edit;
    const char* Entered;
    std::function<double()> Field;
    double Stored;
    const char* Shown;
  };
  const TCase Cases[] = {
      {P.edRailAngle, "0.025", [&] { return T.RailInclination; }, 0.025, "0.025"},
      {P.edDYTrack, "0.005", [&] { return T.GaugeDelta; }, -0.005, "0.005"},
      {P.edPathFactorY, "-1.5", [&] { return T.ScaleY; }, 1.5, "1.5"},
      {P.edPathFactorZ, "0.75", [&] { return T.ScaleZ; }, 0.75, "0.75"},
      {P.edCZ, "-4.4e7", [&] { return T.StiffnessZ; }, 4.4e7, "44 000 000"},
      {P.edDZ, "300 000", [&] { return T.DampingZ; }, 3e5, "300 000"},
      {P.edCY, "17000000", [&] { return T.StiffnessY; }, 1.7e7, "17 000 000"},
      {P.edDy, "90000", [&] { return T.DampingY; }, 9e4, "90 000"},
      {P.edE, "2.1e11", [&] { return ContactParams.E; }, 2.1e11, "210 000 000 000"},
      {P.edMu, "0.28", [&] { return ContactParams.Mu; }, 0.28, "0.28"},
      {P.edNStrip, "3", [&] { return double(ContactParams.NStrip); }, 5, "5"},
      {P.edNElement, "-12.4", [&] { return double(ContactParams.NElement); }, 12, "12"},
      {P.edDeltaY, "0", [&] { return DeltaY; }, 0.001, "0.001"},
      {P.edProfileStep, "0.05", [&] { return V.ProfileStep; }, 0.1, "0.1"},
      {P.edStartSideFriction, "30", [&] { return T.SideFrictionAngle1; }, M_PI / 6, "30"},
      {P.edEndSideFriction, "-45", [&] { return T.SideFrictionAngle2; }, M_PI / 4, "45"},
      {P.edResistFactor, "1.5", [&] { return V.DummyResistFactor; }, 1.5, "1.5"},
      {P.edL0, "20", [&] { return T.L0; }, 20, "20"},
      {P.edP11, "40", [&] { return T.P11; }, 40, "40"},
      {P.edS1, "150", [&] { return T.S1; }, 150, "150"},
      {P.edH1, "0.1", [&] { return T.H1; }, 0.1, "0.1"},
      {P.edP12, "60", [&] { return T.P12; }, 60, "60"},
      {P.edDY1, "0.012", [&] { return T.DY1; }, 0.012, "0.012"},
      {P.edL, "70", [&] { return T.L; }, 70, "70"},
      {P.edP21, "30", [&] { return T.P21; }, 30, "30"},
      {P.edS2, "120", [&] { return T.S2; }, 120, "120"},
      {P.edH2, "-0.08", [&] { return T.H2; }, -0.08, "-0.08"},
      {P.edP22, "45", [&] { return T.P22; }, 45, "45"},
      {P.edDY2, "0.02", [&] { return T.DY2; }, 0.02, "0.02"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Edit->objectName().toStdString());
    C.Edit->setText(C.Entered);
    // The resistance factor is applied on Enter only.
    if (C.Edit == P.edResistFactor) {
      emit C.Edit->editingFinished();
      EXPECT_EQ(V.DummyResistFactor, 1);
      emit C.Edit->returnPressed();
    } else {
      emit C.Edit->editingFinished();
    }
    EXPECT_NEAR(C.Field(), C.Stored, std::fabs(C.Stored) * 1e-12);
  }
  P.FillForm();
  for (const TCase& C : Cases) EXPECT_EQ(C.Edit->text().toStdString(), C.Shown);
  // The grouped texts read back as the same numbers.
  P.edCZ->setText("44 000 000");
  EXPECT_TRUE(P.edTrackChange(P.edCZ));
  EXPECT_EQ(T.StiffnessZ, 4.4e7);

  // A text that is no number is reported (code 1) and stores nothing.
  MessageLog->clear();
  P.edRailAngle->setText("1.2.3");
  EXPECT_FALSE(P.edTrackChange(P.edRailAngle));
  P.edL0->setText("abc");
  EXPECT_FALSE(P.edCurveChange(P.edL0));
  EXPECT_EQ(T.RailInclination, 0.025);
  EXPECT_EQ(T.L0, 20);
  EXPECT_EQ(MessageLog->size(), 2u);

  // A new radius offers its standard widening: Yes takes it into edDY1.
  QueueSilentAnswer(mrYes);
  P.edR1->setText("250");
  EXPECT_TRUE(P.edCurveChange(P.edR1));
  EXPECT_EQ(T.R1, 250);
  EXPECT_DOUBLE_EQ(T.DY1, TRWTrack::GaugeWidening(250));
  EXPECT_EQ(P.edDY1->text().toStdString(), RwGeneral(TRWTrack::GaugeWidening(250), 8));
  // No keeps the widening.
  P.edR2->setText("400");
  EXPECT_TRUE(P.edCurveChange(P.edR2));
  EXPECT_EQ(T.R2, 400);
  EXPECT_EQ(T.DY2, 0.02);
}

// Choices, check boxes, spin edits and friction edits.
TEST(RWParForm, ChoicesAndFrictionReachTheirSettings) {
  TFormFixture F;
  TRWParForm& P = *F.Form;
  TRWTrack& T = *RailTrack;
  EXPECT_EQ(P.edDYTrack->text(), "0.003");
  EXPECT_EQ(P.seSmoothLength->value(), 8);
  P.rgUseIrr->Item(0)->click();
  EXPECT_TRUE(EvenTrack);
  P.rgUseIrr->Item(1)->click();
  EXPECT_FALSE(EvenTrack);
  P.rgCurveType->Item(2)->click();
  EXPECT_TRUE(CurvedTrack && T.SCurve);
  EXPECT_FALSE(P.gbSecond->isHidden());
  P.rgCurveType->Item(1)->click();
  EXPECT_TRUE(CurvedTrack && !T.SCurve);
  EXPECT_TRUE(P.gbSecond->isHidden());
  P.rgForceModel->Item(1)->click();
  EXPECT_EQ(CreepModel, 1);
  EXPECT_FALSE(P.gbFastSim->isHidden());
  EXPECT_TRUE(P.PanelMueller->isHidden());
  P.seMuellerPower->setValue(5);
  EXPECT_EQ(RailVehicle->MuellerExponent, 5);
  EXPECT_TRUE(ContactTablesOutdated);
  P.seSmoothLength->setValue(10);
  P.seSmoothLengthExit();
  EXPECT_EQ(SmoothLength, 5);
  P.chkSC0Curve->click();
  EXPECT_TRUE(InertialSC0);
  P.chkUseAlphaW->click();
  EXPECT_FALSE(RailVehicle->UseAlphaW);
  P.chkPrifileThinOut->click();
  EXPECT_FALSE(RailVehicle->ThinOut);
  P.rgDummyType->Item(1)->click();
  EXPECT_EQ(RailVehicle->DummyType, 1);
  P.chkLongFrcON->click();
  EXPECT_TRUE(RailVehicle->LongForceOn);
  P.edX1->setText("1.5");
  EXPECT_TRUE(P.edX1Exit(P.edX1));
  P.Edit3->setText("-0.25");
  EXPECT_TRUE(P.edX1Exit(P.Edit3));
  EXPECT_EQ(RailVehicle->FrontForce.Point[0], 1.5);
  EXPECT_EQ(RailVehicle->RearForce.Point[2], -0.25);

  // Friction: no number gives 0.25, a value not above 0 gives 0.1; the curve
  // text keeps the curve, another text asks before the curve is dropped.
  P.ceFFrictionRight->setText("x");
  P.ceFFrExit(P.ceFFrictionRight);
  EXPECT_EQ(T.FrictionRight, 0.25);
  P.ceFFrictionLeftSide->setText("-1");
  P.ceFFrExit(P.ceFFrictionLeftSide);
  EXPECT_EQ(T.FrictionLeftSide, 0.1);
  ASSERT_TRUE(T.FrictionLeftCurve.LoadFromString("{\ncontinuum\n0\t0.3\n100\t0.2\n}"));
  P.FillForm();
  EXPECT_EQ(P.ceFFrictionLeft->text().toStdString(), LoadString(10146));
  P.ceFFrictionLeft->setText(QString::fromStdString("  " + LoadString(10146) + " "));
  P.ceFFrExit(P.ceFFrictionLeft);
  EXPECT_EQ(T.FrictionLeftCurve.Count(), 2);
  // The curve's button: the editor prepared for friction, a saved curve
  // replaces the track's.
  std::array<double, 4> View{};
  SetEditInWindowHook([&](TContinuum& C, const TPlotWindowClass&, const TPlotWindowPrepare& Prepare,
                          QObject* Form) {
    TPlotWindow W;
    Prepare(Form, &W);
    View = {W.XMin, W.XMax, W.YMin, W.YMax};
    EXPECT_EQ(W.AllowedKinds, 0x01);
    EXPECT_EQ(C.Count(), 2);
    return C.LoadFromString("{\ncontinuum\n0\t0.3\n50\t0.2\n100\t0.1\n}");
  });
  P.ceFFrictionLeftButtonClick(P.ceFFrictionLeft);
  SetEditInWindowHook({});
  EXPECT_EQ(View[0], -10);
  EXPECT_EQ(View[1], 200);
  EXPECT_EQ(View[2], 0);
  EXPECT_EQ(View[3], 0.5);
  EXPECT_EQ(T.FrictionLeftCurve.Count(), 3);
  P.ceFFrictionLeft->setText("0.4");
  P.ceFFrExit(P.ceFFrictionLeft);  // answered No
  EXPECT_EQ(T.FrictionLeftCurve.Count(), 3);
  EXPECT_EQ(P.ceFFrictionLeft->text().toStdString(), LoadString(10146));
  QueueSilentAnswer(mrYes);
  P.ceFFrictionLeft->setText("0.4");
  P.ceFFrExit(P.ceFFrictionLeft);
  EXPECT_EQ(T.FrictionLeftCurve.Count(), 0);
  EXPECT_EQ(T.FrictionLeft, 0.4);
  EXPECT_EQ(P.ceFFrictionLeft->text(), "0.4");

  // An irregularity file that does not load shows "none", the track keeps
  // no file for it; one that loads is kept.
  P.fnTrackLeftZ->setText(QString::fromStdString((F.T.Dir / "missing.way").string()));
  EXPECT_EQ(P.fnTrackLeftZ->text().toStdString(), LoadString(722));
  EXPECT_TRUE(T.IrrLeftZ.FileName.empty());
  const std::string Way = F.T.WriteFloats("a.way", std::vector<float>(400, 0.001f));
  P.fnTrackRightY->setText(QString::fromStdString(Way));
  EXPECT_EQ(T.IrrRightY.FileName, Way);
  EXPECT_EQ(T.IrrRightY.Samples.size(), 400u);
}

// Edits made through the form, saved with the save button, read back into
// a fresh vehicle with the read button: the same file as the writer makes
// of the same state, and the form shows the same texts.
TEST(RWParForm, SaveAndReadButtonsRoundTripTheConfiguration) {
  TFormFixture F;
  TRWParForm& P = *F.Form;
  auto Enter = [](QLineEdit* E, const char* Text) {
    E->setText(Text);
    emit E->editingFinished();
  };
  P.rgCurveType->Item(2)->click();
  P.rgUseIrr->Item(0)->click();
  P.rgForceModel->Item(2)->click();
  Enter(P.edRailAngle, "0.04");
  Enter(P.edPathFactorY, "2");
  Enter(P.edCZ, "41000000");
  Enter(P.edE, "2.05e11");
  Enter(P.edNStrip, "12");
  Enter(P.edDeltaY, "0.02");
  Enter(P.edProfileStep, "0.5");
  Enter(P.edStartSideFriction, "25");
  Enter(P.edL0, "33");
  Enter(P.edDY2, "0.015");
  Enter(P.ceFFrictionRightSide, "0.3");
  P.chkPrifileThinOut->click();
  P.fnRailLeft->setText(QString::fromStdString(F.Rail));
  P.fnRailRight->setText(QString::fromStdString(F.Rail));
  const std::string Way = F.T.WriteFloats("b.way", std::vector<float>(500, 0.002f));
  P.fnTrackLeftY->setText(QString::fromStdString(Way));
  // Two wheel profiles and two rail profiles through the list buttons.
  for (const std::string& W : {F.Wheel, F.Wheel2}) {
    F.NextFile = W;
    P.miAddWPrfClick(0);
  }
  P.pcPRFFiles->setCurrentWidget(P.tsRPrfFiles);
  for (int I = 0; I < 2; ++I) {
    F.NextFile = F.Rail;
    P.miAddWPrfClick(0);
  }
  ASSERT_EQ(RailVehicle->WheelProfiles.size(), 2u);
  ASSERT_EQ(RailVehicle->RailProfiles.size(), 2u);
  P.AssignWheelProfileToAll(1);
  P.CycleWheelProfile(1, 1);
  P.AppendEvolutionEntry(1, 0);
  P.AppendEvolutionEntry(1, 1);
  P.AppendEvolutionEntry(2, 1);
  P.sgDefectRadii->item(2, 1)->setText("0.5");
  P.chkRPrfEvolution->click();
  ASSERT_TRUE(RailVehicle->RailEvolution);

  const fs::path Saved = F.T.Dir / "form.rwc";
  F.NextFile = Saved.string();
  ASSERT_EQ(P.cbSaveRWParClick(), 0);
  const fs::path Direct = F.T.Dir / "direct.rwc";
  ASSERT_EQ(WriteRailwayConfig(Direct.string()), 0);
  const std::string Text = ReadText(Saved);
  EXPECT_EQ(Text, ReadText(Direct));
  EXPECT_NE(Text.find("creep=fastsim_a;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("  dr2=  0.500;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("wpfl0=wheel_a;"), std::string::npos) << Text;
  EXPECT_NE(Text.find("rprfl=1; positionl=100;"), std::string::npos) << Text;
  const auto Before = F.Texts();

  // A fresh vehicle and track at the defaults, then the read button.
  RailVehicle = std::make_unique<TRailVehicle>();
  RailTrack = std::make_unique<TRWTrack>();
  for (int I = 0; I < 2; ++I) RailVehicle->Wheels.Add();
  CurvedTrack = EvenTrack = InertialSC0 = false;
  CreepModel = 0;
  DeltaY = 0.01;
  ContactParams = TContactParams{};
  P.FillForm();
  EXPECT_NE(F.Texts(), Before);
  F.NextFile = Saved.string();
  P.sbOpenRWParClick();
  EXPECT_EQ(F.Texts(), Before);
  const fs::path Again = F.T.Dir / "again.rwc";
  ASSERT_EQ(WriteRailwayConfig(Again.string()), 0);
  EXPECT_EQ(ReadText(Again), Text);
  // A cancelled save writes nothing and reports nothing.
  F.NextFile.clear();
  MessageLog->clear();
  EXPECT_EQ(P.cbSaveRWParClick(), 0);
  EXPECT_TRUE(MessageLog->empty());
}

// The profile page: wheel profiles cycle per wheel side, evolution entries
// get their positions, deleting a rail profile drops its entries, radius
// defects reach the wheels.
TEST(RWParForm, ProfilePageWritesTheVehicle) {
  TFormFixture F;
  TRWParForm& P = *F.Form;
  TRailVehicle& V = *RailVehicle;
  // No wheel profile: nothing cycles.
  P.CycleWheelProfile(2, 2);
  EXPECT_EQ(V.Wheels.GetWheel(1)->RightProfileIndex, -1);
  for (const std::string& W : {F.Wheel, F.Wheel2}) {
    F.NextFile = W;
    P.miAddWPrfClick(0);
  }
  EXPECT_EQ(P.sgWheelProfiles->item(2, 2)->text().toStdString(), LoadString(110));
  ContactTablesOutdated = false;
  P.CycleWheelProfile(2, 2);
  EXPECT_EQ(V.Wheels.GetWheel(1)->RightProfileIndex, 0);
  EXPECT_EQ(V.Wheels.GetWheel(1)->LeftProfileIndex, -1);
  EXPECT_TRUE(ContactTablesOutdated);
  EXPECT_EQ(P.sgWheelProfiles->item(2, 2)->text(), "wheel_a");
  P.CycleWheelProfile(2, 2);
  P.CycleWheelProfile(2, 2);
  EXPECT_EQ(V.Wheels.GetWheel(1)->RightProfileIndex, 0);

  P.pcPRFFiles->setCurrentWidget(P.tsRPrfFiles);
  const std::string Rail2 = F.T.Write("worn.rpf", "-20\t-5\tL\n0\t0\tC\n20\t-5\tC\n");
  for (const std::string& R : {F.Rail, Rail2}) {
    F.NextFile = R;
    P.miAddWPrfClick(0);
  }
  ASSERT_EQ(V.RailProfiles.size(), 2u);
  P.AppendEvolutionEntry(1, 0);
  P.AppendEvolutionEntry(1, 1);
  EXPECT_EQ(RailTrack->RailProfilePositionLeft, (std::vector<double>{0, 100}));
  P.lvLeftRPrf->setCurrentItem(P.lvLeftRPrf->topLevelItem(1));
  P.InsertEvolutionEntry(1, 0);
  P.lvLeftRPrf->setCurrentItem(P.lvLeftRPrf->topLevelItem(0));
  P.InsertEvolutionEntry(1, 1);
  EXPECT_EQ(RailTrack->RailProfileIndexLeft, (std::vector<int32_t>{1, 0, 0, 1}));
  EXPECT_EQ(RailTrack->RailProfilePositionLeft, (std::vector<double>{0, 0, 50, 100}));
  // A position edit stores the absolute value; no number shows the old one.
  P.lvLeftRPrf->topLevelItem(1)->setText(0, "-20");
  EXPECT_EQ(RailTrack->RailProfilePositionLeft[1], 20);
  P.lvLeftRPrf->topLevelItem(2)->setText(0, "x");
  EXPECT_EQ(P.lvLeftRPrf->topLevelItem(2)->text(0), "50");
  P.chkRPrfEvolution->click();
  ASSERT_TRUE(V.RailEvolution);
  // Deleting rail profile 1 (the first) drops both of its entries and
  // switches the evolution off.
  P.sgRPrfFiles->setCurrentCell(1, 0);
  QueueSilentAnswer(mrYes);
  P.miAddWPrfClick(1);
  EXPECT_EQ(V.RailProfiles.size(), 1u);
  EXPECT_EQ(P.lvLeftRPrf->topLevelItemCount(), 2);
  EXPECT_EQ(RailTrack->RailProfileIndexLeft, (std::vector<int32_t>{0, 0}));
  EXPECT_FALSE(V.RailEvolution);
  EXPECT_FALSE(P.chkRPrfEvolution->isChecked());

  // Radius defects: a number is stored, an empty text gives 0, no number is
  // refused when the cell is left.
  P.sgDefectRadii->item(1, 1)->setText("-0.7");
  EXPECT_FLOAT_EQ(V.Wheels.GetWheel(0)->RadiusDefect, -0.7f);
  P.sgDefectRadii->item(2, 1)->setText("1.25");
  EXPECT_FLOAT_EQ(V.Wheels.GetWheel(1)->RadiusDefect, 1.25f);
  P.sgDefectRadii->item(2, 1)->setText("");
  EXPECT_FLOAT_EQ(V.Wheels.GetWheel(1)->RadiusDefect, 0.0f);
  P.sgDefectRadii->item(1, 1)->setText("zz");
  EXPECT_FLOAT_EQ(V.Wheels.GetWheel(0)->RadiusDefect, -0.7f);
  EXPECT_FALSE(P.sgDefectRadiiSelectCell(1));
  EXPECT_TRUE(P.sgDefectRadiiSelectCell(2));
  // A rail profile file that does not load shows "none".
  P.fnRailLeft->setText(QString::fromStdString((F.T.Dir / "no.rpf").string()));
  EXPECT_EQ(P.fnRailLeft->text().toStdString(), LoadString(722));
}

// The inspector of a railway model docks the form's data panel on its
// railway page; a model without railway leaves the page hidden and empty.
TEST(RWParForm, InspectorDocksThePanelOnItsRailwayPage) {
  TFormFixture F;
  InstallRailwayWindows();
  const TIntegrationFormServices Saved = IntegrationFormServices;
  IntegrationFormServices.Railway = true;
  {
    TIntegrationForm Inspector;
    auto* Form = dynamic_cast<TRWParForm*>(Inspector.RailwayForm);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->PanelForData->parentWidget(), Inspector.tsRailWheel);
    EXPECT_TRUE(Inspector.pcIntegrator->isTabVisible(
        Inspector.pcIntegrator->indexOf(Inspector.tsRailWheel)));
    EXPECT_EQ(Form->edCZ->text(), "44 000 000");
    Form->pcRWData->setCurrentWidget(Form->tsContact);
    Form->pcContact->setCurrentWidget(Form->TabSheet1);
  }
  {
    // Reopened: the pages shown when it closed.
    TIntegrationForm Inspector;
    auto* Form = dynamic_cast<TRWParForm*>(Inspector.RailwayForm);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->pcRWData->currentWidget(), Form->tsContact);
    EXPECT_EQ(Form->pcContact->currentWidget(), Form->TabSheet1);
    EXPECT_EQ(Form->pcTrack->currentIndex(), 0);
  }
  IntegrationFormServices.Railway = false;
  {
    TIntegrationForm Inspector;
    EXPECT_EQ(Inspector.RailwayForm, nullptr);
  }
  IntegrationFormServices = Saved;
  RailwayPageHooks = TRailwayPageHooks();
}

// The evolution page warns with fewer than two rail profiles; its popups
// follow the selection; an entry is deleted after the question. ReloadQuiet
// does not load the rail profiles again.
TEST(RWParForm, EvolutionPageAndQuietReload) {
  TFormFixture F;
  TRWParForm& P = *F.Form;
  QueueSilentAnswer(mrYes);
  P.pcWPrf->setCurrentWidget(P.tsRailProfiles);
  EXPECT_EQ(P.pcWPrf->currentWidget(), P.tsFileProfiles);
  EXPECT_EQ(P.pcPRFFiles->currentWidget(), P.tsRPrfFiles);
  EXPECT_TRUE(P.PanelRailPrf->isHidden());
  for (int I = 0; I < 2; ++I) {
    F.NextFile = F.Rail;
    P.miAddWPrfClick(0);
  }
  P.pcWPrf->setCurrentWidget(P.tsRailProfiles);
  EXPECT_EQ(P.pcWPrf->currentWidget(), P.tsRailProfiles);
  EXPECT_FALSE(P.PanelRailPrf->isHidden());
  P.puLeftRailProfilesPopup(2);
  const QList<QAction*> Items = P.puRightRailProfiles->actions();
  ASSERT_EQ(Items.size(), 4);
  EXPECT_EQ(Items[0]->menu()->actions().size(), 2);
  EXPECT_FALSE(Items[1]->isEnabled());
  EXPECT_FALSE(Items[2]->isEnabled());
  Items[0]->menu()->actions()[1]->trigger();
  Items[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(RailTrack->RailProfileIndexRight, (std::vector<int32_t>{1, 0}));
  P.lvRightRPrf->setCurrentItem(P.lvRightRPrf->topLevelItem(0));
  P.puLeftRailProfilesPopup(2);
  EXPECT_TRUE(P.puRightRailProfiles->actions()[1]->isEnabled());
  P.miDeleteLPrfClick(2);  // answered No
  EXPECT_EQ(RailTrack->RailProfileIndexRight.size(), 2u);
  QueueSilentAnswer(mrYes);
  P.miDeleteLPrfClick(2);
  EXPECT_EQ(RailTrack->RailProfileIndexRight, (std::vector<int32_t>{0}));
  EXPECT_EQ(RailTrack->RailProfilePositionRight, (std::vector<double>{100}));
  EXPECT_EQ(P.lvRightRPrf->topLevelItemCount(), 1);

  // The rail profile edits: a quiet fill leaves the profiles alone, a plain
  // one passes a changed name through the loader again.
  const std::string Rail2 = F.T.Write("worn.rpf", "-20\t-5\tL\n0\t0\tC\n20\t-5\tC\n");
  P.fnRailLeft->setText(QString::fromStdString(F.Rail));
  ASSERT_TRUE(RailTrack->RailProfileLeft.LoadFromFile(Rail2));
  ContactTablesOutdated = false;
  P.ReloadQuiet();
  EXPECT_FALSE(ContactTablesOutdated);
  EXPECT_EQ(P.fnRailLeft->text().toStdString(), Rail2);
  EXPECT_EQ(P.fnRailRight->text().toStdString(), LoadString(722));
  ASSERT_TRUE(RailTrack->RailProfileLeft.LoadFromFile(F.Rail));
  ContactTablesOutdated = false;
  P.FillForm();
  EXPECT_TRUE(ContactTablesOutdated);
  EXPECT_EQ(P.fnRailLeft->text().toStdString(), F.Rail);
}
