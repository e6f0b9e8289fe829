#include "sim/shell/ui/CoordFrm.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "model/ElementaryTransforms.h"
#include "model/Joints.h"
#include "model/ModelTime.h"
#include "platform/Messages.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SimRun.h"
#include "sim/binding/SimSubsystem.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/RunState.h"
#include "sim/solvers/StateFiles.h"
#include "sim/solvers/XvFile.h"

namespace {

constexpr int32_t TextNotANumber = 411;
constexpr int32_t TextZeroCoordinates = 409;
constexpr int32_t TextZeroVelocities = 410;
constexpr int32_t CodeAssemblyQuestion = 20;

std::string Number(double X) { return QString::number(X, 'g', 12).toStdString(); }

void SetText(QTableWidget* G, int Row, int Column, const std::string& Text) {
  QTableWidgetItem* I = G->item(Row, Column);
  if (!I) G->setItem(Row, Column, I = new QTableWidgetItem);
  I->setText(QString::fromStdString(Text));
}

// A mark cell: a blank text and a filled cell (fixed: grey, not fixable:
// light grey, stepping: blue); an empty cell is not marked.
void SetMark(QTableWidget* G, int Row, int Column, const std::string& Text) {
  SetText(G, Row, Column, Text);
  QColor C = Qt::transparent;
  if (Column == 2 && !Text.empty()) C = QColor(0x30, 0x60, 0xD0);
  if (Column == 1 && Text == " ") C = QColor(0x60, 0x60, 0x60);
  if (Column == 1 && Text == "  ") C = QColor(0xC8, 0xC8, 0xC8);
  G->item(Row, Column)->setBackground(C);
}

QToolButton* Button(const char* Text, const char* Hint) {
  auto* B = new QToolButton;
  B->setText(QString::fromUtf8(Text));
  B->setToolTip(QString::fromUtf8(Hint));
  return B;
}

}  // namespace

TAutoCoordForm::TAutoCoordForm(QWidget* Parent) : QWidget(Parent) {
  PanelParent = new QWidget(this);
  auto* Main = new QVBoxLayout(PanelParent);
  auto* Tools = new QHBoxLayout;
  btnPlus = Button("+", "Пошаговое увеличение выделенных координат");
  btnMinus = Button("-", "Пошаговое уменьшение выделенных координат");
  btnCloseChains = Button("○", "Режим замыкания разрезанных цепей");
  btnCloseChains->setCheckable(true);
  btnCloseChains->setChecked(true);
  btnPoint = Button("=", "Расчет конфигурации при заданных значения координат");
  btnCoor0 = Button("q0", "Установить нулевые значения всем координатам");
  btnVloc0 = Button("v0", "Установить нулевые значения всем скоростям");
  btnReadXV = Button("xv", "Прочитать значения координат из файла");
  btnSaveXv = Button("xv>", "Записать значения координат в файл");
  ceDX = new QDoubleSpinBox;
  ceDX->setDecimals(6);
  ceDX->setRange(1e-10, 1e20);
  ceDX->setToolTip(QString::fromUtf8("Шаг изменения поступательной координаты"));
  ceDA = new QDoubleSpinBox;
  ceDA->setDecimals(6);
  ceDA->setRange(1e-10, 1e20);
  ceDA->setToolTip(QString::fromUtf8("Шаг изменения угловой координаты (рад)"));
  for (QWidget* W :
       std::initializer_list<QWidget*>{btnPlus, btnMinus, btnCloseChains, btnPoint, btnCoor0,
                                       btnVloc0, btnReadXV, btnSaveXv, ceDX, ceDA})
    Tools->addWidget(W);
  Tools->addStretch();
  Main->addLayout(Tools);
  StringGrid1 = new QTableWidget(0, 6);
  StringGrid1->setHorizontalHeaderLabels({"", "", "", QString::fromStdString(LoadString(406)),
                                          QString::fromStdString(LoadString(407)),
                                          QString::fromStdString(LoadString(408))});
  const int Widths[6] = {40, 21, 19, 111, 121, 310};
  for (int C = 0; C < 6; ++C) StringGrid1->setColumnWidth(C, Widths[C]);
  StringGrid1->verticalHeader()->setVisible(false);
  Main->addWidget(StringGrid1);
  auto* Own = new QVBoxLayout(this);
  Own->setContentsMargins(0, 0, 0, 0);
  Own->addWidget(PanelParent);

  Timer1 = new QTimer(this);
  Timer1->setInterval(30);
  connect(Timer1, &QTimer::timeout, this, [this] { Tick(); });
  auto Hold = [this](QToolButton* B, int32_t Dir) {
    connect(B, &QToolButton::pressed, this, [this, Dir] {
      Direction = Dir;
      Timer1->start();
    });
    connect(B, &QToolButton::released, this, [this] { Timer1->stop(); });
  };
  Hold(btnPlus, 1);
  Hold(btnMinus, -1);
  connect(btnCloseChains, &QToolButton::toggled, this, [this](bool On) { CloseChains = On; });
  connect(btnPoint, &QToolButton::clicked, this, [this] {
    if (CloseChains) Assemble();
    ShowCurrentValues();
  });
  connect(btnCoor0, &QToolButton::clicked, this, [this] { btnCoor0Click(); });
  connect(btnVloc0, &QToolButton::clicked, this, [this] { btnVloc0Click(); });
  connect(btnReadXV, &QToolButton::clicked, this, [this] { btnReadXVClick(); });
  connect(btnSaveXv, &QToolButton::clicked, this, [this] { btnSaveXvClick(); });
  connect(ceDX, &QDoubleSpinBox::editingFinished, this, [this] { LinearStep = ceDX->value(); });
  connect(ceDA, &QDoubleSpinBox::editingFinished, this, [this] { AngularStep = ceDA->value(); });
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int, int, int Row, int Column) {
            if (Row < 0 || (Column != 3 && Column != 4) || ReadOnly) return;
            // A refused text keeps the selection on its cell.
            if (!ApplyCell(Row, Column)) {
              const QSignalBlocker Block(StringGrid1);
              StringGrid1->setCurrentCell(Row, Column);
            }
          });
  connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int Row, int Column) {
    if (ReadOnly || Row >= int(RowStep.size())) return;
    if (Column == 1) return ToggleFixation(Row);
    if (Column != 2) return;
    RowStep[size_t(Row)] = !RowStep[size_t(Row)];
    SetMark(StringGrid1, Row, 2, RowStep[size_t(Row)] ? "  " : "");
  });
  SetLinearStep(0.1);
  SetAngularStep(0.1);
  FillGrid();
}

TAutoCoordForm::~TAutoCoordForm() = default;

double& TAutoCoordForm::Value(int32_t Row) {
  return SimSubsystems[size_t(RowSubs[size_t(Row)])]->Coords[size_t(RowCoord[size_t(Row)] - 1)];
}

double& TAutoCoordForm::Velocity(int32_t Row) {
  return SimSubsystems[size_t(RowSubs[size_t(Row)])]->Velocities[size_t(RowCoord[size_t(Row)] - 1)];
}

// Flag 2 also for the coordinates beyond the tree's own (cut joints,
// additional variables): they cannot be fixed here.
int32_t TAutoCoordForm::FixationFlag(int32_t Row) const {
  const TSimSubsystem& S = *SimSubsystems[size_t(RowSubs[size_t(Row)])];
  const int32_t C = RowCoord[size_t(Row)];
  if (C > S.NCoords - S.AdditionalVarCount() || C > int32_t(S.Fixation.size())) return 2;
  return S.Fixation[size_t(C - 1)];
}

void TAutoCoordForm::ToggleFixation(int32_t Row) {
  const int32_t Flag = FixationFlag(Row);
  if (Flag == 2) {
    RowStep[size_t(Row)] = false;
  } else {
    TSimSubsystem& S = *SimSubsystems[size_t(RowSubs[size_t(Row)])];
    S.Fixation[size_t(RowCoord[size_t(Row)] - 1)] = Flag == 1 ? 0 : 1;
  }
  const QSignalBlocker Block(StringGrid1);
  SetMark(StringGrid1, Row, 2, RowStep[size_t(Row)] ? "  " : "");
  ShowCurrentValues();
}

namespace {

std::filesystem::path ModelFolderPath() {
  return std::filesystem::path(ModelsFolder) / CurrentModelName;
}

}  // namespace

void TAutoCoordForm::btnReadXVClick() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = ModelFolderPath().string();
  R.Filter = "*.xv|*.xv";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  LoadInitialConditionsFile(Chosen, true, OpenModelStates());
  FillGrid();
  for (int32_t S = 1; S <= SubsystemCount; ++S) SimSubsystems[size_t(S)]->UpdateKinematics();
}

void TAutoCoordForm::btnSaveXvClick() {
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = ModelFolderPath().string();
  R.FileName = "initial.xv";
  R.Filter = "*.xv|*.xv";
  R.DefaultExt = "xv";
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  const std::filesystem::path P(Chosen);
  const int32_t Code =
      SaveInitialConditions(P.parent_path(), P.filename().string(), OpenModelStates());
  if (Code != 0) ReportError(Code, Chosen, ErrorKind::Error);
}

void TAutoCoordForm::SaveFixationClick() {
  TFileDialogRequest R;
  R.Open = false;
  R.Dir = ModelFolderPath().string();
  R.FileName = ModelFolderPath().filename().string() + ".fix";
  R.Filter = "*.fix|*.fix";
  R.DefaultExt = "fix";
  std::string Chosen;
  if (RunFileDialog(R, Chosen)) SaveFixFile(Chosen, OpenModelStates());
}

void TAutoCoordForm::ReadFixationClick() {
  TFileDialogRequest R;
  R.Open = true;
  R.Dir = ModelFolderPath().string();
  R.Filter = "*.fix|*.fix";
  std::string Chosen;
  if (RunFileDialog(R, Chosen)) ReadFixFile(Chosen, OpenModelStates());
  ShowCurrentValues();
}

void TAutoCoordForm::SetLinearStep(double Step) {
  LinearStep = Step;
  ceDX->setValue(Step);
}

void TAutoCoordForm::SetAngularStep(double Step) {
  AngularStep = Step;
  ceDA->setValue(Step);
}

void TAutoCoordForm::SetReadOnly(bool Flag) {
  ReadOnly = Flag;
  StringGrid1->setEditTriggers(Flag ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::AllEditTriggers);
  for (QToolButton* B :
       {btnPoint, btnCoor0, btnVloc0, btnReadXV, btnPlus, btnMinus, btnCloseChains})
    B->setEnabled(!Flag);
}

void TAutoCoordForm::FillGrid() {
  RowSubs.clear();
  RowCoord.clear();
  RowKind.clear();
  std::vector<std::string> Names;
  if (SubsystemCount >= 1 && SimSubsystems.size() > 1 && SimSubsystems[1]) {
    TSimSubsystem& S = *SimSubsystems[1];
    for (const auto& J : S.Joints) {
      TGeneralizedJoint* Chain = J->ModelJoint ? J->ModelJoint->Chain() : nullptr;
      if (!Chain || Chain->IsFree()) continue;
      int32_t K = 0;
      for (int32_t I = 0; I < Chain->Count() && K < J->CoordCount; ++I) {
        TET* E = Chain->Item(I);
        if (!E->Active || !E->IsCoordinate()) continue;
        ++K;
        RowSubs.push_back(1);
        RowCoord.push_back(J->FirstCoord + K);
        const bool Angular = E->Type == ETType::rv;
        RowKind.push_back(Angular ? 1 : 0);
        Names.push_back(J->ModelJoint->Name + " " + std::to_string(K) + (Angular ? "a" : "c") +
                        (J->Cut ? "(cut)" : ""));
      }
    }
    for (int32_t A = 0; A < S.AdditionalVarCount(); ++A) {
      RowSubs.push_back(1);
      RowCoord.push_back(S.NState - S.AdditionalVarCount() + A + 1);
      RowKind.push_back(0);
      Names.push_back(FormatText(LoadString(828), {"1"}) + std::to_string(A + 1));
    }
  }
  RowStep.assign(RowSubs.size(), false);
  const QSignalBlocker Block(StringGrid1);
  StringGrid1->clearContents();
  StringGrid1->setRowCount(int(RowSubs.size()));
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    for (int C = 0; C < 6; ++C) SetText(StringGrid1, R, C, "");
    for (int C : {0, 1, 2, 5}) StringGrid1->item(R, C)->setFlags(Qt::ItemIsEnabled);
    if (ModelTime != 0) continue;
    SetText(StringGrid1, R, 0,
            std::to_string(RowSubs[size_t(R)]) + "." + std::to_string(RowCoord[size_t(R)]));
    SetText(StringGrid1, R, 5, Names[size_t(R)]);
  }
  ShowCurrentValues();
}

void TAutoCoordForm::ShowCurrentValues() {
  if (ModelTime != 0) return;
  const QSignalBlocker Block(StringGrid1);
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    const int32_t Flag = FixationFlag(R);
    SetMark(StringGrid1, R, 1, Flag == 1 ? " " : (Flag == 2 ? "  " : ""));
    SetText(StringGrid1, R, 3, Number(Value(R)));
    SetText(StringGrid1, R, 4, Number(Velocity(R)));
  }
}

void TAutoCoordForm::RefreshValues() {
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

bool TAutoCoordForm::ApplyCell(int32_t Row, int32_t Column) {
  if (Row < 0 || Row >= int32_t(RowSubs.size()) || (Column != 3 && Column != 4)) return true;
  QTableWidgetItem* I = StringGrid1->item(Row, Column);
  const std::string Text = TrimText(I ? I->text().toStdString() : std::string());
  double& Stored = Column == 3 ? Value(Row) : Velocity(Row);
  // The text shown for the stored value leaves it as it is (the text has
  // only 12 digits).
  if (Text == Number(Stored)) return true;
  double X = 0;
  if (!Text.empty()) {
    int32_t Err = 0;
    X = ReadFloat(Text, Err);
    if (Err != 0 || !IsNumberText(Text)) {
      LoggedMessageDlg(LoadString(TextNotANumber), mtError, TMsgDlgButtons{mbOK});
      return false;
    }
  }
  if (X != Stored) {
    Stored = X;
    if (CloseChains) Assemble();
  }
  ShowCurrentValues();
  return true;
}

void TAutoCoordForm::ComputePosition(int32_t Dir) {
  if (ModelTime == 0) {
    for (int R = 0; R < int(RowSubs.size()); ++R) {
      if (!ApplyCell(R, 4)) return;
      double& V = Value(R);
      if (RowStep[size_t(R)]) {
        const int32_t Kind = RowKind[size_t(R)];
        const double Step =
            Kind == 1 ? AngularStep : (Kind == 0 ? LinearStep : std::min(LinearStep, 0.1));
        V += Dir * Step;
      }
    }
  }
  // The stepped coordinates are held while the loops close, so that the
  // step stays and the other coordinates follow it.
  std::vector<std::pair<int32_t*, int32_t>> Held;
  for (int R = 0; R < int(RowSubs.size()); ++R) {
    std::vector<int32_t>& Fix = SimSubsystems[size_t(RowSubs[size_t(R)])]->Fixation;
    const size_t C = size_t(RowCoord[size_t(R)] - 1);
    if (RowStep[size_t(R)] && C < Fix.size() && Fix[C] == 0) {
      Held.emplace_back(&Fix[C], Fix[C]);
      Fix[C] = 1;
    }
  }
  if (CloseChains) Assemble();
  for (auto& [Flag, Old] : Held) *Flag = Old;
  ShowCurrentValues();
  StringGrid1->viewport()->update();
}

bool TAutoCoordForm::Assemble() {
  Computing = true;
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } Leave{Computing};
  TSimRun Run;
  BuildSimRun(Run);
  TRunModel& M = Run.Model;
  for (size_t K = 1; K <= TreeList.size(); ++K) {
    const TTreeInfo& T = *TreeList[K - 1];
    // The tree's state, restored when the assembly is given up.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> Saved;
    for (int32_t S : T.Members)
      Saved.emplace_back(SimSubsystems[size_t(S)]->Coords, SimSubsystems[size_t(S)]->Velocities);
    auto Restore = [&] {
      size_t N = 0;
      for (int32_t S : T.Members) {
        SimSubsystems[size_t(S)]->Coords = Saved[N].first;
        SimSubsystems[size_t(S)]->Velocities = Saved[N].second;
        ++N;
      }
      if (M.UpdateKinematics) M.UpdateKinematics();
    };
    for (;;) {
      double R = 1, Previous = 1;
      int32_t Growths = 0;
      bool Ask = false;
      for (int32_t It = 1; It <= 20 && R > 1e-9; ++It) {
        if (M.UpdateKinematics) M.UpdateKinematics();
        if (M.AssemblyConstraints) M.AssemblyConstraints(true);
        RunState.AlgebraicError = RunState.DifferentialError = 0;
        ClearRunCode();
        if (M.EvaluateTree) M.EvaluateTree(int32_t(K), true);
        if (RunCode == 0 && M.SolveTreeConstraints) M.SolveTreeConstraints(int32_t(K));
        if (M.AssemblyConstraints) M.AssemblyConstraints(false);
        if (RunCode != 0) {
          ReportError(RunCode, "", ErrorKind::Error);
          ClearRunCode();
          Timer1->stop();
          return false;
        }
        Previous = R;
        R = std::fabs(RunState.AlgebraicError) + std::fabs(RunState.DifferentialError);
        if (It >= 3 && R > Previous && ++Growths >= 4) {
          Ask = true;
          break;
        }
      }
      if (!Ask && R <= 1e-9) break;
      if (ReportError(CodeAssemblyQuestion, "", ErrorKind::Confirmation)) continue;
      Restore();
      Timer1->stop();
      if (Ask) return false;
      break;
    }
  }
  if (M.UpdateKinematics) M.UpdateKinematics();
  return true;
}

void TAutoCoordForm::Tick() {
  if (Computing) return;
  ComputePosition(Direction);
}

void TAutoCoordForm::btnCoor0Click() {
  if (LoggedMessageDlg(LoadString(TextZeroCoordinates), mtConfirmation,
                       TMsgDlgButtons{mbYes, mbCancel}) == mrYes)
    for (int32_t S = 1; S <= SubsystemCount; ++S)
      std::fill(SimSubsystems[size_t(S)]->Coords.begin(), SimSubsystems[size_t(S)]->Coords.end(),
                0.0);
  FillGrid();
}

void TAutoCoordForm::btnVloc0Click() {
  if (LoggedMessageDlg(LoadString(TextZeroVelocities), mtConfirmation,
                       TMsgDlgButtons{mbYes, mbCancel}) == mrYes)
    for (int32_t S = 1; S <= SubsystemCount; ++S)
      std::fill(SimSubsystems[size_t(S)]->Velocities.begin(),
                SimSubsystems[size_t(S)]->Velocities.end(), 0.0);
  FillGrid();
}
