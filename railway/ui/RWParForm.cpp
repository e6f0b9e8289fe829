/*
 * Builds and runs the settings form for wheel-rail contact: track, profiles, contact, dummy wagons
 * and longitudinal forces. The constructor creates and wires the widgets, then FormCreate fills
 * them from the shared model objects RailTrack and RailVehicle and the global contact settings.
 * There is no apply step for the edits: a handler parses the text and writes straight into the
 * model, raising ContactTablesOutdated where its change affects the contact tables. The dummy
 * wagon ticks are the exception, as ApplyDummyWagons collects them on a page change, a save or
 * destruction. FFilling and Quiet keep the handlers that test them from writing back while the
 * form is filled.
 */
#include "railway/ui/RWParForm.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "elementbase/ReadUtil.h"
#include "foundation/ExprTransforms.h"
#include "foundation/FileUtils.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/FileDialogs.h"
#include "model/PathCoordinate.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "railway/ContactPatch.h"
#include "railway/ContactTables.h"
#include "railway/RailVehicle.h"
#include "railway/RailwayConfig.h"
#include "railway/RailwayState.h"
#include "railway/TrackGraphics.h"
#include "railway/WheelsetScan.h"
#include "railway/ui/CurveWindows.h"
#include "railway/ui/ModelBodies.h"
#include "railway/ui/RailFormSupport.h"
#include "railway/ui/RailwayGraphs.h"
#include "railway/ui/WheelRailRefresh.h"
#include "sim/errors/ErrorCodes.h"
#include "sim/solvers/ui/RadioGroup.h"

namespace fs = std::filesystem;

namespace {

using namespace RailForms;

// Numbers of entries in the language table, resolved with LoadString at the moment of use.
// TextNone is the word a file edit shows when it has no file, and EditFile compares with it;
// TextNone110 stands in the wheel grid for a profile index outside the list.
constexpr int32_t TextNone = 722;
constexpr int32_t TextRailProfileFiles = 500;
constexpr int32_t TextIrregularityFiles = 502;
constexpr int32_t TextRwcFiles = 504;
constexpr int32_t TextFrictionCurve = 10146;
constexpr int32_t TextUseWidening = 10159;
constexpr int32_t TextDeleteProfile = 10171;
constexpr int32_t TextFewRailProfiles = 10178;
constexpr int32_t TextReplaceCurve = 804;
constexpr int32_t TextNone110 = 110;

QWidget* Page(QTabWidget* Tabs, const char* Name, const char* Caption) {
  auto* P = Named(new QWidget(Tabs), Name);
  Tabs->addTab(P, Caption);
  return P;
}

// Works byte by byte and strips blanks at both ends, but not tabs. The cast to unsigned char is
// needed because std::tolower is undefined for negative char values.
std::string Lower(std::string T) {
  for (char& C : T) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  while (!T.empty() && T.front() == ' ') T.erase(T.begin());
  while (!T.empty() && T.back() == ' ') T.pop_back();
  return T;
}

// The file name an edit holds: its text without quotes, empty for "none".
std::string EditFile(const QLineEdit* E) {
  // The word for "none" is turned back into an empty name here, so what FillForm shows for an
  // empty file name reads back as empty. The comparison is exact, so both sides must use the same
  // table entry.
  const std::string T = Unquoted(S(E->text()));
  return T == LoadString(TextNone) ? std::string() : T;
}

// Reports the text and puts the focus back into the edit, so the user can correct it. Callers
// return false right after this without having touched the model.
void ReportBadNumber(QLineEdit* E) {
  ReportError(1, S(E->text()), ErrorKind::Error);
  E->setFocus();
}

// Any answer other than Yes counts as a refusal, so a caller may offer No or Cancel as the second
// button without further checks.
bool Ask(const std::string& Text, TMsgDlgButtons Buttons) {
  return ShowMessageBox(Text, mtConfirmation, Buttons) == mrYes;
}

// The guard of nearly every handler: RailTrack and RailVehicle may be dereferenced only after it
// has returned true, since the form can exist without a railway model.
bool HaveVehicle() { return IsRailwayModel && RailVehicle && RailTrack; }

void RedrawAnimations() { RedrawAllAnimationWindows(); }

// Open graph windows follow the configuration.
void RefreshProfileGraph() {
  // Redraws only a window that is already open; without the test every edit of a profile would
  // bring the graph window up.
  if (ProfilesWindowOpen()) ShowProfiles();
}
void RefreshIrregularityGraph() {
  if (IrregularitiesWindowOpen()) ShowIrregularities();
}

}  // namespace

std::string RwGeneral(double x, int32_t P) { return FormatGeneral(x, P); }

// Writes |x| with D decimals and puts a blank between groups of three integer digits; the sign is
// added at the end so that it is not counted as a digit. The classic locale guarantees a dot and
// no separators of its own, which the search for the dot relies on.
std::string RwGrouped(double x, int32_t D) {
  std::ostringstream O;
  O.imbue(std::locale::classic());
  O.setf(std::ios::fixed);
  O.precision(D);
  O << std::fabs(x);
  std::string T = O.str();
  const size_t Dot = T.find('.');
  size_t IntEnd = Dot == std::string::npos ? T.size() : Dot;
  // Walks from the right so that the positions still to be visited do not shift. For 1234567 with
  // D = 0, IntEnd is 7: a blank goes in at 4, giving "1234 567", then at 1, giving "1 234 567",
  // and I = 1 ends the loop. Three digits or fewer stay as they are.
  for (size_t I = IntEnd; I > 3; I -= 3) T.insert(I - 3, 1, ' ');
  return (x < 0 ? "-" : "") + T;
}

// The tag tells the handler which field the edit stands for. Curve picks between two separate sets
// of tags: tag 1 is the rail inclination in edTrackChange but L0 in edCurveChange, so a wrong flag
// writes into a different field.
QLineEdit* TRWParForm::NumberEdit(QWidget* Parent, const char* Name, int32_t Tag, bool Curve) {
  auto* E = Named(new QLineEdit(Parent), Name);
  E->setProperty("tag", Tag);
  if (Curve)
    connect(E, &QLineEdit::editingFinished, this, [this, E] { edCurveChange(E); });
  else
    connect(E, &QLineEdit::editingFinished, this, [this, E] { edTrackChange(E); });
  return E;
}

// The property "kind" has two uses: ChooseFile picks folder and filter by it (0 irregularity, 1
// rail profile, anything else a force file), and eventFilter recognises a file edit by its mere
// presence. The tag goes to the handler that the caller connects to textChanged.
QLineEdit* TRWParForm::FileEdit(QWidget* Parent, const char* Name, int32_t Tag, int32_t Kind) {
  auto* E = Named(new QLineEdit(Parent), Name);
  E->setProperty("tag", Tag);
  E->setProperty("kind", Kind);
  E->setReadOnly(true);         // the file is chosen with the button
  E->installEventFilter(this);  // fnTrackKeyDown
  QAction* B =
      E->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QLineEdit::TrailingPosition);
  B->setObjectName(QString(Name) + "Button");
  B->setToolTip("Выбрать файл");
  connect(B, &QAction::triggered, this, [this, E] { ChooseFile(E); });
  return E;
}

// Only sets the text of the edit; the file itself is loaded by whatever is connected to
// textChanged. A cancelled dialog leaves both the text and the model alone.
void TRWParForm::ChooseFile(QLineEdit* Edit) {
  const int32_t Kind = Edit->property("kind").toInt();
  TFileDialogRequest R;
  R.Open = true;
  const std::string Shown = EditFile(Edit);
  if (Kind == 0) {
    R.Dir = (fs::path(InstallRoot) / "bin" / "rw").string();
    R.Filter = LoadString(TextIrregularityFiles) + " (*.way)|*.way";
    R.DefaultExt = "way";
  } else if (Kind == 1) {
    R.Dir = ProfileFolder;
    R.Filter = LoadString(TextRailProfileFiles) + " (*.rpf)|*.rpf";
    R.DefaultExt = "rpf";
  } else {
    R.Dir = (fs::path(ModelsFolder) / CurrentModelName).string();
    R.Filter = "Файл силы (*.frc)|*.frc";
    R.DefaultExt = "frc";
  }
  // With an error code the check returns false for a path that cannot be examined instead of
  // throwing. A file that exists overrides the default folder, so the dialog opens where the
  // current file lies with its name filled in.
  std::error_code Ec;
  if (!Shown.empty() && fs::is_regular_file(Shown, Ec)) {
    R.Dir = fs::path(Shown).parent_path().string();
    R.FileName = fs::path(Shown).filename().string();
  }
  std::string Chosen;
  if (!RunFileDialog(R, Chosen)) return;
  // Remembered for the next rail profile, and shared with miAddWPrfClick, which starts its dialog
  // in the same folder.
  if (Kind == 1) ProfileFolder = fs::path(Chosen).parent_path().string();
  Edit->setText(Q(Chosen));
}

// The order matters: all widgets are created first, then connected, and FormCreate comes last
// because filling touches widgets of every page and already runs the connected textChanged
// handlers.
TRWParForm::TRWParForm(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Конфигурация контакта колесо-рельс");
  hide();
  ProfileFolder = (fs::path(InstallRoot) / "bin" / "rw" / "prf").string();
  PanelForData = Named(new QWidget(this), "PanelForData");
  FPanel = PanelForData;
  auto* Main = new QVBoxLayout(PanelForData);
  Panel1 = Named(new QWidget(PanelForData), "Panel1");
  auto* Tools = new QHBoxLayout(Panel1);
  Tools->setContentsMargins(0, 0, 0, 0);
  auto Tool = [&](const char* Name, const char* Text, const char* Hint) {
    auto* B = Named(new QToolButton(Panel1), Name);
    B->setText(Text);
    B->setToolTip(Hint);
    Tools->addWidget(B);
    return B;
  };
  cbSaveRWPar = Tool("cbSaveRWPar", "Записать", "Записать конфигурацию в файл");
  sbOpenRWPar = Tool("sbOpenRWPar", "Прочитать", "Прочитать конфигурацию из файла");
  btnShowProfiles = Tool("btnShowProfiles", "Профили", "Показать профили");
  btnShowRail = Tool("btnShowRail", "Неровности", "Показать неровности");
  Tools->addStretch(1);
  Main->addWidget(Panel1);
  pcRWData = Named(new QTabWidget(PanelForData), "pcRWData");
  Main->addWidget(pcRWData, 1);

  // Track.
  tsTrack = Page(pcRWData, "tsTrack", "Путь");
  auto* TL = new QVBoxLayout(tsTrack);
  pcTrack = Named(new QTabWidget(tsTrack), "pcTrack");
  TL->addWidget(pcTrack);
  tsIrregularities = Page(pcTrack, "tsIrregularities", "Неровности");
  auto* IL = new QGridLayout(tsIrregularities);
  rgUseIrr = Named(new TRadioGroup("", {"Ровный", "Неровный"}, tsIrregularities), "rgUseIrr");
  IL->addWidget(rgUseIrr, 0, 0, 1, 2);
  fnTrackLeftZ = FileEdit(tsIrregularities, "fnTrackLeftZ", 0, 0);
  fnTrackRightZ = FileEdit(tsIrregularities, "fnTrackRightZ", 1, 0);
  fnTrackLeftY = FileEdit(tsIrregularities, "fnTrackLeftY", 2, 0);
  fnTrackRightY = FileEdit(tsIrregularities, "fnTrackRightY", 3, 0);
  // Row runs on through both loops, so the number edits land below the file edits; K restarts
  // because each loop has its own caption array. Captions and edits are matched by position alone.
  int Row = 1;
  const char* IrrCaptions[] = {"Левый Z", "Правый Z", "Левый Y", "Правый Y"};
  int K = 0;
  for (QLineEdit* E : {fnTrackLeftZ, fnTrackRightZ, fnTrackLeftY, fnTrackRightY}) {
    IL->addWidget(new QLabel(IrrCaptions[K++], tsIrregularities), Row, 0);
    IL->addWidget(E, Row++, 1);
  }
  edRailAngle = NumberEdit(tsIrregularities, "edRailAngle", 1, false);
  edDYTrack = NumberEdit(tsIrregularities, "edDYTrack", 2, false);
  edPathFactorY = NumberEdit(tsIrregularities, "edPathFactorY", 50, false);
  edPathFactorZ = NumberEdit(tsIrregularities, "edPathFactorZ", 51, false);
  const char* NumCaptions[] = {"Подуклонка рельса", "Сужение колеи (м)", "Масштаб Y", "Масштаб Z"};
  K = 0;
  for (QLineEdit* E : {edRailAngle, edDYTrack, edPathFactorY, edPathFactorZ}) {
    IL->addWidget(new QLabel(NumCaptions[K++], tsIrregularities), Row, 0);
    IL->addWidget(E, Row++, 1);
  }
  IL->setRowStretch(Row, 1);

  tsCurve = Page(pcTrack, "tsCurve", "Макрогеометрия");
  auto* CL = new QGridLayout(tsCurve);
  rgCurveType =
      Named(new TRadioGroup("", {"Прямая", "Кривая", "S-Кривая "}, tsCurve), "rgCurveType");
  CL->addWidget(rgCurveType, 0, 0, 1, 2);
  gbFirst = Named(new QGroupBox("Первый участок", tsCurve), "gbFirst");
  gbSecond = Named(new QGroupBox("Второй участок", tsCurve), "gbSecond");
  // Creates one section of the curve. Tags, Edits and Captions are parallel lists, so a new
  // parameter needs an entry at the same place in all three. Each new edit is stored through the
  // pointer to its member.
  auto Group = [&](QGroupBox* G, const std::vector<std::pair<const char*, int32_t>>& Tags,
                   std::vector<QLineEdit**> Edits) {
    auto* F = new QFormLayout(G);
    const char* Captions[] = {"Прямая (м)",     "Переходная 1 (м)", "Круговая (м)", "Радиус (м)",
                              "Возвышение (м)", "Переходная 2 (м)", "Уширение (м)"};
    for (size_t I = 0; I < Tags.size(); ++I) {
      *Edits[I] = NumberEdit(G, Tags[I].first, Tags[I].second, true);
      F->addRow(Captions[I], *Edits[I]);
    }
  };
  // The tags are indices into the Fields table of edCurveChange. The widenings carry 13 and 14
  // because 1 to 6 and 7 to 12 are taken by the other parameters of the two sections.
  Group(gbFirst,
        {{"edL0", 1},
         {"edP11", 2},
         {"edS1", 3},
         {"edR1", 4},
         {"edH1", 5},
         {"edP12", 6},
         {"edDY1", 13}},
        {&edL0, &edP11, &edS1, &edR1, &edH1, &edP12, &edDY1});
  Group(gbSecond,
        {{"edL", 7},
         {"edP21", 8},
         {"edS2", 9},
         {"edR2", 10},
         {"edH2", 11},
         {"edP22", 12},
         {"edDY2", 14}},
        {&edL, &edP21, &edS2, &edR2, &edH2, &edP22, &edDY2});
  CL->addWidget(gbFirst, 1, 0);
  CL->addWidget(gbSecond, 1, 1);
  PanelSmooth = Named(new QWidget(tsCurve), "PanelSmooth");
  auto* SL = new QHBoxLayout(PanelSmooth);
  SL->addWidget(new QLabel("Длина сглаживания (м)", PanelSmooth));
  seSmoothLength = Named(new QDoubleSpinBox(PanelSmooth), "seSmoothLength");
  // The spin box holds the full smoothing length, while SmoothLength stores half of it: FillForm
  // doubles the value and seSmoothLengthExit halves it again.
  seSmoothLength->setRange(0, 20);
  seSmoothLength->setDecimals(1);
  SL->addWidget(seSmoothLength);
  chkSC0Curve = Named(new QCheckBox("Инерциальная СК0", PanelSmooth), "chkSC0Curve");
  SL->addWidget(chkSC0Curve);
  CL->addWidget(PanelSmooth, 2, 0, 1, 2);
  chkRailVisible = Named(new QCheckBox("Изображения рельсовых нитей", tsCurve), "chkRailVisible");
  CL->addWidget(chkRailVisible, 3, 0, 1, 2);
  CL->setRowStretch(4, 1);

  tsStiff = Page(pcTrack, "tsStiff", "Жесткость");
  auto* FL = new QFormLayout(tsStiff);
  edCZ = NumberEdit(tsStiff, "edCZ", 3, false);
  edDZ = NumberEdit(tsStiff, "edDZ", 4, false);
  edCY = NumberEdit(tsStiff, "edCY", 5, false);
  edDy = NumberEdit(tsStiff, "edDy", 20, false);
  FL->addRow("Вертикальная жесткость (Н/м)", edCZ);
  FL->addRow("Вертикальное демпфирование (Н·с/м)", edDZ);
  FL->addRow("Поперечная жесткость (Н/м)", edCY);
  FL->addRow("Поперечное демпфирование (Н·с/м)", edDy);

  // Profiles.
  tsProfiles = Page(pcRWData, "tsProfiles", "Профили");
  auto* PL = new QVBoxLayout(tsProfiles);
  pcWPrf = Named(new QTabWidget(tsProfiles), "pcWPrf");
  PL->addWidget(pcWPrf);
  tsFileProfiles = Page(pcWPrf, "tsFileProfiles", "Файлы профилей");
  auto* FPL = new QGridLayout(tsFileProfiles);
  auto* Rails = Named(new QGroupBox("Рельсы", tsFileProfiles), "gbRails");
  auto* RL = new QFormLayout(Rails);
  fnRailLeft = FileEdit(Rails, "fnRailLeft", 3, 1);
  fnRailRight = FileEdit(Rails, "fnRailRight", 4, 1);
  RL->addRow("Левый", fnRailLeft);
  RL->addRow("Правый", fnRailRight);
  FPL->addWidget(Rails, 0, 0, 1, 2);
  pcPRFFiles = Named(new QTabWidget(tsFileProfiles), "pcPRFFiles");
  tsWPrfFiles = Page(pcPRFFiles, "tsWPrfFiles", "Бандаж");
  tsRPrfFiles = Page(pcPRFFiles, "tsRPrfFiles", "Рельс");
  auto Grid1 = [&](QWidget* P, const char* Name) {
    auto* G = Named(new QTableWidget(0, 1, P), Name);
    G->verticalHeader()->hide();
    G->horizontalHeader()->setStretchLastSection(true);
    G->horizontalHeader()->hide();
    G->setEditTriggers(QAbstractItemView::NoEditTriggers);
    G->setSelectionBehavior(QAbstractItemView::SelectRows);
    G->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(P))->addWidget(G);
    return G;
  };
  sgWPrfFiles = Grid1(tsWPrfFiles, "sgWPrfFiles");
  sgRPrfFiles = Grid1(tsRPrfFiles, "sgRPrfFiles");
  FPL->addWidget(pcPRFFiles, 1, 0);
  auto* PM = new QVBoxLayout();
  btnPlus = Named(new QToolButton(tsFileProfiles), "btnPlus");
  btnPlus->setText("+");
  btnMinus = Named(new QToolButton(tsFileProfiles), "btnMinus");
  btnMinus->setText("-");
  PM->addWidget(btnPlus);
  PM->addWidget(btnMinus);
  PM->addStretch(1);
  FPL->addLayout(PM, 1, 1);
  puWheelProfileFiles = Named(new QMenu(this), "puWheelProfileFiles");
  QAction* miAdd = puWheelProfileFiles->addAction("Добавить...");
  QAction* miDel = puWheelProfileFiles->addAction("Удалить");

  TabSheet3 = Page(pcWPrf, "TabSheet3", "Колеса");
  // Columns are the wheel number, the left profile and the right profile, with row 0 as the
  // caption row. Cells cannot be typed into; a double click or Enter steps through the profiles
  // instead.
  sgWheelProfiles = Named(new QTableWidget(1, 3, TabSheet3), "sgWheelProfiles");
  sgWheelProfiles->verticalHeader()->hide();
  sgWheelProfiles->horizontalHeader()->hide();
  sgWheelProfiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgWheelProfiles->setContextMenuPolicy(Qt::CustomContextMenu);
  sgWheelProfiles->installEventFilter(this);  // sgWheelProfilesKeyDown
  (new QVBoxLayout(TabSheet3))->addWidget(sgWheelProfiles);
  TabSheet3->installEventFilter(this);
  puWheelProfile = Named(new QMenu(this), "puWheelProfile");

  tsRailProfiles = Page(pcWPrf, "tsRailProfiles", "Эволюция профиля рельса");
  auto* EL = new QVBoxLayout(tsRailProfiles);
  lbEvolutionWarning = Named(new QLabel(tsRailProfiles), "lbEvolutionWarning");
  lbEvolutionWarning->setWordWrap(true);
  lbEvolutionWarning->hide();
  EL->addWidget(lbEvolutionWarning);
  PanelRailPrf = Named(new QWidget(tsRailProfiles), "PanelRailPrf");
  auto* PRL = new QGridLayout(PanelRailPrf);
  chkRPrfEvolution = Named(new QCheckBox("Эволюция профиля", PanelRailPrf), "chkRPrfEvolution");
  PRL->addWidget(chkRPrfEvolution, 0, 0, 1, 2);
  // Each list shows a position along the track and the name of the profile used there. Editing can
  // be started on either column, but the itemChanged handler takes over only column 0, the
  // position.
  auto List = [&](const char* Name, const char* Caption, int Col) {
    PRL->addWidget(new QLabel(Caption, PanelRailPrf), 1, Col);
    auto* L = Named(new QTreeWidget(PanelRailPrf), Name);
    L->setColumnCount(2);
    L->setHeaderLabels({"Путь", "Профиль"});
    L->setRootIsDecorated(false);
    L->setContextMenuPolicy(Qt::CustomContextMenu);
    L->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    PRL->addWidget(L, 2, Col);
    return L;
  };
  lvLeftRPrf = List("lvLeftRPrf", "Левый", 0);
  lvRightRPrf = List("lvRightRPrf", "Правый", 1);
  lvLeftRPrf->installEventFilter(this);
  lvRightRPrf->installEventFilter(this);
  EL->addWidget(PanelRailPrf, 1);
  puLeftRailProfiles = Named(new QMenu(this), "puLeftRailProfiles");
  puRightRailProfiles = Named(new QMenu(this), "puRightRailProfiles");

  TabSheet4 = Page(pcWPrf, "TabSheet4", "Доп.параметры");
  auto* AL = new QVBoxLayout(TabSheet4);
  pcAddParams = Named(new QTabWidget(TabSheet4), "pcAddParams");
  AL->addWidget(pcAddParams);
  tsRadius = Page(pcAddParams, "tsRadius", "Дефект радиусов");
  sgDefectRadii = Named(new QTableWidget(1, 2, tsRadius), "sgDefectRadii");
  sgDefectRadii->verticalHeader()->hide();
  sgDefectRadii->horizontalHeader()->hide();
  (new QVBoxLayout(tsRadius))->addWidget(sgDefectRadii);
  TabSheet5 = Page(pcAddParams, "TabSheet5", "Настройки контакта");
  auto* CSL = new QFormLayout(TabSheet5);
  edDeltaY = NumberEdit(TabSheet5, "edDeltaY", 100, false);
  CSL->addRow("Параметр скачка в критерии\nдвухточечного контакта (м)", edDeltaY);
  chkUseAlphaW = Named(new QCheckBox("Учитывать поворот профилей X", TabSheet5), "chkUseAlphaW");
  CSL->addRow(chkUseAlphaW);
  chkPrifileThinOut =
      Named(new QCheckBox("Прореживать точки на профиле", TabSheet5), "chkPrifileThinOut");
  CSL->addRow(chkPrifileThinOut);
  edProfileStep = NumberEdit(TabSheet5, "edProfileStep", 102, false);
  CSL->addRow("Шаг точек при прореживании (мм)", edProfileStep);

  // Contact.
  tsContact = Page(pcRWData, "tsContact", "Контакт");
  auto* KL = new QVBoxLayout(tsContact);
  pcContact = Named(new QTabWidget(tsContact), "pcContact");
  KL->addWidget(pcContact);
  tcCreep = Page(pcContact, "tcCreep", "Силы крипа");
  auto* CRL = new QGridLayout(tcCreep);
  rgForceModel =
      Named(new TRadioGroup("", {"Мюллер", "FastSim", "FastSimA"}, tcCreep), "rgForceModel");
  CRL->addWidget(rgForceModel, 0, 0);
  PanelMueller = Named(new QWidget(tcCreep), "PanelMueller");
  auto* ML = new QHBoxLayout(PanelMueller);
  ML->addWidget(new QLabel("Показатель степени m (2,3...)", PanelMueller));
  seMuellerPower = Named(new QSpinBox(PanelMueller), "seMuellerPower");
  seMuellerPower->setRange(2, 10);
  ML->addWidget(seMuellerPower);
  CRL->addWidget(PanelMueller, 1, 0);
  gbFastSim = Named(new QGroupBox("Контактные параметры", tcCreep), "gbFastSim");
  auto* GFL = new QFormLayout(gbFastSim);
  edE = NumberEdit(gbFastSim, "edE", 11, false);
  edMu = NumberEdit(gbFastSim, "edMu", 12, false);
  edNStrip = NumberEdit(gbFastSim, "edNStrip", 13, false);
  edNElement = NumberEdit(gbFastSim, "edNElement", 14, false);
  GFL->addRow("Модуль упругости", edE);
  GFL->addRow("Коэффициент Пуассона", edMu);
  GFL->addRow("Число полос", edNStrip);
  GFL->addRow("Число элементов", edNElement);
  CRL->addWidget(gbFastSim, 0, 1, 2, 1);
  CRL->setRowStretch(2, 1);

  TabSheet1 = Page(pcContact, "TabSheet1", "Трение");
  auto* FrL = new QFormLayout(TabSheet1);
  // Unlike a file edit this one can be typed into: it holds either a constant coefficient or the
  // word that stands for a friction curve. The button opens the curve editor, and leaving the edit
  // goes through ceFFrExit, which tells the two cases apart.
  auto Friction = [&](const char* Name, int32_t Tag) {
    auto* E = Named(new QLineEdit(TabSheet1), Name);
    E->setProperty("tag", Tag);
    QAction* B = E->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                              QLineEdit::TrailingPosition);
    B->setObjectName(QString(Name) + "Button");
    B->setText("...");
    B->setToolTip("Трение вдоль пути");
    connect(B, &QAction::triggered, this, [this, E] { ceFFrictionLeftButtonClick(E); });
    connect(E, &QLineEdit::editingFinished, this, [this, E] { ceFFrExit(E); });
    return E;
  };
  ceFFrictionLeft = Friction("ceFFrictionLeft", 0);
  ceFFrictionLeftSide = Friction("ceFFrictionLeftSide", 1);
  ceFFrictionRight = Friction("ceFFrictionRight", 2);
  ceFFrictionRightSide = Friction("ceFFrictionRightSide", 3);
  FrL->addRow("Левый рельс, поверхность катания", ceFFrictionLeft);
  FrL->addRow("Левый рельс, боковая грань", ceFFrictionLeftSide);
  FrL->addRow("Правый рельс, поверхность катания", ceFFrictionRight);
  FrL->addRow("Правый рельс, боковая грань", ceFFrictionRightSide);
  edStartSideFriction = NumberEdit(TabSheet1, "edStartSideFriction", 110, false);
  edEndSideFriction = NumberEdit(TabSheet1, "edEndSideFriction", 111, false);
  FrL->addRow("Начало перехода к боковому трению (град)", edStartSideFriction);
  FrL->addRow("Конец перехода к боковому трению (град)", edEndSideFriction);

  // Dummy wagons.
  tsDummyWagon = Page(pcRWData, "tsDummyWagon", "Фикт.вагоны");
  auto* DL = new QGridLayout(tsDummyWagon);
  rgDummyType =
      Named(new TRadioGroup("", {"пассажирские", "грузовые"}, tsDummyWagon), "rgDummyType");
  DL->addWidget(rgDummyType, 0, 0);
  auto* RF = new QFormLayout();
  // Connected to returnPressed and not through NumberEdit, so the factor is stored when Enter is
  // pressed. Tag 101 leads to its case in edTrackChange.
  edResistFactor = Named(new QLineEdit(tsDummyWagon), "edResistFactor");
  edResistFactor->setProperty("tag", 101);
  connect(edResistFactor, &QLineEdit::returnPressed, this,
          [this] { edTrackChange(edResistFactor); });
  RF->addRow("Коэффициент увеличения сопротивления", edResistFactor);
  DL->addLayout(RF, 0, 1);
  CheckListBox1 = Named(new QListWidget(tsDummyWagon), "CheckListBox1");
  DL->addWidget(CheckListBox1, 1, 0, 1, 2);

  // Forces.
  TabSheet2 = Page(pcRWData, "TabSheet2", "Силы");
  auto* SFL = new QGridLayout(TabSheet2);
  // Builds the edits of one end of the vehicle: a body, three point coordinates and three force
  // files. Tag0 is 0 for the front and 3 for the rear, so for a tag T the test T < 3 gives the end
  // and T % 3 the axis; edX1Exit and feFX1Change decode it that way.
  auto ForceGroup = [&](const char* Caption, const char* Body, QComboBox** BodyEdit,
                        std::vector<std::pair<const char*, QLineEdit**>> Points, int32_t Tag0,
                        std::vector<std::pair<const char*, QLineEdit**>> Files) {
    auto* G = new QGroupBox(Caption, TabSheet2);
    auto* F = new QFormLayout(G);
    *BodyEdit = Named(new QComboBox(G), Body);
    F->addRow("Тело", *BodyEdit);
    const char* PC[] = {"X", "Y", "Z"};
    int32_t T = Tag0;
    for (size_t I = 0; I < 3; ++I) {
      auto* E = Named(new QLineEdit(G), Points[I].first);
      E->setProperty("tag", T);
      connect(E, &QLineEdit::editingFinished, this, [this, E] { edX1Exit(E); });
      *Points[I].second = E;
      F->addRow(PC[I], E);
      // T is advanced only here, after the coordinate edit has received it, so the coordinate and
      // the force file of one axis share the same tag.
      auto* FE = FileEdit(G, Files[I].first, T++, 2);
      connect(FE, &QLineEdit::textChanged, this, [this, FE] { feFX1Change(FE); });
      *Files[I].second = FE;
      F->addRow(QString("F") + QString(PC[I]).toLower() + " (*.frc)", FE);
    }
    return G;
  };
  SFL->addWidget(ForceGroup("Впереди", "ceBody1", &ceBody1,
                            {{"edX1", &edX1}, {"edY1", &edY1}, {"edZ1", &edZ1}}, 0,
                            {{"feFX1", &feFX1},
                             {"FilenameEdit1", &FilenameEdit1},
                             {"FilenameEdit2", &FilenameEdit2}}),
                 0, 0);
  SFL->addWidget(ForceGroup("Сзади", "ceBody2", &ceBody2,
                            {{"Edit1", &Edit1}, {"Edit2", &Edit2}, {"Edit3", &Edit3}}, 3,
                            {{"FilenameEdit3", &FilenameEdit3},
                             {"FilenameEdit4", &FilenameEdit4},
                             {"FilenameEdit5", &FilenameEdit5}}),
                 0, 1);
  chkLongFrcON = Named(new QCheckBox("Включить", TabSheet2), "chkLongFrcON");
  SFL->addWidget(chkLongFrcON, 1, 0);
  SFL->setRowStretch(2, 1);

  // Wiring.
  connect(cbSaveRWPar, &QToolButton::clicked, this, [this] { cbSaveRWParClick(); });
  connect(sbOpenRWPar, &QToolButton::clicked, this, [this] { sbOpenRWParClick(); });
  connect(btnShowProfiles, &QToolButton::clicked, this, [this] { btnShowProfilesClick(); });
  connect(btnShowRail, &QToolButton::clicked, this, [this] { btnShowRailClick(); });
  connect(pcRWData, &QTabWidget::currentChanged, this, [this] { pcRWDataChange(); });
  for (QLineEdit* E : {fnTrackLeftZ, fnTrackRightZ, fnTrackLeftY, fnTrackRightY})
    connect(E, &QLineEdit::textChanged, this, [this, E] { fnTrackChange(E); });
  for (QLineEdit* E : {fnRailLeft, fnRailRight})
    connect(E, &QLineEdit::textChanged, this, [this, E] { fnProfileChange(E); });
  rgUseIrr->OnClick = [this] { rgUseIrrClick(); };
  rgCurveType->OnClick = [this] { rgCurveTypeClick(); };
  rgForceModel->OnClick = [this] { rgForceModelClick(); };
  rgDummyType->OnClick = [this] { rgDummyTypeClick(); };
  connect(seSmoothLength, &QDoubleSpinBox::editingFinished, this, [this] { seSmoothLengthExit(); });
  connect(chkSC0Curve, &QCheckBox::clicked, this, [this] { chkSC0CurveClick(); });
  connect(chkRailVisible, &QCheckBox::clicked, this, [this] { chkRailVisibleClick(); });
  connect(seMuellerPower, &QSpinBox::valueChanged, this, [this] { seMuellerPowerChange(); });
  connect(chkLongFrcON, &QCheckBox::clicked, this, [this] { chkLongFrcONClick(); });
  connect(ceBody1, &QComboBox::activated, this,
          [this](int I) { BodyPicked(ceBody1, S(ceBody1->itemData(I).toString())); });
  connect(ceBody2, &QComboBox::activated, this,
          [this](int I) { BodyPicked(ceBody2, S(ceBody2->itemData(I).toString())); });
  connect(btnPlus, &QToolButton::clicked, this, [this] { miAddWPrfClick(0); });
  connect(btnMinus, &QToolButton::clicked, this, [this] { miAddWPrfClick(1); });
  connect(miAdd, &QAction::triggered, this, [this] { miAddWPrfClick(0); });
  connect(miDel, &QAction::triggered, this, [this] { miAddWPrfClick(1); });
  for (QTableWidget* G : {sgWPrfFiles, sgRPrfFiles})
    connect(G, &QWidget::customContextMenuRequested, this, [this, G](const QPoint& P) {
      puWheelProfileFiles->popup(G->viewport()->mapToGlobal(P));
    });
  // The signal delivers row then column, whereas CycleWheelProfile takes column then row, hence
  // the swap.
  connect(sgWheelProfiles, &QTableWidget::cellDoubleClicked, this,
          [this](int R, int C) { CycleWheelProfile(C, R); });
  connect(sgWheelProfiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    // The menu is rebuilt on each request because the list of wheel profiles may have changed
    // since the last one.
    puWheelProfilePopup();
    puWheelProfile->popup(sgWheelProfiles->viewport()->mapToGlobal(P));
  });
  connect(chkRPrfEvolution, &QCheckBox::clicked, this, [this] { chkRPrfEvolutionClick(); });
  connect(pcWPrf, &QTabWidget::currentChanged, this, [this] { pcWPrfChange(); });
  // Tag 1 means the left rail and 2 the right rail in all the evolution methods. The lambdas
  // capture it by value, so each list keeps its own number after the increment.
  int32_t Tag = 1;
  for (QTreeWidget* L : {lvLeftRPrf, lvRightRPrf}) {
    QMenu* M = Tag == 1 ? puLeftRailProfiles : puRightRailProfiles;
    connect(L, &QWidget::customContextMenuRequested, this, [this, L, M, Tag](const QPoint& P) {
      puLeftRailProfilesPopup(Tag);
      M->popup(L->viewport()->mapToGlobal(P));
    });
    // itemChanged is emitted for changes made by code as well as by the user; without the FFilling
    // test, filling the list would write its formatted text back into the positions.
    connect(L, &QTreeWidget::itemChanged, this, [this, L, Tag](QTreeWidgetItem* It, int Col) {
      if (!FFilling && Col == 0) lvLeftRPrfEdited(Tag, L->indexOfTopLevelItem(It), S(It->text(0)));
    });
    ++Tag;
  }
  // The item is tested for null because a cell of a QTableWidget may have none. Column 0 holds the
  // wheel numbers and is ignored.
  connect(sgDefectRadii, &QTableWidget::cellChanged, this, [this](int R, int C) {
    if (!FFilling && C == 1 && sgDefectRadii->item(R, 1))
      sgDefectRadiiSetEditText(R, S(sgDefectRadii->item(R, 1)->text()));
  });
  // Checks the cell that was just left, in previous row PR. If its text is no number, the
  // selection goes back to it; the blocker keeps that move from raising the same signal again. PR
  // > 0 leaves out the caption row and the -1 that Qt passes when there was no current cell.
  connect(sgDefectRadii, &QTableWidget::currentCellChanged, this, [this](int, int, int PR, int) {
    if (!FFilling && PR > 0 && !sgDefectRadiiSelectCell(PR)) {
      QSignalBlocker B(sgDefectRadii);
      sgDefectRadii->setCurrentCell(PR, 1);
    }
  });
  connect(chkUseAlphaW, &QCheckBox::clicked, this, [this] { chkUseAlphaWClick(); });
  connect(chkPrifileThinOut, &QCheckBox::clicked, this, [this] { chkPrifileThinOutClick(); });
  FormCreate();
}

// The last chance to keep ticks made since the last page change. The list box still exists here,
// because QWidget deletes its children only after this body has run.
TRWParForm::~TRWParForm() { ApplyDummyWagons(); }

// The track and rail profile files, whose tool tips repeat the full path. The force files are not
// among them.
std::vector<QLineEdit*> TRWParForm::FileEdits() const {
  return {fnTrackLeftZ, fnTrackRightZ, fnTrackLeftY, fnTrackRightY, fnRailLeft, fnRailRight};
}

void TRWParForm::RefreshFileHints() {
  for (QLineEdit* E : FileEdits()) E->setToolTip(E->text());
}

// Runs once, at the end of the constructor. It writes the caption row of the wheel grid, which
// FillProfilePage leaves alone when it refills the rows below.
void TRWParForm::FormCreate() {
  pcRWData->setCurrentIndex(0);
  pcContact->setCurrentIndex(0);
  sgWheelProfiles->setItem(0, 0, new QTableWidgetItem(Q(LoadString(846))));
  sgWheelProfiles->setItem(0, 1, new QTableWidgetItem(Q(LoadString(10092))));
  sgWheelProfiles->setItem(0, 2, new QTableWidgetItem(Q(LoadString(10093))));
  if (HaveVehicle()) rgForceModel->SetItemIndex(CreepModel);
  ReloadQuiet();
  for (QLineEdit* E : {fnRailLeft, fnRailRight})
    E->setProperty("filter", Q(LoadString(TextRailProfileFiles) + "(*.rpf)|*.rpf"));
  for (QLineEdit* E : {fnTrackLeftZ, fnTrackRightZ, fnTrackLeftY, fnTrackRightY})
    E->setProperty("filter", Q(LoadString(TextIrregularityFiles) + "(*.way)|*.way"));
  if (HaveVehicle()) rgDummyType->SetItemIndex(RailVehicle->DummyType);
  FBodyNames = ModelBodyNames();
  if (!FBodyNames.empty()) {
    for (QComboBox* C : {ceBody1, ceBody2}) {
      // The empty first entry lets the combo box show that no body has been chosen. The other
      // entries show one name and carry the other as item data, and it is the data that BodyPicked
      // receives.
      C->addItem("");
      for (const TModelBodyName& N : FBodyNames) C->addItem(Q(N.Shown), Q(N.Name));
    }
  }
}

// Fills the form without loading the rail profiles again: their file edits change text here, and
// fnProfileChange sees Quiet and only renews the tool tips. The irregularity edits do not look at
// Quiet, so fnTrackChange still runs for them.
void TRWParForm::ReloadQuiet() {
  Quiet = true;
  FillForm();
  Quiet = false;
}

// Rebuilds the list from the bodies of the model and ticks those whose name is in DummyWagons.
// Ticks not yet passed through ApplyDummyWagons are lost by this. The caller must have checked
// HaveVehicle.
void TRWParForm::FillDummyWagons() {
  CheckListBox1->clear();
  for (const TModelBodyName& N : ModelBodyNames()) {
    auto* It = new QListWidgetItem(Q(N.Shown), CheckListBox1);
    It->setData(Qt::UserRole, Q(N.Name));
    bool Checked = false;
    // The comparison uses the internal name, which is also stored under UserRole, and not the
    // shown text; ApplyDummyWagons later looks the body up by that same name.
    for (const TDummyWagon& W : RailVehicle->DummyWagons) Checked = Checked || W.Name == N.Name;
    It->setFlags(It->flags() | Qt::ItemIsUserCheckable);
    It->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Copies the whole model into the widgets. The file edits are set before FFilling is raised, and
// their textChanged handlers run at once. Called without Quiet, this makes fnProfileChange load
// each rail profile whose shown name has changed.
void TRWParForm::FillForm() {
  if (!HaveVehicle()) return;
  TRWTrack& T = *RailTrack;
  TRailVehicle& V = *RailVehicle;
  FillDummyWagons();
  rgUseIrr->SetItemIndex(EvenTrack ? 0 : 1);
  // Two flags become one index: 0 for a straight track, 1 for a curve, 2 for an S-curve.
  // rgCurveTypeClick performs the reverse step.
  rgCurveType->SetItemIndex(CurvedTrack ? 1 + (T.SCurve ? 1 : 0) : 0);
  auto ShowFile = [](QLineEdit* E, const std::string& F) {
    E->setText(Q(F.empty() ? LoadString(TextNone) : F));
  };
  ShowFile(fnTrackLeftZ, T.IrrLeftZ.FileName);
  ShowFile(fnTrackRightZ, T.IrrRightZ.FileName);
  ShowFile(fnTrackLeftY, T.IrrLeftY.FileName);
  ShowFile(fnTrackRightY, T.IrrRightY.FileName);
  ShowFile(fnRailLeft, T.RailProfileLeft.FileName);
  ShowFile(fnRailRight, T.RailProfileRight.FileName);
  FFilling = true;
  auto Set = [](QLineEdit* E, const std::string& Text) { E->setText(Q(Text)); };
  Set(edRailAngle, RwGeneral(T.RailInclination, 8));
  // The edit shows the narrowing of the gauge, the model stores its change with the opposite sign:
  // a GaugeDelta of -0.004 appears as 0.004. Case 2 of edTrackChange negates it again, so both
  // places must change together.
  Set(edDYTrack, RwGeneral(-T.GaugeDelta, 8));
  Set(edPathFactorY, RwGeneral(T.ScaleY, 10));
  Set(edPathFactorZ, RwGeneral(T.ScaleZ, 10));
  const std::pair<QLineEdit*, double> Curve[] = {
      {edL0, T.L0},   {edP11, T.P11}, {edS1, T.S1},   {edR1, T.R1},   {edH1, T.H1},
      {edP12, T.P12}, {edDY1, T.DY1}, {edL, T.L},     {edP21, T.P21}, {edS2, T.S2},
      {edR2, T.R2},   {edH2, T.H2},   {edP22, T.P22}, {edDY2, T.DY2}};
  for (const auto& [E, X] : Curve) Set(E, RwGeneral(X, 8));
  Set(edCZ, RwGrouped(T.StiffnessZ, 0));
  Set(edDZ, RwGrouped(T.DampingZ, 0));
  Set(edCY, RwGrouped(T.StiffnessY, 0));
  Set(edDy, RwGrouped(T.DampingY, 0));
  const std::pair<QLineEdit*, const TCustomContinuum*> Fr[] = {
      {ceFFrictionLeft, &T.FrictionLeftCurve},
      {ceFFrictionLeftSide, &T.FrictionLeftSideCurve},
      {ceFFrictionRight, &T.FrictionRightCurve},
      {ceFFrictionRightSide, &T.FrictionRightSideCurve}};
  const double FrC[] = {T.FrictionLeft, T.FrictionLeftSide, T.FrictionRight, T.FrictionRightSide};
  // A curve with points takes precedence over the constant, and its word is shown instead of a
  // number. ceFFrExit recognises this same word and then leaves the curve alone.
  for (size_t I = 0; I < 4; ++I)
    Set(Fr[I].first,
        Fr[I].second->Count() > 0 ? LoadString(TextFrictionCurve) : RwGeneral(FrC[I], 8));
  // The model keeps the angles in radians and the form shows degrees, so pi / 6 appears as 30.
  // Cases 110 and 111 of edTrackChange convert back.
  Set(edStartSideFriction, RwGeneral(T.SideFrictionAngle1 * 180 / M_PI, 6));
  Set(edEndSideFriction, RwGeneral(T.SideFrictionAngle2 * 180 / M_PI, 6));
  seSmoothLength->setValue(2 * SmoothLength);
  Set(edE, RwGrouped(ContactParams.E, 0));
  Set(edMu, RwGrouped(ContactParams.Mu, 2));
  Set(edNStrip, std::to_string(ContactParams.NStrip));
  Set(edNElement, std::to_string(ContactParams.NElement));
  // A model number above 2 has no button, so none is selected. UpdateCreepGroups reads the index
  // back from the group and therefore has to come after this line; for -1 it hides both parameter
  // groups.
  rgForceModel->SetItemIndex(CreepModel <= 2 ? CreepModel : -1);
  UpdateCreepGroups();
  RefreshFileHints();
  chkSC0Curve->setVisible(InertialSC0Allowed);
  if (InertialSC0Allowed) chkSC0Curve->setChecked(InertialSC0);
  UpdateCurveGroups();
  // The switch for drawing the rails is offered only if the rail picture can be found in the
  // installation.
  chkRailVisible->setVisible(ResolveInstallPath(InstallRoot, "bin/graph/Rail.vxi").has_value());
  chkRailVisible->setChecked(T.RailVisible);
  // FFilling is a plain flag and does not nest. FillProfilePage raises and clears it by itself, so
  // calling it earlier would have ended the protection of the fields above.
  FFilling = false;
  FillProfilePage();
  Set(edResistFactor, RwGeneral(V.DummyResistFactor, 6));
  {
    // setValue emits valueChanged, and the blocker keeps seMuellerPowerChange from running while
    // the form is only being filled.
    QSignalBlocker B(seMuellerPower);
    seMuellerPower->setValue(V.MuellerExponent);
  }
}

// Refills the wheel, profile and evolution tables and the extra parameters. It is also called
// alone after a profile has been added. It does not check the model itself, so callers need
// HaveVehicle first.
void TRWParForm::FillProfilePage() {
  TRWTrack& T = *RailTrack;
  TRailVehicle& V = *RailVehicle;
  FFilling = true;
  const int32_t N = V.WheelCount();
  sgDefectRadii->setRowCount(N + 1);
  sgDefectRadii->setItem(0, 0, new QTableWidgetItem(Q(LoadString(10128))));
  sgDefectRadii->setItem(0, 1, new QTableWidgetItem(Q(LoadString(10087))));
  for (int32_t I = 0; I < N; ++I) {
    auto* Num = new QTableWidgetItem(Q("  " + std::to_string(I + 1) + "."));
    Num->setFlags(Num->flags() & ~Qt::ItemIsEditable);
    sgDefectRadii->setItem(I + 1, 0, Num);
    sgDefectRadii->setItem(
        I + 1, 1, new QTableWidgetItem(Q(RwGeneral(V.Wheels.GetWheel(I)->RadiusDefect, 2))));
  }
  // The parameter is generic because wheel and rail profiles are kept in vectors of different
  // types; all that is needed is a FileName behind each pointer.
  auto FillList = [](QTableWidget* G, const auto& Profiles) {
    G->setRowCount(int(Profiles.size()) + 1);
    G->setItem(0, 0, new QTableWidgetItem(Q(LoadString(10091))));
    for (size_t I = 0; I < Profiles.size(); ++I)
      G->setItem(int(I) + 1, 0, new QTableWidgetItem(Q(Profiles[I]->FileName)));
  };
  FillList(sgWPrfFiles, V.WheelProfiles);
  FillList(sgRPrfFiles, V.RailProfiles);
  sgWheelProfiles->setRowCount(N + 1);
  // An index that is negative or beyond the list shows the "none" text instead of reading outside
  // the vector.
  auto ProfileName = [&](int32_t Index) {
    return Index >= 0 && Index < int32_t(V.WheelProfiles.size())
               ? V.WheelProfiles[size_t(Index)]->Name
               : LoadString(TextNone110);
  };
  for (int32_t I = 0; I < N; ++I) {
    const TIntRailWheel* W = V.Wheels.GetWheel(I);
    sgWheelProfiles->setItem(I + 1, 0, new QTableWidgetItem(Q(std::to_string(I + 1))));
    sgWheelProfiles->setItem(I + 1, 1, new QTableWidgetItem(Q(ProfileName(W->LeftProfileIndex))));
    sgWheelProfiles->setItem(I + 1, 2, new QTableWidgetItem(Q(ProfileName(W->RightProfileIndex))));
  }
  // A column narrower than its longest text grows to show it whole.
  for (QTableWidget* G : {sgDefectRadii, sgWPrfFiles, sgRPrfFiles, sgWheelProfiles})
    for (int C = 0; C < G->columnCount(); ++C)
      G->setColumnWidth(
          C, std::max(G->columnWidth(C), static_cast<QAbstractItemView*>(G)->sizeHintForColumn(C)));
  chkRPrfEvolution->setChecked(V.RailEvolution);
  // Cleared before the evolution lists are filled, because FillEvolutionList sets and clears the
  // same flag.
  FFilling = false;
  FillEvolutionList(1);
  FillEvolutionList(2);
  chkUseAlphaW->setChecked(V.UseAlphaW);
  chkPrifileThinOut->setChecked(V.ThinOut);
  edProfileStep->setText(Q(RwGeneral(V.ProfileStep, 6)));
  edDeltaY->setText(Q(RwGeneral(DeltaY, 8)));
  (void)T;
}

// Shows the two parallel vectors of one rail, profile indices and positions, row by row. The row
// number is the vector index, and insertion, deletion and editing all depend on that. A missing
// position is shown as 0 and an invalid index as an empty name.
void TRWParForm::FillEvolutionList(int32_t Tag) {
  if (!HaveVehicle()) return;
  QTreeWidget* L = Tag == 1 ? lvLeftRPrf : lvRightRPrf;
  const auto& Idx = Tag == 1 ? RailTrack->RailProfileIndexLeft : RailTrack->RailProfileIndexRight;
  const auto& Pos =
      Tag == 1 ? RailTrack->RailProfilePositionLeft : RailTrack->RailProfilePositionRight;
  FFilling = true;
  L->clear();
  for (size_t I = 0; I < Idx.size(); ++I) {
    const int32_t P = Idx[I];
    const std::string Name = P >= 0 && P < int32_t(RailVehicle->RailProfiles.size())
                                 ? RailVehicle->RailProfiles[size_t(P)]->Name
                                 : std::string();
    auto* It =
        new QTreeWidgetItem(L, QStringList{Q(RwGeneral(I < Pos.size() ? Pos[I] : 0, 6)), Q(Name)});
    It->setFlags(It->flags() | Qt::ItemIsEditable);
  }
  FFilling = false;
}

// Replaces the vehicle's list by the ticked bodies. An empty list box ends the method early, so
// that a form that was never filled does not wipe the wagons of the vehicle. A null FPanel does
// the same before the list box is touched.
void TRWParForm::ApplyDummyWagons() {
  if (!HaveVehicle() || FPanel.isNull() || CheckListBox1->count() == 0) return;
  RailVehicle->DummyWagons.clear();
  for (int I = 0; I < CheckListBox1->count(); ++I) {
    const QListWidgetItem* It = CheckListBox1->item(I);
    if (It->checkState() != Qt::Checked) continue;
    TDummyWagon W;
    W.Name = S(It->data(Qt::UserRole).toString());
    // The lookup fills in the subsystem and body numbers. A ticked body that cannot be found is
    // left out of the list.
    if (FindSimBodyByName(W.Name, W.Subsystem, W.Body)) RailVehicle->DummyWagons.push_back(W);
  }
}

void TRWParForm::pcRWDataChange() { ApplyDummyWagons(); }

// Applies the ticks first, since they would otherwise be missing from the written file. The result
// is the writer's error code; 0 means success and also a cancelled dialog.
int32_t TRWParForm::cbSaveRWParClick() {
  ApplyDummyWagons();
  std::string Dir = GetModelDir();
  std::string Name = CurrentModelName.empty() ? std::string() : CurrentModelName + ".rwc";
  if (!SaveFileDialog(Dir, Name, "*.rwc", 0)) return 0;
  const int32_t R = WriteRailwayConfig((fs::path(Dir) / Name).string());
  // A failed write (47) the writer has reported with its file already.
  if (R != 0 && R != 47) ReportError(R, (fs::path(Dir) / Name).string(), ErrorKind::Error);
  return R;
}

void TRWParForm::sbOpenRWParClick() {
  ContactTablesOutdated = true;
  std::string Dir = GetModelDir();
  std::string Name;
  if (!OpenFileDialog(Dir, Name, "*.rwc", "", true, 0)) return;
  ReadRailwayConfig((fs::path(Dir) / Name).string());
  // The fresh values came from the file straight into the model, so the form has to be filled
  // again before the wheel-rail window is rebuilt from the new profiles.
  FillForm();
  RebuildWheelRailWindow();
}

void TRWParForm::btnShowProfilesClick() { ShowProfiles(); }

void TRWParForm::btnShowRailClick() { ShowIrregularities(); }

// Runs for a chosen file and for each text set by FillForm. The tag, 0 to 3, selects left Z, right
// Z, left Y or right Y. If loading fails the edit falls back to "none"; the blocker stops that
// change from calling this method again.
void TRWParForm::fnTrackChange(QLineEdit* Edit) {
  if (!HaveVehicle()) return;
  if (!RailTrack->LoadIrregularity(EditFile(Edit), Edit->property("tag").toInt())) {
    QSignalBlocker B(Edit);
    Edit->setText(Q(LoadString(TextNone)));
  }
  RefreshIrregularityGraph();
  RefreshFileHints();
}

// Returns false, with the model unchanged, if there is no vehicle or the text is no number. The
// grouped numbers written by RwGrouped are read back here, which is why StrToFloatNoSep is used
// and not TextToNumber.
bool TRWParForm::edTrackChange(QLineEdit* Edit) {
  if (!HaveVehicle()) return false;
  int32_t Err = 0;
  const double V = StrToFloatNoSep(S(Edit->text()), Err);
  if (Err != 0) {
    ReportBadNumber(Edit);
    return false;
  }
  TRWTrack& T = *RailTrack;
  // Always stores the new value but marks the tables only for a change of more than 1e-4. Going
  // from 0.05 to 0.05005 keeps them, going to 0.051 does not. This also means that merely leaving
  // the edit, with its rounded text, causes no recalculation.
  auto Outdating = [](double& Field, double New) {
    if (std::fabs(New - Field) > 1e-4) ContactTablesOutdated = true;
    Field = New;
  };
  switch (Edit->property("tag").toInt()) {
    case 1:
      Outdating(T.RailInclination, V);
      break;
    case 2:
      Outdating(T.GaugeDelta, -V);
      break;
    case 3:
      // Stiffness, damping and most other values here are stored without sign, so a typed -5
      // becomes 5.
      T.StiffnessZ = std::fabs(V);
      break;
    case 4:
      T.DampingZ = std::fabs(V);
      break;
    case 5:
      T.StiffnessY = std::fabs(V);
      break;
    case 20:
      T.DampingY = std::fabs(V);
      break;
    case 11:
      ContactParams.E = std::fabs(V);
      break;
    case 12:
      ContactParams.Mu = std::fabs(V);
      break;
    case 13:
      // Rounded to a whole number, made positive and kept at 5 or more: "3" gives 5 and "-12.4"
      // gives 12. The element count below follows the same rule.
      ContactParams.NStrip = std::max<int32_t>(std::abs(int32_t(std::lround(V))), 5);
      break;
    case 14:
      ContactParams.NElement = std::max<int32_t>(std::abs(int32_t(std::lround(V))), 5);
      break;
    case 50:
      T.ScaleY = std::fabs(V);
      RefreshIrregularityGraph();
      break;
    case 51:
      T.ScaleZ = std::fabs(V);
      RefreshIrregularityGraph();
      break;
    case 100: {
      const double D = std::fabs(V);
      if (std::fabs(D - DeltaY) > 1e-4) ContactTablesOutdated = true;
      // Kept at 0.001 or above, so typing 0 gives 0.001.
      DeltaY = std::max(D, 0.001);
      break;
    }
    case 101:
      RailVehicle->DummyResistFactor = V;
      break;
    case 102:
      // The step has a lower limit of 0.1, which also replaces a typed 0.
      RailVehicle->ProfileStep = std::max(std::fabs(V), 0.1);
      break;
    case 110:
      T.SideFrictionAngle1 = std::fabs(V * M_PI / 180);
      break;
    case 111:
      T.SideFrictionAngle2 = std::fabs(V * M_PI / 180);
      break;
    default:
      break;
  }
  return true;
}

// Stores one parameter of the curve and redraws the rails if they are shown. For a radius it also
// offers the matching gauge widening. Returns false if nothing was stored.
bool TRWParForm::edCurveChange(QLineEdit* Edit) {
  if (!HaveVehicle()) return false;
  double V = 0;
  if (!TextToNumber(S(Edit->text()), V)) {
    ReportBadNumber(Edit);
    return false;
  }
  TRWTrack& T = *RailTrack;
  const int32_t Tag = Edit->property("tag").toInt();
  // Indexed directly by the tag; slot 0 is a null filler because the tags begin at 1. The range
  // test below has to stay ahead of any access, and a new field needs a new upper limit there.
  double* Fields[] = {nullptr, &T.L0, &T.P11, &T.S1, &T.R1,  &T.H1,  &T.P12, &T.L,
                      &T.P21,  &T.S2, &T.R2,  &T.H2, &T.P22, &T.DY1, &T.DY2};
  if (Tag < 1 || Tag > 14) return false;
  // Tags 4 and 10 are the two radii. The question about the widening is asked only for a radius
  // that really changed, so passing through the edit again does not repeat it.
  if ((Tag == 4 || Tag == 10) && V != *Fields[Tag]) {
    *Fields[Tag] = V;
    const double W = TRWTrack::GaugeWidening(V);
    double& DY = Tag == 4 ? T.DY1 : T.DY2;
    // No question if the proposed widening agrees with the present one within 1e-4. On Yes the
    // model field is written directly, because setText does not emit editingFinished and so would
    // not store the new text.
    if (std::fabs(W - DY) > 1e-4 &&
        Ask(FormatText(LoadString(TextUseWidening), {RwGeneral(W, 6), RwGeneral(DY, 6)}),
            TMsgDlgButtons{mbYes, mbNo})) {
      DY = W;
      (Tag == 4 ? edDY1 : edDY2)->setText(Q(RwGeneral(W, 8)));
    }
  } else {
    *Fields[Tag] = V;
  }
  if (T.RailVisible) RebuildTrackGraphics();
  return true;
}

void TRWParForm::rgUseIrrClick() {
  if (HaveVehicle()) EvenTrack = rgUseIrr->ItemIndex() == 0;
}

void TRWParForm::UpdateCurveGroups() {
  gbFirst->setVisible(CurvedTrack);
  PanelSmooth->setVisible(CurvedTrack);
  gbSecond->setVisible(HaveVehicle() && RailTrack->SCurve);
}

// Index 0 shows the exponent, 1 and 2 show the FastSim parameters, and -1 hides both. It reads the
// radio group and not CreepModel, so the group must be up to date first.
void TRWParForm::UpdateCreepGroups() {
  const int32_t I = rgForceModel->ItemIndex();
  gbFastSim->setVisible(I == 1 || I == 2);
  PanelMueller->setVisible(I == 0);
}

// Takes the half base and radius from the first wheel, or 0.75 and 0 if the vehicle has no wheels.
// Callers have checked HaveVehicle; the animation windows are redrawn afterwards so that they pick
// up the new rails.
void TRWParForm::RebuildTrackGraphics() {
  const TIntRailWheel* W0 = RailVehicle->Wheels.GetWheel(0);
  BuildTrackGraphics(*RailTrack, CurvedTrack, -20, 500, 4, W0 ? W0->HalfBase : 0.75,
                     W0 ? W0->WheelRadius : 0, (fs::path(InstallRoot) / "bin" / "graph").string());
  RedrawAnimations();
}

void TRWParForm::rgCurveTypeClick() {
  if (!HaveVehicle()) return;
  const int32_t I = rgCurveType->ItemIndex();
  // Choosing the straight track clears both flags, which also hides the group of the second
  // section.
  CurvedTrack = I == 1 || I == 2;
  RailTrack->SCurve = I == 2;
  UpdateCurveGroups();
  if (RailTrack->RailVisible) RebuildTrackGraphics();
}

void TRWParForm::seSmoothLengthExit() {
  // Half of the shown length is stored: 8 in the spin box becomes 4, which FillForm shows as 8
  // again.
  if (HaveVehicle()) SmoothLength = std::max(seSmoothLength->value() / 2, 0.0);
}

void TRWParForm::chkSC0CurveClick() {
  if (HaveVehicle()) InertialSC0 = chkSC0Curve->isChecked();
}

void TRWParForm::chkRailVisibleClick() {
  if (!HaveVehicle()) return;
  RailTrack->RailVisible = chkRailVisible->isChecked();
  if (RailTrack->RailVisible) RebuildTrackGraphics();
}

void TRWParForm::rgForceModelClick() {
  if (!HaveVehicle()) return;
  CreepModel = rgForceModel->ItemIndex();
  UpdateCreepGroups();
}

void TRWParForm::seMuellerPowerChange() {
  if (!HaveVehicle()) return;
  const int32_t N = seMuellerPower->value();
  // The power is set and the tables marked only for a real change, so an equal value does not cost
  // a recalculation.
  if (N != RailVehicle->MuellerExponent) {
    RailVehicle->SetMuellerPower(N);
    ContactTablesOutdated = true;
  }
}

namespace {
// Tags 0 to 3 stand for left tread, left side, right tread and right side; any other value also
// ends at the right side. FrictionConstant uses the same order, and the two must stay in step,
// because a curve and its constant are looked up with one tag.
TCustomContinuum& FrictionCurve(TRWTrack& T, int32_t Tag) {
  return Tag == 0   ? T.FrictionLeftCurve
         : Tag == 1 ? T.FrictionLeftSideCurve
         : Tag == 2 ? T.FrictionRightCurve
                    : T.FrictionRightSideCurve;
}
double& FrictionConstant(TRWTrack& T, int32_t Tag) {
  return Tag == 0   ? T.FrictionLeft
         : Tag == 1 ? T.FrictionLeftSide
         : Tag == 2 ? T.FrictionRight
                    : T.FrictionRightSide;
}
}  // namespace

// Edits a copy, so a cancelled editor leaves the friction curve as it was. Contents pass between
// the two types as text: WriteToStream produces the body, and the braces added around it form the
// block that LoadFromString reads.
void TRWParForm::ceFFrictionLeftButtonClick(QLineEdit* Edit) {
  if (!HaveVehicle()) return;
  TCustomContinuum& C = FrictionCurve(*RailTrack, Edit->property("tag").toInt());
  // The editor works on an editable copy that replaces the curve when saved.
  TContinuum Copy;
  std::ostringstream O;
  O << "{\n";
  C.WriteToStream(O, 0);
  O << "}";
  if (C.Count() > 0) Copy.LoadFromString(O.str());
  if (Copy.EditInWindow({}, PrepareFrictionCurveWindow, this)) {
    std::ostringstream N;
    N << "{\n";
    Copy.WriteToStream(N, 0);
    N << "}";
    // Cleared first, so the saved copy replaces the old points. If the user removed all points
    // nothing is loaded, and FillForm then shows the constant again.
    C.Clear();
    if (Copy.Count() > 0) C.LoadFromString(N.str());
    FillForm();
  }
}

// Handles text typed over a friction coefficient. The word for a curve means nothing was changed;
// any other text replaces the curve by a constant, after a question if the curve has points.
void TRWParForm::ceFFrExit(QLineEdit* Edit) {
  if (!HaveVehicle() || FFilling) return;
  if (SameText(Lower(S(Edit->text())), Lower(LoadString(TextFrictionCurve)))) return;
  const int32_t Tag = Edit->property("tag").toInt();
  TCustomContinuum& C = FrictionCurve(*RailTrack, Tag);
  if (C.Count() > 0 && !Ask(LoadString(TextReplaceCurve), TMsgDlgButtons{mbYes, mbNo})) {
    // On refusal the word is put back, since the curve is still in force and the typed text would
    // misstate it.
    Edit->setText(Q(LoadString(TextFrictionCurve)));
    return;
  }
  C.Clear();
  double V = 0;
  // There is no error message here, a usable coefficient is put in instead: "abc" gives 0.25,
  // while 0 or -0.3 gives 0.1. FillForm then shows the value that was stored.
  if (!TextToNumber(S(Edit->text()), V))
    V = 0.25;
  else if (V <= 0)
    V = 0.1;
  FrictionConstant(*RailTrack, Tag) = V;
  FillForm();
}

void TRWParForm::rgDummyTypeClick() {
  if (HaveVehicle()) RailVehicle->DummyType = rgDummyType->ItemIndex();
}

// FullName is the item data of the combo box. If no body answers to it, the force keeps the body
// it had.
void TRWParForm::BodyPicked(QComboBox* Edit, const std::string& FullName) {
  if (!HaveVehicle()) return;
  int32_t Sub = 0, Body = 0;
  if (!FindSimBodyByName(FullName, Sub, Body)) return;
  Edit->setToolTip(Q(LoadString(428) + ": " + FullName));
  TFileForce& F = Edit == ceBody1 ? RailVehicle->FrontForce : RailVehicle->RearForce;
  F.BodyNumber = Body;
  F.Subsystem = Sub;
}

bool TRWParForm::edX1Exit(QLineEdit* Edit) {
  if (!HaveVehicle()) return false;
  double V = 0;
  const std::string T = S(Edit->text());
  // An empty edit is accepted and stores 0; only text that is present but no number is refused.
  if (!T.empty() && !TextToNumber(T, V)) {
    ReportBadNumber(Edit);
    return false;
  }
  // Tag 4, for example, is not below 3 and so means the rear force, and 4 % 3 = 1 selects Y.
  const int32_t Tag = Edit->property("tag").toInt();
  (Tag < 3 ? RailVehicle->FrontForce : RailVehicle->RearForce).Point[size_t(Tag % 3)] = V;
  return true;
}

void TRWParForm::feFX1Change(QLineEdit* Edit) {
  if (!HaveVehicle()) return;
  // Decoded like the coordinates, except that LoadFile counts the axis from 1: tag 5 is the rear
  // force with axis 3, which is Z.
  const int32_t Tag = Edit->property("tag").toInt();
  (Tag < 3 ? RailVehicle->FrontForce : RailVehicle->RearForce)
      .LoadFile(Tag % 3 + 1, Unquoted(S(Edit->text())));
}

void TRWParForm::chkLongFrcONClick() {
  if (HaveVehicle()) RailVehicle->LongForceOn = chkLongFrcON->isChecked();
}

// ---- The page of the profiles ----

void TRWParForm::fnProfileChange(QLineEdit* Edit) {
  // While the form is filled quietly the profile is already in the model, so loading is skipped
  // and only the tool tips follow the text.
  if (Quiet || !HaveVehicle()) {
    RefreshFileHints();
    return;
  }
  TRailProfile& P =
      Edit->property("tag").toInt() == 3 ? RailTrack->RailProfileLeft : RailTrack->RailProfileRight;
  const std::string F = EditFile(Edit);
  // An empty name and a file that cannot be loaded both end with "none" in the edit. The blocker
  // prevents the replacement text from starting another load.
  if (F.empty() || !P.LoadFromFile(F)) {
    QSignalBlocker B(Edit);
    Edit->setText(Q(LoadString(TextNone)));
  }
  ContactTablesOutdated = true;
  RefreshProfileGraph();
  RepaintWheelRailWindow();
  RefreshFileHints();
}

// Serves both lists: the visible tab decides between wheel and rail profiles, Tag 0 adds and any
// other tag deletes the current row.
void TRWParForm::miAddWPrfClick(int32_t Tag) {
  if (!HaveVehicle()) return;
  TRailVehicle& V = *RailVehicle;
  const bool Wheel = pcPRFFiles->currentWidget() == tsWPrfFiles;
  if (Tag == 0) {
    std::string Dir = ProfileFolder, Name;
    if (!OpenFileDialog(Dir, Name, Wheel ? "*.wpf" : "*.rpf", "", true, 0)) return;
    ProfileFolder = Dir;
    if (Wheel) {
      auto P = std::make_unique<TRWProfile>();
      // The profile is loaded before it joins the list, so a failed load changes nothing. New
      // profiles go to the end, which leaves the indices held by wheels and evolution entries
      // pointing at the same profiles.
      if (!P->LoadFromFile((fs::path(Dir) / Name).string())) return;
      V.WheelProfiles.push_back(std::move(P));
    } else {
      auto P = std::make_unique<TRailProfile>();
      if (!P->LoadFromFile((fs::path(Dir) / Name).string())) return;
      V.RailProfiles.push_back(std::move(P));
    }
    FillProfilePage();
    RefreshProfileGraph();
    return;
  }
  QTableWidget* G = Wheel ? sgWPrfFiles : sgRPrfFiles;
  const int Row = G->currentRow();
  // Row 0 is the caption and -1 means no selection; neither can be deleted.
  if (Row < 1 || G->item(Row, 0) == nullptr) return;
  if (!Ask(FormatText(LoadString(TextDeleteProfile), {S(G->item(Row, 0)->text())}),
           TMsgDlgButtons{mbYes, mbCancel}))
    return;
  if (Wheel) {
    V.DeleteWheelProfile(Row - 1);
  } else if (V.DeleteRailProfile(Row - 1)) {
    // A true result from DeleteRailProfile switches the evolution off. setChecked does not emit
    // clicked, so the handler is called by hand to carry the change into the vehicle.
    chkRPrfEvolution->setChecked(false);
    chkRPrfEvolutionClick();
  }
  ContactTablesOutdated = true;
  // Deleting may alter wheel assignments as well as the lists, so the whole form is filled again
  // and not just the profile page.
  FillForm();
  RebuildWheelRailWindow();
  RefreshProfileGraph();
}

// Gives the wheel of this row its next profile. Column 1 is the left and column 2 the right side;
// the number column does nothing.
void TRWParForm::CycleWheelProfile(int32_t Col, int32_t Row) {
  if (!HaveVehicle() || RailVehicle->WheelProfiles.empty()) return;
  TIntRailWheel* W = RailVehicle->Wheels.GetWheel(Row - 1);
  if (W == nullptr || (Col != 1 && Col != 2)) return;
  int32_t& I = Col == 1 ? W->LeftProfileIndex : W->RightProfileIndex;
  // Steps forward and wraps round: with three profiles the order is 0, 1, 2, 0. An index of -1, no
  // profile yet, becomes 0.
  I = I + 1 >= int32_t(RailVehicle->WheelProfiles.size()) ? 0 : I + 1;
  sgWheelProfiles->setItem(Row, Col,
                           new QTableWidgetItem(Q(RailVehicle->WheelProfiles[size_t(I)]->Name)));
  RebuildWheelRailWindow();
  ContactTablesOutdated = true;
  RefreshProfileGraph();
}

// Sets both sides of every wheel to one profile. The range check rejects an index that does not
// fit the present list.
void TRWParForm::AssignWheelProfileToAll(int32_t Index) {
  if (!HaveVehicle() || Index < 0 || Index >= int32_t(RailVehicle->WheelProfiles.size())) return;
  for (auto& W : RailVehicle->Wheels.Items()) W->LeftProfileIndex = W->RightProfileIndex = Index;
  RebuildWheelRailWindow();
  ContactTablesOutdated = true;
  FillForm();
  RefreshProfileGraph();
}

void TRWParForm::puWheelProfilePopup() {
  puWheelProfile->clear();
  QMenu* All = puWheelProfile->addMenu("Назначить всем");
  const bool Any = HaveVehicle() && !RailVehicle->WheelProfiles.empty();
  All->setEnabled(Any);
  if (!Any) return;
  for (size_t I = 0; I < RailVehicle->WheelProfiles.size(); ++I)
    connect(All->addAction(Q(RailVehicle->WheelProfiles[I]->Name)), &QAction::triggered, this,
            [this, I] { AssignWheelProfileToAll(int32_t(I)); });
}

void TRWParForm::chkRPrfEvolutionClick() {
  if (!HaveVehicle() || FFilling) return;
  // Acts only on a difference from the vehicle, since switching marks the contact tables and
  // rebuilds the wheel-rail window.
  if (chkRPrfEvolution->isChecked() != RailVehicle->RailEvolution) {
    RailVehicle->SetRailEvolution(chkRPrfEvolution->isChecked());
    ContactTablesOutdated = true;
    RebuildWheelRailWindow();
  }
}

// Evolution needs at least two rail profiles to change between. With fewer the lists give way to a
// warning, and Yes leads to the page where rail profiles are added.
void TRWParForm::pcWPrfChange() {
  if (pcWPrf->currentWidget() != tsRailProfiles || !HaveVehicle()) return;
  const bool Few = RailVehicle->RailProfiles.size() < 2;
  PanelRailPrf->setVisible(!Few);
  lbEvolutionWarning->setVisible(Few);
  if (Few) {
    lbEvolutionWarning->setText(Q(LoadString(TextFewRailProfiles)));
    if (Ask(LoadString(TextFewRailProfiles), TMsgDlgButtons{mbYes, mbNo})) {
      // This raises currentChanged and so enters this method again; the first test ends that call,
      // because the current page is now a different one.
      pcWPrf->setCurrentWidget(tsFileProfiles);
      pcPRFFiles->setCurrentWidget(tsRPrfFiles);
    }
  }
}

// Builds the menu anew for the list of this rail, so the profile indices caught by the lambdas
// match the present vector. Inserting, deleting and editing need a current row, appending does
// not.
void TRWParForm::puLeftRailProfilesPopup(int32_t Tag) {
  if (!HaveVehicle()) return;
  QMenu* M = Tag == 1 ? puLeftRailProfiles : puRightRailProfiles;
  QTreeWidget* L = Tag == 1 ? lvLeftRPrf : lvRightRPrf;
  M->clear();
  const bool Sel = L->currentItem() != nullptr;
  QMenu* Add = M->addMenu("Добавить");
  QAction* Del = M->addAction("Удалить");
  QMenu* Ins = M->addMenu("Вставить");
  QAction* Ed = M->addAction("Редактировать координату (Enter)");
  Del->setEnabled(Sel);
  Ins->setEnabled(Sel);
  Ed->setEnabled(Sel);
  for (size_t I = 0; I < RailVehicle->RailProfiles.size(); ++I) {
    const QString N = Q(RailVehicle->RailProfiles[I]->Name);
    connect(Add->addAction(N), &QAction::triggered, this,
            [this, Tag, I] { AppendEvolutionEntry(Tag, int32_t(I)); });
    if (Sel)
      connect(Ins->addAction(N), &QAction::triggered, this,
              [this, Tag, I] { InsertEvolutionEntry(Tag, int32_t(I)); });
  }
  connect(Del, &QAction::triggered, this, [this, Tag] { miDeleteLPrfClick(Tag); });
  connect(Ed, &QAction::triggered, this, [L] {
    if (L->currentItem()) L->editItem(L->currentItem(), 0);
  });
}

// Adds an entry 100 beyond the last position, or at 0 if the list is empty: after 0 and 250 comes
// 350.
void TRWParForm::AppendEvolutionEntry(int32_t Tag, int32_t Profile) {
  auto& Idx = Tag == 1 ? RailTrack->RailProfileIndexLeft : RailTrack->RailProfileIndexRight;
  auto& Pos = Tag == 1 ? RailTrack->RailProfilePositionLeft : RailTrack->RailProfilePositionRight;
  // Brings the positions to the length of the indices, padding with 0 or cutting off, so that the
  // two new elements get the same index.
  Pos.resize(Idx.size());
  Pos.push_back(Pos.empty() ? 0 : Pos.back() + 100);
  Idx.push_back(Profile);
  FillEvolutionList(Tag);
}

void TRWParForm::InsertEvolutionEntry(int32_t Tag, int32_t Profile) {
  QTreeWidget* L = Tag == 1 ? lvLeftRPrf : lvRightRPrf;
  const int Sel = L->indexOfTopLevelItem(L->currentItem());
  auto& Idx = Tag == 1 ? RailTrack->RailProfileIndexLeft : RailTrack->RailProfileIndexRight;
  auto& Pos = Tag == 1 ? RailTrack->RailProfilePositionLeft : RailTrack->RailProfilePositionRight;
  Pos.resize(Idx.size());
  // Also covers the case without a current row, where Sel is -1.
  if (Sel < 0 || Sel >= int(Idx.size())) return;
  // The new entry goes before the selected one, halfway between its neighbours: between 0 and 100
  // it gets 50. Before the first row there is no left neighbour and the position is 0.
  const double P = Sel == 0 ? 0 : (Pos[size_t(Sel) - 1] + Pos[size_t(Sel)]) / 2;
  Idx.insert(Idx.begin() + Sel, Profile);
  Pos.insert(Pos.begin() + Sel, P);
  FillEvolutionList(Tag);
}

void TRWParForm::miDeleteLPrfClick(int32_t Tag) {
  QTreeWidget* L = Tag == 1 ? lvLeftRPrf : lvRightRPrf;
  const int Sel = L->indexOfTopLevelItem(L->currentItem());
  auto& Idx = Tag == 1 ? RailTrack->RailProfileIndexLeft : RailTrack->RailProfileIndexRight;
  auto& Pos = Tag == 1 ? RailTrack->RailProfilePositionLeft : RailTrack->RailProfilePositionRight;
  if (Sel < 0 || Sel >= int(Idx.size())) return;
  if (!Ask(FormatText(LoadString(TextDeleteProfile), {S(L->currentItem()->text(1))}),
           TMsgDlgButtons{mbYes, mbNo}))
    return;
  Idx.erase(Idx.begin() + Sel);
  // Checked separately because the position vector may be shorter than the index vector.
  if (size_t(Sel) < Pos.size()) Pos.erase(Pos.begin() + Sel);
  FillEvolutionList(Tag);
}

// Takes over an edited position without its sign, so "-50" is stored as 50. Text that is no number
// is replaced by the stored position.
void TRWParForm::lvLeftRPrfEdited(int32_t Tag, int32_t Row, const std::string& Text) {
  auto& Pos = Tag == 1 ? RailTrack->RailProfilePositionLeft : RailTrack->RailProfilePositionRight;
  if (Row < 0 || size_t(Row) >= Pos.size()) return;
  double V = 0;
  if (TextToNumber(Text, V)) {
    Pos[size_t(Row)] = std::fabs(V);
    return;
  }
  QTreeWidget* L = Tag == 1 ? lvLeftRPrf : lvRightRPrf;
  // setText raises itemChanged, which would bring this method back in for its own correction.
  FFilling = true;
  L->topLevelItem(Row)->setText(0, Q(RwGeneral(Pos[size_t(Row)], 6)));
  FFilling = false;
}

// Empty text means no defect and stores 0. Text that is no number leaves the old value in place;
// it is reported when the cell is left, by sgDefectRadiiSelectCell.
void TRWParForm::sgDefectRadiiSetEditText(int32_t Row, const std::string& Text) {
  if (!HaveVehicle()) return;
  TIntRailWheel* W = RailVehicle->Wheels.GetWheel(Row - 1);
  double V = 0;
  if (W == nullptr) return;
  if (Text.empty())
    W->RadiusDefect = 0;
  else if (TextToNumber(Text, V))
    W->RadiusDefect = float(V);
}

// Tells whether the cell of this row may be left. The caption row, a cell without an item and an
// empty cell are accepted; V is only needed for the call.
bool TRWParForm::sgDefectRadiiSelectCell(int32_t Row) {
  const QTableWidgetItem* It = sgDefectRadii->item(Row, 1);
  double V = 0;
  if (Row < 1 || It == nullptr || It->text().isEmpty() || TextToNumber(S(It->text()), V))
    return true;
  ReportError(1, S(It->text()), ErrorKind::Error);
  return false;
}

void TRWParForm::TabSheet3Resize() {
  const int W = sgWheelProfiles->viewport()->width();
  // The wheel-number column is 30 pixels wide, or as wide as its header
  // text needs, which is longer in this language.
  const QTableWidgetItem* H = sgWheelProfiles->item(0, 0);
  const int First =
      std::max(30, H ? sgWheelProfiles->fontMetrics().horizontalAdvance(H->text()) + 12 : 0);
  // The two profile columns share what the number column leaves: with a width of 330 and a first
  // column of 30, each gets (330 - 30) / 2 - 1 = 149 pixels.
  sgWheelProfiles->setColumnWidth(0, First);
  sgWheelProfiles->setColumnWidth(1, (W - First) / 2 - 1);
  sgWheelProfiles->setColumnWidth(2, (W - First) / 2 - 1);
}

bool TRWParForm::eventFilter(QObject* Watched, QEvent* Event) {
  // fnTrackKeyDown: a file edit takes no key, its file is chosen with its
  // button (Tab still moves on).
  if (Event->type() == QEvent::KeyPress)
    if (auto* E = qobject_cast<QLineEdit*>(Watched); E && E->property("kind").isValid()) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      // Returning true swallows the key before the edit sees it. Shift+Tab arrives in Qt as its
      // own key, Backtab, and has to be let through separately.
      return Key != Qt::Key_Tab && Key != Qt::Key_Backtab;
    }
  // sgWheelProfilesKeyDown: Enter cycles the profile of the current cell as
  // a double click does.
  if (Watched == sgWheelProfiles && Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      // The key is consumed afterwards, so the grid does not also act on Enter.
      CycleWheelProfile(sgWheelProfiles->currentColumn(), sgWheelProfiles->currentRow());
      return true;
    }
  }
  if ((Watched == lvLeftRPrf || Watched == lvRightRPrf) && Event->type() == QEvent::KeyPress) {
    auto* L = static_cast<QTreeWidget*>(Watched);
    const auto* K = static_cast<QKeyEvent*>(Event);
    const int32_t Tag = L == lvLeftRPrf ? 1 : 2;
    if ((K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter) && L->currentItem()) {
      // Enter opens the position in column 0 for editing; the new text comes back through
      // itemChanged to lvLeftRPrfEdited.
      L->editItem(L->currentItem(), 0);
      return true;
    }
    if (K->key() == Qt::Key_Insert || K->key() == Qt::Key_Execute ||
        (K->key() == Qt::Key_Plus && (K->modifiers() & Qt::KeypadModifier))) {
      // The menu has to be filled before it is shown, as with a right click. A key press has no
      // mouse position, so it opens at the top left corner of the list.
      puLeftRailProfilesPopup(Tag);
      (Tag == 1 ? puLeftRailProfiles : puRightRailProfiles)->popup(L->mapToGlobal(QPoint(0, 0)));
      return true;
    }
  }
  // The columns are fitted on Show as well as on Resize, so they are also set when the page is
  // first brought up. The event is not consumed and goes on to the base class.
  if (Watched == TabSheet3 && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
    TabSheet3Resize();
  return QWidget::eventFilter(Watched, Event);
}

void TRWParForm::chkUseAlphaWClick() {
  if (HaveVehicle()) RailVehicle->UseAlphaW = chkUseAlphaW->isChecked();
}

void TRWParForm::chkPrifileThinOutClick() {
  if (HaveVehicle()) RailVehicle->ThinOut = chkPrifileThinOut->isChecked();
}
