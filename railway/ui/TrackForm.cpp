/*
 * Builds a track irregularity out of pieces that come from a formula, drawn points, a file or a
 * single slump. Each source page has its own entry in Pieces; AddToResult copies the current one
 * into Components, which runs in step with the rows of lvProfiles, and ResultSamples adds the
 * components up every 0.1 m. Samples are held in metres and shown in millimetres. FFilling keeps
 * handlers quiet while code changes the controls, and Regenerating stops the range and slump
 * handlers from calling each other without end.
 */
#include "railway/ui/TrackForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "elementbase/MessageLog.h"
#include "foundation/ExprTransforms.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Translator.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/plot/GraphColors.h"
#include "graphs/plot/ui/VXDragDropGraphs.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "railway/ui/CurveWindows.h"
#include "railway/ui/RailFormSupport.h"
#include "sim/errors/ErrorCodes.h"

namespace fs = std::filesystem;

namespace {

using namespace RailForms;

constexpr int32_t TextPoints = 746;
constexpr int32_t TextDeleteSelected = 10141;
constexpr int32_t TextDeleteAll = 10142;
constexpr int32_t TextBadSlump = 10143;
constexpr int32_t TextAxisY = 10144;
constexpr int32_t TextAxisX = 10145;
constexpr int32_t TextWayFiles = 502;

// Round half to even, as the samples' counts and indices are rounded.
int64_t RoundEven(double X) { return static_cast<int64_t>(std::nearbyint(X)); }

// On unreadable text the error is reported, the focus goes back to the edit and the result is
// false; callers must then stop before using V.
bool ReadNumber(QLineEdit* E, double& V) {
  if (TextToNumber(S(E->text()), V)) return true;
  ReportError(1, S(E->text()), ErrorKind::Error);
  E->setFocus();
  return false;
}

TColor ResultColor() { return StandardColors[12]; }

}  // namespace

// The formulas give millimetres for x in metres, counted from the start of the piece. The order
// matters: cbStandardExprChange treats item 2 in a special way.
const std::array<TStandardIrregularity, 3> StandardIrregularities{{
    {"Модуль синуса (12.5)", "abs(sin(2*pi*x/12.5))"},
    {"Модуль синуса (25)", "abs(sin(2*pi*x/25))"},
    {"Единичный горб", "0.5*(1-cos(2*pi*x/10))"},
}};

// Enabled is not copied, so the target keeps its own on or off state.
void TTrackRealization::Assign(const TTrackRealization& Source) {
  Start = Source.Start;
  Finish = Source.Finish;
  Step = Source.Step;
  Samples = Source.Samples;
  Multiplier = Source.Multiplier;
}

float TTrackRealization::ValueAt(float X) const {
  // Takes the nearest sample without interpolation: with Start 10 and Step 0.1, X = 10.26 gives
  // 2.6 and so sample 3. Step must not be zero.
  const int64_t I = RoundEven((double(X) - Start) / Step);
  // Outside its samples or past Finish a piece counts as zero, which lets ResultSamples add pieces
  // of different ranges without checking them.
  if (I < 0 || I >= int64_t(Samples.size()) || double(X) > Finish) return 0;
  return Samples[size_t(I)];
}

int32_t WriteWayFile(const std::string& FileName, const std::vector<float>& Values) {
  const fs::path Target(FileName);
  std::string Bytes;
  Bytes.reserve(Values.size() * 4);
  for (float V : Values) {
    // The bytes go out lowest first whatever the machine's own order: 1.0 is stored as 00 00 80
    // 3F. fnOpenProfileChange reads them back the same way.
    const uint32_t Bits = std::bit_cast<uint32_t>(V);
    for (int Shift = 0; Shift < 32; Shift += 8) Bytes += char((Bits >> Shift) & 0xff);
  }
  // The whole content is built in memory and handed over in a single call; a failure is reported
  // and returned as 47, success as 0.
  if (!AtomicWriteFile(Target, Bytes)) {
    ReportError(47, FileName, ErrorKind::Error);
    return 47;
  }
  return 0;
}

// Controls are made first, then connected, and FormCreate runs last because it fills the controls
// and needs both graph panels with their layouts.
TTrackForm::TTrackForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Создание профиля пути");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* Main = new QVBoxLayout(this);
  auto* Split = new QSplitter(Qt::Vertical, this);
  Main->addWidget(Split, 1);

  // The current piece: its source pages, its range and multiplier, its graph.
  auto* Top = new QWidget(Split);
  auto* TL = new QGridLayout(Top);
  pcCurrentProfile = Named(new QTabWidget(Top), "pcCurrentProfile");
  auto Page = [&](const char* Name, const char* Caption) {
    auto* P = Named(new QWidget(pcCurrentProfile), Name);
    pcCurrentProfile->addTab(P, Caption);
    return P;
  };
  // The order in which the pages are added must agree with the TrackPage constants, since a page's
  // index also selects its entry in Pieces.
  tsFormula = Page("tsFormula", "По формуле");
  auto* FL = new QGridLayout(tsFormula);
  ceExpression = Named(new QLineEdit(tsFormula), "ceExpression");
  cbStandardExpr = Named(new QComboBox(tsFormula), "cbStandardExpr");
  for (const TStandardIrregularity& I : StandardIrregularities) cbStandardExpr->addItem(I.Caption);
  FL->addWidget(new QLabel("y(x), мм =", tsFormula), 0, 0);
  FL->addWidget(ceExpression, 0, 1);
  FL->addWidget(cbStandardExpr, 1, 1);
  tsPoints = Page("tsPoints", "По точкам");
  auto* PL = new QHBoxLayout(tsPoints);
  cePoints = Named(new QLineEdit(tsPoints), "cePoints");
  cePoints->setReadOnly(true);
  QAction* PB = cePoints->addAction(QIcon(), QLineEdit::TrailingPosition);
  PB->setText("...");
  PL->addWidget(cePoints);
  tsFile = Page("tsFile", "Из файла");
  auto* FiL = new QHBoxLayout(tsFile);
  fnOpenProfile = Named(new QLineEdit(tsFile), "fnOpenProfile");
  fnOpenProfile->setReadOnly(true);
  QAction* FB = fnOpenProfile->addAction(QIcon(), QLineEdit::TrailingPosition);
  FB->setText("...");
  FiL->addWidget(fnOpenProfile);
  tsSlump = Page("tsSlump", "Просадка");
  auto* SL = new QHBoxLayout(tsSlump);
  btnSingleCos = Named(new QPushButton("Сформировать", tsSlump), "btnSingleCos");
  SL->addWidget(btnSingleCos);
  SL->addStretch(1);
  TL->addWidget(pcCurrentProfile, 0, 0, 1, 6);
  edStart = Named(new QLineEdit(Top), "edStart");
  // The tag tells edStartExit which end of the range an edit holds: 1 is the start, another value
  // the finish.
  edStart->setProperty("tag", 1);
  edFinish = Named(new QLineEdit(Top), "edFinish");
  edFinish->setProperty("tag", 2);
  ceMultiplier = Named(new QLineEdit(Top), "ceMultiplier");
  BtnAdd = Named(new QPushButton("Добавить", Top), "BtnAdd");
  SpeedButton5 = Named(new QToolButton(Top), "SpeedButton5");
  SpeedButton5->setText("Стереть");
  cbSaveCurrent = Named(new QToolButton(Top), "cbSaveCurrent");
  cbSaveCurrent->setText("Записать");
  TL->addWidget(new QLabel("Начало (м)", Top), 1, 0);
  TL->addWidget(edStart, 1, 1);
  TL->addWidget(new QLabel("Конец (м)", Top), 1, 2);
  TL->addWidget(edFinish, 1, 3);
  TL->addWidget(new QLabel("Множитель", Top), 2, 0);
  TL->addWidget(ceMultiplier, 2, 1);
  TL->addWidget(BtnAdd, 2, 2);
  TL->addWidget(SpeedButton5, 2, 3);
  TL->addWidget(cbSaveCurrent, 2, 4);
  PanelForGraphCurrent = Named(new QWidget(Top), "PanelForGraphCurrent");
  new QVBoxLayout(PanelForGraphCurrent);
  PanelForGraphCurrent->setMinimumHeight(160);
  TL->addWidget(PanelForGraphCurrent, 3, 0, 1, 6);
  TL->setRowStretch(3, 1);

  // The result: its components, its length, its graph.
  auto* Bottom = new QWidget(Split);
  auto* BL = new QGridLayout(Bottom);
  lvProfiles = Named(new QTreeWidget(Bottom), "lvProfiles");
  lvProfiles->setColumnCount(1);
  lvProfiles->setHeaderLabels({"Составляющие профиля"});
  lvProfiles->setRootIsDecorated(false);
  lvProfiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvProfiles->setContextMenuPolicy(Qt::CustomContextMenu);
  lvProfiles->setMouseTracking(true);
  // The form watches the list's key presses so that Delete removes the selected components; see
  // eventFilter.
  lvProfiles->installEventFilter(this);
  lvProfiles->setMaximumWidth(240);
  // Its room is kept beside a graph whose status fields ask for theirs.
  lvProfiles->setMinimumWidth(240);
  BL->addWidget(lvProfiles, 0, 0, 3, 1);
  chkCorrectLength = Named(new QCheckBox("Автокоррекция длины", Bottom), "chkCorrectLength");
  chkCorrectLength->setChecked(true);
  edProfileLength = Named(new QLineEdit(Bottom), "edProfileLength");
  Edit2 = Named(new QLineEdit("0.1", Bottom), "Edit2");
  Edit2->setEnabled(false);
  btnResultClear = Named(new QToolButton(Bottom), "btnResultClear");
  btnResultClear->setText("Очистить");
  cbSaveResult = Named(new QToolButton(Bottom), "cbSaveResult");
  cbSaveResult->setText("Записать");
  auto* RL = new QGridLayout();
  RL->addWidget(new QLabel("Длина (м)", Bottom), 0, 0);
  RL->addWidget(edProfileLength, 0, 1);
  RL->addWidget(new QLabel("Шаг (м)", Bottom), 1, 0);
  RL->addWidget(Edit2, 1, 1);
  RL->addWidget(chkCorrectLength, 2, 0, 1, 2);
  RL->addWidget(btnResultClear, 3, 0);
  RL->addWidget(cbSaveResult, 3, 1);
  BL->addLayout(RL, 0, 1);
  PanelForGraphAll = Named(new QWidget(Bottom), "PanelForGraphAll");
  new QVBoxLayout(PanelForGraphAll);
  PanelForGraphAll->setMinimumHeight(160);
  BL->addWidget(PanelForGraphAll, 0, 2, 3, 1);
  BL->setColumnStretch(2, 1);
  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  miDeleteSelected = PopupMenu1->addAction("Удалить выделенные");
  miClear = PopupMenu1->addAction("Очистить");
  miHideAll = PopupMenu1->addAction("Скрыть все");
  miShowAll = PopupMenu1->addAction("Показать все");

  connect(ceExpression, &QLineEdit::editingFinished, this, [this] { Memo1Exit(); });
  connect(ceExpression, &QLineEdit::textChanged, this,
          [this] { ceExpression->setToolTip(ceExpression->text()); });
  connect(cbStandardExpr, &QComboBox::activated, this, [this](int I) { cbStandardExprChange(I); });
  connect(PB, &QAction::triggered, this, [this] { cePointsButtonClick(); });
  // Choosing a file just sets the text; the textChanged connection below then loads it through
  // fnOpenProfileChange.
  connect(FB, &QAction::triggered, this, [this] {
    std::string Dir = (fs::path(InstallRoot) / "bin" / "rw").string(), Name;
    if (OpenFileDialog(Dir, Name, "*.way", "", true, 0))
      fnOpenProfile->setText(Q((fs::path(Dir) / Name).string()));
  });
  connect(fnOpenProfile, &QLineEdit::textChanged, this, [this] { fnOpenProfileChange(); });
  connect(btnSingleCos, &QPushButton::clicked, this, [this] { btnSingleCosClick(); });
  // FFilling is tested here and not inside edStartExit, because AddToResult and btnSingleCosClick
  // call that method directly and need its answer.
  for (QLineEdit* E : {edStart, edFinish})
    connect(E, &QLineEdit::editingFinished, this, [this, E] {
      if (!FFilling) edStartExit(E);
    });
  connect(pcCurrentProfile, &QTabWidget::currentChanged, this,
          [this] { pcCurrentProfileChange(); });
  connect(ceMultiplier, &QLineEdit::editingFinished, this, [this] {
    if (!FFilling) ceMultiplierExit();
  });
  connect(BtnAdd, &QPushButton::clicked, this, [this] { AddToResult(); });
  connect(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
  connect(edProfileLength, &QLineEdit::editingFinished, this, [this] {
    if (!FFilling) edProfileLengthExit();
  });
  connect(lvProfiles, &QTreeWidget::itemChanged, this, [this] { lvProfilesChange(); });
  connect(lvProfiles, &QTreeWidget::itemEntered, this,
          [this](QTreeWidgetItem* It) { lvProfiles->setToolTip(It ? It->text(0) : QString()); });
  connect(lvProfiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenu1Change();
    PopupMenu1->popup(lvProfiles->viewport()->mapToGlobal(P));
  });
  // The actions get the tags 0 to 3 in this order, and the switch in miClick depends on it; T
  // holds a separate copy for each action.
  int32_t Tag = 0;
  for (QAction* A : {miDeleteSelected, miClear, miHideAll, miShowAll})
    connect(A, &QAction::triggered, this, [this, T = Tag++] { miClick(T); });
  connect(btnResultClear, &QToolButton::clicked, this, [this] { btnResultClearClick(); });
  connect(cbSaveResult, &QToolButton::clicked, this, [this] { cbSaveResultClick(1); });
  connect(cbSaveCurrent, &QToolButton::clicked, this, [this] { cbSaveResultClick(2); });
  FormCreate();
}

TTrackForm::~TTrackForm() = default;

void TTrackForm::closeEvent(QCloseEvent* Event) {
  // The callback runs while the form still exists; once the close is accepted, the form is
  // deleted.
  if (CloseCallback) CloseCallback(this);
  QWidget::closeEvent(Event);
}

bool TTrackForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lvProfiles && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
    lvProfilesKeyDelete();
    // Returning true consumes the key, so the tree does not handle it as well.
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

// Makes both graphs, the four pieces and the starting values. The pieces must exist before a page
// change can be handled, which pcCurrentProfileChange checks by their number.
void TTrackForm::FormCreate() {
  for (auto [Graph, Panel] :
       {std::pair{&PieceGraph, PanelForGraphCurrent}, std::pair{&ResultGraph, PanelForGraphAll}}) {
    auto* G = new TVXDragDropGraphs(Panel);
    G->RejectDrops = true;
    G->PanelList->hide();
    G->ShowScaleFactors = false;
    G->AutoScaleX = G->AutoScaleY = false;
    G->ScaleExpX = G->ScaleExpY = 0;
    // Before anything is drawn: metres of path 0..500 against -2..2 mm.
    G->XAxis.SetRange(false, 0, 500);
    G->YAxis.SetRange(false, -2, 2);
    G->SetYAxisTitle(LoadString(TextAxisY));
    G->SetXAxisTitle(LoadString(TextAxisX));
    Panel->layout()->addWidget(G);
    *Graph = G;
  }
  Pieces.clear();
  for (int I = 0; I < 4; ++I) Pieces.push_back(std::make_unique<TTrackRealization>(this));
  // The slump page starts with a range of its own, 20 to 40 m, so its edits differ from those of
  // the other pages as soon as it is shown.
  Pieces[TrackPage::Slump]->Start = 20;
  Pieces[TrackPage::Slump]->Finish = 40;
  fnOpenProfile->setProperty("folder", Q((fs::path(InstallRoot) / "bin" / "rw").string()));
  fnOpenProfile->setProperty("filter", Q(LoadString(TextWayFiles) + "(*.way)|*.way"));
  Components.clear();
  ResultLength = 500;
  FFilling = true;
  edProfileLength->setText(Q(FormatGeneral(ResultLength, 6)));
  pcCurrentProfile->setCurrentIndex(0);
  ceMultiplier->setText("1");
  cePoints->setText(Q(LoadString(TextPoints) + "0"));
  edStart->setText("0");
  edFinish->setText("500");
  FFilling = false;
  cbStandardExpr->setCurrentIndex(-1);
  BtnAdd->setEnabled(false);
  PieceGenerated.fill(false);
  UpdateSaveButtons();
}

void TTrackForm::UpdateSaveButtons() {
  cbSaveCurrent->setEnabled(!CurrentPiece().Samples.empty());
  // The result can be saved even when all components are unchecked, because WriteResultFile
  // includes them regardless.
  cbSaveResult->setEnabled(!Components.empty());
}

// Evaluates the formula at each step of the piece's range and stores the values in metres, then
// redraws the piece and the result. The piece's multiplier is not applied here but when the
// components are added up.
void TTrackForm::GeneratePiece(int32_t Page, const std::string& Formula) {
  TTrackRealization& P = *Pieces[size_t(Page)];
  // A range from 20 to 40 with a step of 0.1 gives 200 samples, the last at 39.9, as the finish
  // itself gets none. A reversed range gives zero samples, not a negative count.
  const int64_t N = std::max<int64_t>(RoundEven((P.Finish - P.Start) / P.Step), 0);
  P.Samples.assign(size_t(N), 0.0f);
  BtnAdd->setEnabled(N > 0);
  TTranslatorLocal X;
  X.Name = "x";
  // x counts from the start of the piece and not from the start of the track, so moving a piece of
  // the same length keeps its shape.
  X.Value = 0;
  for (int64_t I = 0; I < N; ++I) {
    // A new copy for each point, so that one evaluation cannot alter the text the next one uses.
    std::string Text = Formula;
    TExprError Err;
    const double V = TranslateExpression(nullptr, Text, &X, Err, false);
    // One bad point discards the whole piece and ends the loop, so the message appears once; the
    // empty piece is still shown, which clears the old graph.
    if (Err.Code > 0) {
      ShowMessageBox(TranslationErrorText(Err.Code), mtError, TMsgDlgButtons{mbOK});
      P.Samples.clear();
      BtnAdd->setEnabled(false);
      break;
    }
    P.Samples[size_t(I)] = float(V / 1000);
    X.Value += P.Step;
  }
  ShowPiece(P);
  RefreshResult(false);
}

void TTrackForm::Memo1Exit() {
  if (!FFilling) GeneratePiece(TrackPage::Formula, S(ceExpression->text()));
}

void TTrackForm::cbStandardExprChange(int32_t Item) {
  if (Item < 0 || Item >= int32_t(StandardIrregularities.size())) {
    // The combo is a list to pick from and keeps no selection; the formula itself lives in
    // ceExpression.
    cbStandardExpr->setCurrentIndex(-1);
    return;
  }
  // The page is switched first: its change handler fills the range edits from the formula piece,
  // and would overwrite the values set below if it ran later.
  pcCurrentProfile->setCurrentIndex(TrackPage::Formula);
  // The hump has a period of 10 m, so the range 10 to 20 holds exactly one: x runs from 0 to 10
  // and the height goes from 0 to 1 mm at x = 5 and back to 0.
  if (Item == 2) {
    // The new formula is generated next, so the range is set without
    // regenerating the old one.
    FFilling = true;
    edStart->setText("10");
    edFinish->setText("20");
    FFilling = false;
    Pieces[TrackPage::Formula]->Start = 10;
    Pieces[TrackPage::Formula]->Finish = 20;
  }
  FFilling = true;
  ceExpression->setText(StandardIrregularities[size_t(Item)].Formula);
  FFilling = false;
  GeneratePiece(TrackPage::Formula, StandardIrregularities[size_t(Item)].Formula);
  cbStandardExpr->setCurrentIndex(-1);
}

// Lets the user edit the point curve over the piece's range and, if the window is accepted,
// samples it. Here the curve's X is the position on the track, unlike the formula's x, which
// starts at 0.
void TTrackForm::cePointsButtonClick() {
  TTrackRealization& P = *Pieces[TrackPage::Points];
  const auto Prepare = [&P](QObject*, TPlotWindow* W) {
    PreparePointsWindow(W, P.Start, P.Finish);
  };
  if (PointsCurve.EditInWindow({}, Prepare, this)) {
    const int64_t N = std::max<int64_t>(RoundEven((P.Finish - P.Start) / P.Step), 0);
    P.Samples.assign(size_t(N), 0.0f);
    const TCurve* First = PointsCurve.First();
    const TCurve* Last = PointsCurve.Last();
    // Without points the loop does not run and the samples stay zero.
    for (int64_t I = 0; I < N && First != nullptr; ++I) {
      const double C = P.Start + double(I) * P.Step;
      // Before the first and after the last point the sample stays zero, so the curve is not
      // extended beyond what was drawn.
      if (C < First->X() || C > Last->X()) continue;
      P.Samples[size_t(I)] = float(PointsCurve.FunctionValue(0, C) / 1000);
    }
    BtnAdd->setEnabled(N > 0);
    ShowPiece(P);
    RefreshResult(false);
  }
  // The count is refreshed whether or not the edit was accepted.
  cePoints->setText(Q(LoadString(TextPoints) + std::to_string(PointsCurve.Count())));
}

void TTrackForm::fnOpenProfileChange() {
  const std::string Name = Unquoted(S(fnOpenProfile->text()));
  fnOpenProfile->setToolTip(Q(Name));
  std::error_code Ec;
  // An empty or unknown name leaves the piece as it was, without a message. SpeedButton5Click
  // relies on this when it clears the name.
  if (Name.empty() || !fs::is_regular_file(Name, Ec)) return;
  std::ifstream F(Name, std::ios::binary);
  if (!F.is_open()) return;
  // A record is a four-byte float, and a remainder is ignored: 4003 bytes give 1000 records.
  const auto Records = size_t(fs::file_size(Name, Ec) / 4);
  if (Records == 0) return;
  TTrackRealization& P = *Pieces[TrackPage::File];
  P.Samples.assign(Records, 0.0f);
  for (size_t K = 0; K < Records; ++K) {
    unsigned char B[4];
    if (!F.read(reinterpret_cast<char*>(B), 4)) {
      ReportError(39, Name, ErrorKind::Error);
      P.Samples.clear();
      break;
    }
    P.Samples[K] = std::bit_cast<float>(uint32_t(B[0]) | uint32_t(B[1]) << 8 |
                                        uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24);
  }
  P.Start = 0;
  // Files carry no range, so records are taken as 0.1 m apart from position 0: 1000 records end at
  // 99.9 m.
  P.Finish = double(Records - 1) * 0.1;
  // The range edits belong to the page in view. If another page is shown they stay alone, and
  // pcCurrentProfileChange fills them when the file page is opened.
  if (pcCurrentProfile->currentIndex() == TrackPage::File) {
    FFilling = true;
    edStart->setText(Q(FormatGeneral(P.Start, 5)));
    edFinish->setText(Q(FormatGeneral(P.Finish, 5)));
    FFilling = false;
  }
  ShowPiece(P);
  BtnAdd->setEnabled(!P.Samples.empty());
  RefreshResult(false);
}

void TTrackForm::btnSingleCosClick() {
  // A click takes both range edits first. When edStartExit is the caller, it has just taken them,
  // and reading them again is skipped.
  if (!Regenerating) {
    if (!edStartExit(edStart) || !edStartExit(edFinish)) return;
  }
  TTrackRealization& P = *Pieces[TrackPage::Slump];
  const double L = P.Finish - P.Start;
  if (L > 0) {
    // One full cosine period is stretched over the piece: with L = 20 the height is 0 at x = 0, 1
    // mm at x = 10 and 0 again at x = 20. The multiplier sets the real depth.
    GeneratePiece(TrackPage::Slump, "0.5*(1-cos(2*pi*x/(" + FormatGeneral(L, 5) + ")))");
  } else {
    ShowMessageBox(LoadString(TextBadSlump), mtError, TMsgDlgButtons{mbOK});
    edStart->setFocus();
  }
}

// Takes one end of the range from its edit into the current piece and regenerates the piece if the
// range changed. False means the text was no number; true says nothing about whether anything
// changed.
bool TTrackForm::edStartExit(QLineEdit* Edit) {
  double V = 0;
  if (!ReadNumber(Edit, V)) return false;
  TTrackRealization& P = CurrentPiece();
  const double OldStart = P.Start, OldFinish = P.Finish;
  if (Edit->property("tag").toInt() == 1)
    P.Start = V;
  else
    P.Finish = V;
  if (P.Start < 0) P.Start = 0;
  // A finish before the start is replaced by start plus 500: start 600 with finish 500 gives 1100.
  // Equal ends are let through, and the slump page then refuses them.
  if (P.Finish < P.Start) {
    P.Finish = P.Start + 500;
    FFilling = true;
    edFinish->setText(Q(FormatGeneral(P.Finish, 6)));
    FFilling = false;
  }
  // An unchanged range stops here, so leaving an edit does not recompute the piece for nothing.
  if (Regenerating || (P.Start == OldStart && P.Finish == OldFinish)) return true;
  Regenerating = true;
  const int32_t Page = pcCurrentProfile->currentIndex();
  // Formula and slump pieces are computed again for the new range, the slump just if it had been
  // generated before. Pieces from points or a file keep their samples, which merely shift with the
  // start.
  if (Page == TrackPage::Formula && !ceExpression->text().isEmpty())
    GeneratePiece(Page, S(ceExpression->text()));
  else if (Page == TrackPage::Slump && PieceGenerated[TrackPage::Slump])
    btnSingleCosClick();
  Regenerating = false;
  RefreshResult(false);
  return true;
}

void TTrackForm::pcCurrentProfileChange() {
  // A page change may arrive before FormCreate has made the pieces.
  if (Pieces.size() < 4) return;
  TTrackRealization& P = CurrentPiece();
  ShowPiece(P);
  // The edits are shared by the pages, so they are loaded again from the piece now in view.
  FFilling = true;
  edStart->setText(Q(FormatGeneral(P.Start, 6)));
  edFinish->setText(Q(FormatGeneral(P.Finish, 6)));
  ceMultiplier->setText(Q(FormatGeneral(P.Multiplier, 4)));
  FFilling = false;
  BtnAdd->setEnabled(!P.Samples.empty());
  UpdateSaveButtons();
}

bool TTrackForm::ceMultiplierExit() {
  double V = 0;
  if (!ReadNumber(ceMultiplier, V)) return false;
  // The multiplier is just stored with the piece; its graph keeps showing the unscaled samples,
  // and components added earlier keep their own factor.
  CurrentPiece().Multiplier = float(V);
  pcCurrentProfileChange();
  RefreshResult(false);
  return true;
}

// Adds a copy of the current piece to the result. Returns false, with no component added, if the
// piece is empty or one of the edits holds no number.
bool TTrackForm::AddToResult() {
  double M = 0;
  if (!ReadNumber(ceMultiplier, M)) return false;
  TTrackRealization& P = CurrentPiece();
  if (P.Samples.empty()) return false;
  P.Multiplier = float(M);
  // The edits are taken once more so that the piece matches what they show. Changed range values
  // may regenerate P, which stays valid because the piece is refilled in place.
  if (!edProfileLengthExit() || !edStartExit(edStart) || !edStartExit(edFinish)) return false;
  // The length is extended to hold the piece and is not shortened: with a length of 500 and a
  // finish at 620 it becomes 620.
  if (chkCorrectLength->isChecked() && P.Finish > ResultLength) {
    ResultLength = P.Finish;
    FFilling = true;
    edProfileLength->setText(Q(FormatGeneral(ResultLength, 5)));
    FFilling = false;
  }
  const int32_t Page = pcCurrentProfile->currentIndex();
  std::string Caption = Page == TrackPage::Formula ? S(ceExpression->text())
                        : Page == TrackPage::File  ? Unquoted(S(fnOpenProfile->text()))
                                                   : S(pcCurrentProfile->tabText(Page));
  // A factor other than 1 is put before the caption, so 2 gives "2*" and the formula, file name or
  // page title.
  if (std::fabs(double(P.Multiplier) - 1) > 1e-10)
    Caption = FormatGeneral(P.Multiplier, 5) + "*" + Caption;
  // Making the row emits itemChanged while the list is one row ahead of Components; the flag keeps
  // lvProfilesChange out until both match.
  FFilling = true;
  auto* It = new QTreeWidgetItem(lvProfiles, QStringList{Q(Caption)});
  It->setFlags(It->flags() | Qt::ItemIsUserCheckable);
  It->setCheckState(0, Qt::Checked);
  FFilling = false;
  // The result owns a separate copy, so the page's piece can be changed or erased afterwards
  // without touching it.
  auto C = std::make_unique<TTrackRealization>(this);
  C->Assign(P);
  Components.push_back(std::move(C));
  RefreshResult(Components.size() == 1);
  return true;
}

// Erases the samples of the current piece but keeps its range and multiplier for the next one.
void TTrackForm::SpeedButton5Click() {
  const int32_t Page = pcCurrentProfile->currentIndex();
  CurrentPiece().Samples.clear();
  BtnAdd->setEnabled(false);
  ShowPiece(CurrentPiece());
  FFilling = true;
  fnOpenProfile->clear();
  FFilling = false;
  // An erased slump is no longer marked as generated, so a later range change does not bring it
  // back.
  PieceGenerated[size_t(Page)] = false;
  UpdateSaveButtons();
}

bool TTrackForm::edProfileLengthExit() {
  double V = 0;
  if (!ReadNumber(edProfileLength, V)) return false;
  // Zero or a negative length falls back to 500 m.
  ResultLength = V > 0 ? V : 500;
  RefreshResult(false);
  return true;
}

void TTrackForm::lvProfilesChange() {
  if (FFilling || lvProfiles->topLevelItemCount() != int(Components.size())) return;
  bool Changed = false;
  for (int I = 0; I < lvProfiles->topLevelItemCount(); ++I) {
    const bool On = lvProfiles->topLevelItem(I)->checkState(0) == Qt::Checked;
    // The signal also comes for changes other than a check mark, so the states are compared and
    // the result is redrawn just when one differs.
    if (On != Components[size_t(I)]->Enabled) {
      Components[size_t(I)]->Enabled = On;
      Changed = true;
    }
  }
  if (Changed) RefreshResult(false);
}

void TTrackForm::lvProfilesKeyDelete() {
  if (lvProfiles->selectedItems().isEmpty()) return;
  if (ShowMessageBox(LoadString(TextDeleteSelected), mtConfirmation,
                     TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
    return;
  FFilling = true;
  // Going from the end keeps the numbers of the rows still to be visited. The row and its
  // component must go in the same pass, or later rows would switch the wrong components.
  for (int I = lvProfiles->topLevelItemCount(); I-- > 0;) {
    if (!lvProfiles->topLevelItem(I)->isSelected()) continue;
    // Taking the item out of the tree hands its ownership to the caller, so it is deleted here.
    delete lvProfiles->takeTopLevelItem(I);
    Components.erase(Components.begin() + I);
  }
  FFilling = false;
  RefreshResult(false);
}

void TTrackForm::miClick(int32_t Tag) {
  switch (Tag) {
    case 0:
      lvProfilesKeyDelete();
      // lvProfilesKeyDelete asks, deletes and refreshes by itself, so the refresh at the end is
      // skipped.
      return;
    case 1:
      if (ShowMessageBox(LoadString(TextDeleteAll), mtConfirmation,
                         TMsgDlgButtons{mbYes, mbCancel}) != mrYes)
        return;
      FFilling = true;
      lvProfiles->clear();
      FFilling = false;
      Components.clear();
      break;
    case 2:
    case 3:
      // With the flag set, the rows change without a redraw for each one; the components are
      // therefore switched directly below, followed by a single refresh.
      FFilling = true;
      for (int I = 0; I < lvProfiles->topLevelItemCount(); ++I)
        lvProfiles->topLevelItem(I)->setCheckState(0, Tag == 3 ? Qt::Checked : Qt::Unchecked);
      FFilling = false;
      for (auto& C : Components) C->Enabled = Tag == 3;
      break;
    default:
      return;
  }
  RefreshResult(false);
}

// Called just before the menu pops up, so the actions fit the present rows and selection.
void TTrackForm::PopupMenu1Change() {
  miDeleteSelected->setEnabled(!lvProfiles->selectedItems().isEmpty());
  const bool Any = lvProfiles->topLevelItemCount() > 0;
  for (QAction* A : {miClear, miHideAll, miShowAll}) A->setEnabled(Any);
}

// Adds up the components at steps of 0.1 m, each times its multiplier; overlapping pieces add and
// gaps give zero. With All set, unchecked components count too.
std::vector<float> TTrackForm::ResultSamples(bool All) const {
  const int64_t N = RoundEven(ResultLength / 0.1);
  // Both ends get a sample: a length of 500 gives N = 5000 and 5001 values.
  std::vector<float> R(size_t(N + 1), 0.0f);
  float X = 0;
  for (int64_t K = 0; K <= N; ++K) {
    float Sum = 0;
    for (const auto& C : Components)
      if (All || C->Enabled) Sum += C->ValueAt(X) * C->Multiplier;
    R[size_t(K)] = Sum;
    // The position is summed up in float, exactly as RefreshResult does for its X values. Change
    // both together, or the drawn points will not lie where the values were taken.
    X = X + 0.1f;
  }
  return R;
}

// Redraws the result from the checked components and updates the save buttons. It must follow each
// change to the components, their states or the length, as the graph keeps no link to them.
void TTrackForm::RefreshResult(bool Fit) {
  UpdateSaveButtons();
  if (ResultGraph == nullptr) return;
  ResultGraph->BeginUpdate();
  ResultGraph->Clear();
  const std::vector<float> R = ResultSamples(false);
  std::vector<float> X(R.size()), Y(R.size());
  float XK = 0;
  for (size_t K = 0; K < R.size(); ++K) {
    X[K] = XK;
    Y[K] = R[K] * 1000;
    XK = XK + 0.1f;
  }
  ResultGraph->AddArrays(X, Y, "", ResultColor(), false, false, 0);
  ResultGraph->EndUpdate();
  // With two or more components the user's view is kept unless Fit asks otherwise; with fewer, the
  // graph is fitted on each refresh.
  if (Fit || Components.size() <= 1) ResultGraph->FullView();
}

void TTrackForm::ShowPiece(const TTrackRealization& P) {
  if (PieceGraph != nullptr) {
    PieceGraph->BeginUpdate();
    PieceGraph->Clear();
    std::vector<float> X(P.Samples.size()), Y(P.Samples.size());
    for (size_t I = 0; I < P.Samples.size(); ++I) {
      // The piece is drawn from 0 and not from its Start: sample 30 at a step of 0.1 appears at 3
      // m even if the piece begins at 20.
      X[I] = float(double(I) * P.Step);
      Y[I] = P.Samples[I] * 1000;
    }
    PieceGraph->AddArrays(X, Y, "", ResultColor(), false, false, 0);
    PieceGraph->EndUpdate();
    PieceGraph->FullView();
  }
  // The piece is found by its address, so P must be an element of Pieces for its mark to change;
  // fewer than two samples count as not generated.
  for (size_t I = 0; I < Pieces.size(); ++I)
    if (Pieces[I].get() == &P) PieceGenerated[I] = P.Samples.size() >= 2;
  UpdateSaveButtons();
}

// Writes all components, including the unchecked ones the graph leaves out. With no components it
// returns 0 and writes no file, the same answer as success.
int32_t TTrackForm::WriteResultFile(const std::string& FileName) {
  if (Components.empty()) return 0;
  return WriteWayFile(FileName, ResultSamples(true));
}

int32_t TTrackForm::WritePieceFile(const std::string& FileName) {
  if (CurrentPiece().Samples.empty()) return 0;
  // The samples go out as they are, in metres, without the multiplier or the start position.
  return WriteWayFile(FileName, CurrentPiece().Samples);
}

int32_t TTrackForm::cbSaveResultClick(int32_t Tag) {
  std::string Dir = (fs::path(InstallRoot) / "bin" / "rw").string(), Name;
  // A cancelled dialog returns 0, like a successful write. Tag 1 saves the result, and the other
  // button's tag saves the current piece.
  if (!SaveFileDialog(Dir, Name, "*.way", 0)) return 0;
  const std::string File = (fs::path(Dir) / Name).string();
  return Tag == 1 ? WriteResultFile(File) : WritePieceFile(File);
}
