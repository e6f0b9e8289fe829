/*
 * Calculates the frequencies or characteristic roots of tree 1, tabulates them and animates a
 * chosen mode shape. Compute stores its result in Re, Im and Modes; the grid, the text file, the
 * clipboard and the animation read those arrays, so it has to succeed first. AnimateMode loops
 * inside the start button's handler and pumps messages on each frame, so other handlers steer it
 * through flags. Clearing Animating ends the loop, CloseRequested and OptionPending tell
 * StartButtonClick what to do afterwards, and Idle turns true again once the model is back in its
 * reference state.
 */
#include "analysis/linear/ui/FrequencyFrm.h"
#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "foundation/EigenVectors.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/animation/ui/CopyAnimationWindow.h"
#include "graphics3d/animation/ui/IntAnimationWindow.h"
#include "platform/KeyBuffer.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "sim/analysis/Equilibrium.h"
#include "sim/analysis/LinearAnalysis.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/SubsystemTrees.h"
#include "sim/binding/TreeConstraints.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace {

QString General6(double X) { return QString::number(X, 'g', 6); }

// Qt stacks override cursors, so a set without its restore would leave the wait cursor on. The
// scope object pairs the two on every return path of Compute, and the qApp test allows a
// calculation without an application object.
struct TWaitCursor {
  TWaitCursor() {
    if (qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TWaitCursor() {
    if (qApp) QApplication::restoreOverrideCursor();
  }
};

bool KeyWaiting() {
  const auto K = TKeyBuffer::Instance().PeekKey();
  return K && K->Kind == TInputKind::KeyDown;
}

// The coordinates of every subsystem of tree 1.
std::vector<std::vector<double>> TreeCoords() {
  std::vector<std::vector<double>> X;
  if (TreeList.empty()) return X;
  for (int32_t s : TreeList[0]->Members) X.push_back(SimSubsystems[size_t(s)]->Coords);
  return X;
}

// X follows the order of the tree's members, as TreeCoords delivers it. Coords and PredictorCoords
// are written together so that the two agree, with the predictor copy cut to the shorter length.
void SetTreeCoords(const std::vector<std::vector<double>>& X) {
  if (TreeList.empty()) return;
  const auto& M = TreeList[0]->Members;
  for (size_t k = 0; k < M.size() && k < X.size(); ++k) {
    TSimSubsystem& S = *SimSubsystems[size_t(M[k])];
    S.Coords = X[k];
    std::copy(X[k].begin(), X[k].begin() + std::min(X[k].size(), S.PredictorCoords.size()),
              S.PredictorCoords.begin());
  }
}

// AnimateMode calls this twice a frame: first for the tiny displacement that the constraint
// solution starts from, then for the enlarged one that is drawn.
void EvaluateTree1() {
  if (UserVars == nullptr || TreeList.empty()) return;
  UserVars->KinemCalculation = 1;
  CalcTreeRightHandSides(false, 1);
}

}  // namespace

void SaveRecordingFrames() {
  for (TCopyAnimationWindow* W : CopyAnimationWindows())
    if (W->Recording) {
      W->ForceFrame = true;
      W->SaveFrame();
    }
}

void FinishRecordings() {
  for (TCopyAnimationWindow* W : CopyAnimationWindows())
    if (W->Recording) W->FinishRecording();
}

std::string FrequencyNumber(double X) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.14E", std::fabs(X));
  std::string S = Buf;  // d.ddddddddddddddE+xx
  const size_t E = S.find('E');
  // Infinity and NaN are printed as words without an E, so there is no exponent to widen and the
  // text goes back without the sign column.
  if (E == std::string::npos) return S;  // not finite
  const char Sign = S[E + 1];
  std::string Exp = S.substr(E + 2);
  while (Exp.size() < 4) Exp = "0" + Exp;
  return std::string(1, std::signbit(X) && X != 0 ? '-' : ' ') + S.substr(0, E) + "E" + Sign + Exp;
}

// The controls are built under DataPanel and not directly under the form, so the owner can move
// the panel to another parent while this object goes on serving its signals.
TFrequencyFrm::TFrequencyFrm(QWidget* AOwner) : QWidget(AOwner), OwnerWindow(AOwner) {
  setWindowTitle(U("Частоты, корни и формы"));
  DataPanel = new QWidget(this);
  auto* V = new QVBoxLayout(DataPanel);
  GroupBox1 = new QGroupBox(U("Анимация форм"), DataPanel);
  auto* G = new QHBoxLayout(GroupBox1);
  G->addWidget(new QLabel(U("Амплитуда"), GroupBox1));
  AmplitudeTrack = new QSlider(Qt::Horizontal, GroupBox1);
  AmplitudeTrack->setRange(0, 100);
  G->addWidget(AmplitudeTrack);
  G->addWidget(new QLabel(U("Скорость"), GroupBox1));
  SpeedTrack = new QSlider(Qt::Horizontal, GroupBox1);
  SpeedTrack->setRange(0, 100);
  G->addWidget(SpeedTrack);
  StartButton = new QPushButton(Q(LoadString(122)), GroupBox1);
  StartButton->setToolTip(U("Анимация собственных форм "));
  G->addWidget(StartButton);
  RadioGroup1 = new TRadioGroup(U("Тип корней"), {"Re/Im", "f/Dratio"}, GroupBox1);
  RadioGroup1->SetItemIndex(0);
  G->addWidget(RadioGroup1);
  V->addWidget(GroupBox1);
  rgOption = new TRadioGroup(
      U("Рассчитать:"), {U("Собственные частоты (Гц)"), U("Корни характеристического уравнения")},
      DataPanel);
  rgOption->SetItemIndex(0);
  V->addWidget(rgOption);
  // Both built-in headers are hidden and row 0 takes their place, which is why result rows count
  // from 1 throughout.
  FreqGrid = new QTableWidget(1, 3, DataPanel);
  FreqGrid->horizontalHeader()->hide();
  FreqGrid->verticalHeader()->hide();
  FreqGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FreqGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FreqGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FreqGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  V->addWidget(FreqGrid, 1);
  auto* Own = new QVBoxLayout(this);
  Own->addWidget(DataPanel);

  PopupMenu = new QMenu(this);
  N1 = PopupMenu->addAction(U("Запись в файл..."));
  miCopyToClipboard = PopupMenu->addAction(U("Копировать в буфер"));
  miDampingRatio = PopupMenu->addAction(U("Частота + доля демпфирования"));
  miDampingRatio->setCheckable(true);

  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  RadioGroup1->OnClick = [this] { RootKindFrequency = RadioGroup1->ItemIndex() == 1; };
  rgOption->OnClick = [this] { rgOptionClick(); };
  // The menu is prepared before it pops up, so the damping item is offered for roots only. The
  // position arrives in viewport coordinates and popup needs global ones.
  connect(FreqGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenuPopup();
    PopupMenu->popup(FreqGrid->viewport()->mapToGlobal(P));
  });
  connect(N1, &QAction::triggered, this, [this] { btnSaveClick(); });
  connect(miCopyToClipboard, &QAction::triggered, this, [this] { miCopyToClipboardClick(); });
  connect(miDampingRatio, &QAction::triggered, this, [this] { miDampingRatioClick(); });
  FreqGrid->installEventFilter(this);

  AnimationWindowCount = [] { return IntAnimationWindows().size(); };
  FixedWidth = width();
  MinHeight = height();
  // N is still 0 here, so this draws just the heading row.
  FillGrid();
}

TFrequencyFrm::~TFrequencyFrm() {
  Animating = false;
  FreeMatrices();
}

void TFrequencyFrm::FreeMatrices() {
  if (Re) DeleteVector(Re);
  if (Im) DeleteVector(Im);
  if (Modes) DeleteMatrix(Modes);
  if (A) DeleteMatrix(A);
}

void TFrequencyFrm::resizeEvent(QResizeEvent* E) { QWidget::resizeEvent(E); }

// Returning true consumes the key, so Return and the keypad's Enter start the animation and do not
// reach the table. Other keys go on to the base class.
bool TFrequencyFrm::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == FreqGrid && E->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      FreqGridKeyDown(Key);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, E);
}

// Roots come from the eigenvalues of the state matrix, frequencies from the linearised matrices;
// the second branch fills Re and Modes but leaves Im alone. AnalysisMode is raised just for the
// calculation and is back at 0 before the outcome is tested, so a failure cannot leave it set.
bool TFrequencyFrm::Compute() {
  TWaitCursor Wait;
  if (Mode == 1) {
    AnalysisMode = 2;
    bool Ok = BuildStateMatrix(1, A);
    // A false return from the eigenvalue solver is still accepted when Re holds at least one root.
    if (Ok) Ok = SortedEigenSystem(A, Re, Im, Modes) || (Re && VectorLength(Re) > 0);
    AnalysisMode = 0;
    if (!Ok) return false;
    N = VectorLength(Re);
    RowOrder.resize(size_t(N));
    for (int32_t i = 0; i < N; ++i) RowOrder[size_t(i)] = i;
    // This call also fills the grid. RowOrder has to have its new size by now, because with the
    // view switched off just the existing entries are renumbered.
    SetDampingRatioView(DampingRatioView);
    return true;
  }
  AnalysisMode = 1;
  std::vector<double> Freq;
  std::vector<std::vector<double>> ModeRows;
  const bool Ok = CalcLinearizedMatrices(1, Freq, &ModeRows, true);
  AnalysisMode = 0;
  if (!Ok) return false;
  const int32_t n = int32_t(Freq.size());
  if (n == 0) {
    ShowMessageBox(LoadString(798), mtInformation, {mbOK});
    return false;
  }
  LetVectorBeThis(Re, n);
  LetMatrixBeThis(Modes, n, n);
  for (int32_t i = 0; i < n; ++i) {
    VectorData(Re)[i] = Freq[size_t(i)];
    // Row i of Modes is the shape of mode i. Entries that ModeRows lacks become zero, so the
    // matrix is filled completely whatever the lengths delivered.
    for (int32_t j = 0; j < n; ++j)
      MatrixRows(Modes)[i][j] =
          size_t(i) < ModeRows.size() && size_t(j) < ModeRows[size_t(i)].size()
              ? ModeRows[size_t(i)][size_t(j)]
              : 0.0;
  }
  N = n;
  RowOrder.resize(size_t(N));
  for (int32_t i = 0; i < N; ++i) RowOrder[size_t(i)] = i;
  FillGrid();
  return true;
}

void TFrequencyFrm::FillGrid() {
  FreqGrid->clearContents();
  FreqGrid->setRowCount(N + 1);
  const bool Ratio = Mode == 1 && DampingRatioView;
  auto Put = [this](int r, int c, const QString& T) {
    FreqGrid->setItem(r, c, new QTableWidgetItem(T));
  };
  Put(0, 1, Ratio ? "Omega" : "Re");
  Put(0, 2, Ratio ? "Beta(%)" : "Im");
  for (int32_t r = 1; r <= N; ++r) {
    Put(r, 0, QString::number(r));
    // The sign of the angular frequency chooses the column: 4π shows 2 under Re, while -4π shows 2
    // under Im. Both are divided by 2π, and the other cell stays empty.
    if (Mode == 0) {
      const double w = VectorData(Re)[r - 1];
      if (w >= 0)
        Put(r, 1, General6(w / (2 * M_PI)));
      else
        Put(r, 2, General6(std::fabs(w) / (2 * M_PI)));
    } else if (!Ratio) {
      Put(r, 1, General6(VectorData(Re)[r - 1]));
      Put(r, 2, General6(VectorData(Im)[r - 1]));
    } else {
      const int32_t k = RowOrder[size_t(r - 1)];
      const double x = VectorData(Re)[k], y = VectorData(Im)[k];
      // The root -3 + 4i has modulus 5, so Beta is 60 and Omega is 4 / 2π = 0.63662. A root with a
      // positive real part gets a negative Beta. The zero root is taken apart because its modulus
      // would be the divisor.
      if (x != 0 || y != 0) {
        Put(r, 2, General6(-100 * x / std::sqrt(x * x + y * y)));
        Put(r, 1, General6(y / (2 * M_PI)));
      } else {
        Put(r, 1, "0");
        Put(r, 2, "0");
      }
    }
  }
}

// Just the order of the rows changes, never Re, Im or Modes. Imaginary parts 5, -5, 2, -2 give
// RowOrder 2, 3, 0, 1; the comparison is strict, so of two equal magnitudes the lower index comes
// first.
void TFrequencyFrm::SetDampingRatioView(bool On) {
  DampingRatioView = On;
  if (Mode == 1 && On) {
    // Lowest damped frequency first, conjugate partners side by side.
    std::vector<bool> Taken(size_t(N), false);
    RowOrder.assign(size_t(N), 0);
    for (int32_t r = 0; r < N; ++r) {
      int32_t Best = -1;
      for (int32_t k = 0; k < N; ++k)
        if (!Taken[size_t(k)] &&
            (Best < 0 || std::fabs(VectorData(Im)[k]) < std::fabs(VectorData(Im)[Best])))
          Best = k;
      Taken[size_t(Best)] = true;
      RowOrder[size_t(r)] = Best;
    }
  } else {
    for (int32_t i = 0; i < N && size_t(i) < RowOrder.size(); ++i) RowOrder[size_t(i)] = i;
  }
  FillGrid();
}

// The grid row is translated through RowOrder, so with the order 2, 3, 0, 1 row 1 means mode 3.
// The heading row or no current row at all falls back to mode 1.
int32_t TFrequencyFrm::SelectedMode() const {
  const int32_t t = FreqGrid->currentRow();
  int32_t s = 0;
  if (t >= 1 && t <= N) s = Mode == 1 ? RowOrder[size_t(t - 1)] + 1 : t;
  return s == 0 ? 1 : s;
}

// Shows mode s, counted from 1, until a flag or a key stops it. Each frame displaces the
// independent coordinates by a tiny amount, lets the constraint solution adjust the others,
// enlarges the whole displacement and draws it. Starting every frame from X0 keeps errors from
// adding up.
void TFrequencyFrm::AnimateMode(int32_t s) {
  Idle = false;
  if (N <= 0 || Modes == nullptr || TreeList.empty()) {
    Idle = true;
    return;
  }
  // The reference state; the mode's displacement is added to it.
  const std::vector<std::vector<double>> X0 = TreeCoords();
  const auto& Members = TreeList[0]->Members;
  const bool HasConstraints =
      TreeList[0]->OwnConstraintMembers > 0 || TreeList[0]->CouplingConstraints > 0;
  double t = 0;
  while (Animating && !KeyWaiting()) {
    ProcessMessages();
    // The messages just handled may have stopped the animation, asked for a close or closed the
    // last animation window, so the conditions are tested again before the model is touched.
    if (!Animating || CloseRequested || AnimationWindowCount() == 0) break;
    int32_t q = s;
    if (Mode == 1) {
      const double ImS = VectorData(Im)[s - 1];
      // The roots of a conjugate pair are taken to lie side by side with the positive imaginary
      // part first, so root 3 with a positive part pairs with 4, and 4 with 3. A real root is its
      // own partner, and the clamp keeps q inside the matrix.
      q = ImS > 0 ? s + 1 : (ImS < 0 ? s - 1 : s);
      q = std::clamp(q, 1, N);
    }
    // The sliders are read on each frame, so they act during the run. Amplitude positions 0, 50
    // and 100 give F = 0.1, 0.50625 and 1.6; speed 0 steps the phase by π/10, 20 frames a period,
    // and speed 100 by 4π/10, 5 frames a period.
    const double F = std::pow(AmplitudeTrack->value() / 100.0 + 1, 4) * 0.1;
    const double Delta = std::pow(SpeedTrack->value() / 100.0 + 1, 2) * M_PI / 10;
    SetTreeCoords(X0);
    size_t j = 0;
    for (const auto& [Member, Coord] : IndependentCoordinateList) {
      if (Member < 1 || size_t(Member) > Members.size()) continue;
      const double* RowS = MatrixRows(Modes)[s - 1];
      const double* RowQ = MatrixRows(Modes)[q - 1];
      const double c =
          Mode == 1 ? std::cos(t) * RowS[j] - std::sin(t) * RowQ[j] : std::sin(t) * RowS[j];
      TSimSubsystem& S = *SimSubsystems[size_t(Members[size_t(Member - 1)])];
      // Member and Coord count from 1. The factor 1e-5 keeps the step small enough for the
      // constraint solution to stay near linear; the loop below multiplies by 100000, which leaves
      // a displacement of F * c.
      S.Coords[size_t(Coord - 1)] = X0[size_t(Member - 1)][size_t(Coord - 1)] + 1e-5 * F * c;
      ++j;
    }
    EvaluateTree1();
    if (HasConstraints) SolveTreeConstraints(1, true);
    // Blown up from the linear range of the constraint solution.
    for (size_t k = 0; k < Members.size(); ++k) {
      TSimSubsystem& S = *SimSubsystems[size_t(Members[k])];
      // A coordinate at 0.5 that moved to 0.500003 is drawn at 0.5 + 0.3 = 0.8. Dependent
      // coordinates are enlarged by the same factor.
      for (size_t i = 0; i < S.Coords.size() && i < X0[k].size(); ++i)
        S.Coords[i] = X0[k][i] + 100000 * (S.Coords[i] - X0[k][i]);
      std::copy(S.Coords.begin(),
                S.Coords.begin() + std::min(S.Coords.size(), S.PredictorCoords.size()),
                S.PredictorCoords.begin());
    }
    EvaluateTree1();
    for (int32_t m : Members) SimSubsystems[size_t(m)]->UpdateKinematics();
    RedrawAllAnimations();
    SaveRecordingFrames();
    if (OnFrame) OnFrame(t);
    // The reference state returns before the next round of messages, so handlers that run there do
    // not meet the enlarged coordinates.
    SetTreeCoords(X0);
    t += Delta;
  }
  FinishRecordings();
  SetTreeCoords(X0);
  if (UserVars != nullptr) {
    UserVars->KinemCalculation = 1;
    CalcTreeRightHandSides(false, 1);
  }
  for (int32_t m : Members) SimSubsystems[size_t(m)]->UpdateKinematics();
  RedrawAllAnimations();
  // Set last, because FormClose may free Modes as soon as Idle is true.
  Idle = true;
}

// Compute would replace the matrices that a running animation reads. The switch is therefore put
// off: the group shows the running mode again, and StartButtonClick repeats the choice once the
// loop has ended.
void TFrequencyFrm::rgOptionClick() {
  const int32_t Chosen = rgOption->ItemIndex();
  if (Animating) {
    Animating = false;
    OptionPending = true;
    rgOption->SetItemIndex(Mode);
    return;
  }
  if (Chosen == Mode) return;
  const int32_t Old = Mode;
  Mode = Chosen;
  if (!Compute()) {
    Mode = Old;
    rgOption->SetItemIndex(Old);
  }
}

// The second click arrives through the message pump while the first call is still inside
// AnimateMode. It merely clears the flag and returns; the first call then finishes the work below.
void TFrequencyFrm::StartButtonClick() {
  if (Animating) {
    Animating = false;
    StartButton->setText(Q(LoadString(122)));
    return;
  }
  Animating = true;
  StartButton->setText(Q(LoadString(123)));
  AnimateMode(SelectedMode());
  Animating = false;
  StartButton->setText(Q(LoadString(122)));
  if (CloseRequested) {
    if (OnCloseOwner) OnCloseOwner();
    return;
  }
  if (OptionPending) {
    OptionPending = false;
    // Mode has kept its value during the run and is either 0 or 1, so 1 - Mode is the option that
    // was chosen.
    rgOption->SetItemIndex(1 - Mode);
    rgOptionClick();
  }
}

void TFrequencyFrm::FreqGridKeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    if (!Animating) StartButtonClick();
  }
}

void TFrequencyFrm::PopupMenuPopup() {
  miDampingRatio->setVisible(Mode == 1);
  miDampingRatio->setChecked(DampingRatioView);
}

void TFrequencyFrm::miDampingRatioClick() {
  SetDampingRatioView(!DampingRatioView);
  miDampingRatio->setChecked(DampingRatioView);
}

void TFrequencyFrm::btnSaveClick() {
  std::string Dir = (std::filesystem::path(ModelsFolder) / CurrentModelName).string();
  std::string Name;
  if (!SaveFileDialog(Dir, Name, "*.txt", 0)) return;
  WriteFrequencyFile(std::filesystem::path(Dir) / Name);
}

// Rows follow the order of the eigenvalues even when the grid is sorted by damped frequency, and
// roots are written as Re and Im in either view. A negative frequency keeps its minus sign here,
// where the grid moves it to the other column.
bool TFrequencyFrm::WriteFrequencyFile(const std::filesystem::path& Path) {
  std::string Text = LoadString(Mode == 1 ? 125 : 124) + "\r\n";
  for (int32_t r = 1; r <= N; ++r) {
    char No[16];
    std::snprintf(No, sizeof No, "%3d", r);
    Text += No;
    if (Mode == 1)
      Text += "  " + FrequencyNumber(VectorData(Re)[r - 1]) + "  " +
              FrequencyNumber(VectorData(Im)[r - 1]);
    else
      Text += "  " + FrequencyNumber(VectorData(Re)[r - 1] / (2 * M_PI));
    Text += "\r\n";
  }
  // Written whole under a temporary name and renamed: an old file stays
  // as it was when anything fails.
  std::string Error;
  if (!AtomicWriteFile(Path, Text, &Error)) {
    ReportError(40, Path.string() + ": " + Error, ErrorKind::Error);
    return false;
  }
  return true;
}

// Same order and units as the text file, but with 15 significant digits and without row numbers.
std::string TFrequencyFrm::ClipboardText() const {
  std::string Text;
  for (int32_t r = 1; r <= N; ++r) {
    if (Mode == 1)
      Text += QString::number(VectorData(Re)[r - 1], 'g', 15).toStdString() + "  " +
              QString::number(VectorData(Im)[r - 1], 'g', 15).toStdString();
    else
      Text += QString::number(VectorData(Re)[r - 1] / (2 * M_PI), 'g', 15).toStdString();
    Text += "\n\r";
  }
  return Text;
}

void TFrequencyFrm::miCopyToClipboardClick() {
  if (QClipboard* C = QApplication::clipboard()) {
    C->clear();
    C->setText(Q(ClipboardText()));
  }
}

// A call during an animation asks the loop to end and refuses, so the caller has to come back
// later. Freeing the matrices at once would take them from under AnimateMode.
bool TFrequencyFrm::FormClose() {
  Animating = false;
  if (!Idle) return false;
  FreeMatrices();
  return true;
}
