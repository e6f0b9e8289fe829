/*
 * Turns values at the design points into a response surface and writes it out as text, to the
 * clipboard, to Excel or into a window. The surface page keeps the chosen criterion or variable,
 * the axes and the values of the remaining parameters; ExportText collects one value per point,
 * fits an approximation to them, samples it on a grid and formats the grid in the export style.
 * The export commands all go through ExportText and stop when it returns false. The style is
 * loaded from the simulator's options, edited in a dialog and stored back on acceptance. FUpdating
 * and FShowing keep widget signals quiet while code fills the widgets.
 */
#include "optimisation/project/ui/SurfaceExport.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "analysis/statistics/Functionals.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/ui/FileDialogs.h"
#include "graphs/export/OfficeExport.h"
#include "multivariant/ui/ProjectWindowFrame.h"
#include "optimisation/project/PreliminaryAnalysis.h"
#include "optimisation/project/TaskRun.h"
#include "optimisation/surfaces/Approximation.h"
#include "platform/Messages.h"
#include "platform/Text.h"
#include "platform/ui/HostedWindow.h"
#include "sim/shell/SimulatorOptions.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/variables/VariableInfo.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextBlank = 20344;
constexpr int32_t TextTab = 20345;
constexpr int32_t TextParameter = 20357;
constexpr int32_t TextValue = 20358;
constexpr int32_t TextNoOthers = 20359;
constexpr int32_t TextAxes = 20360;
constexpr int32_t TextAxis = 20361;
constexpr int32_t TextOthers = 20364;
constexpr int32_t TextNotANumber = 20365;
constexpr int32_t TextVariable = 20370;
constexpr int32_t TextFunctional = 20371;
constexpr int32_t TextCriterion = 20372;
constexpr int32_t TextColumns = 20459;
constexpr int32_t TextRows = 20460;

// A tree item carries at most one of these two: the index of a variable or the pointer of a
// criterion. Headings carry neither, and CriterionPicked tells the kinds apart by that.
constexpr int RoleVariable = Qt::UserRole;
constexpr int RoleCriterion = Qt::UserRole + 1;

std::string G15SurfaceExport(double V) { return FormatGeneral(V, 15); }

// "E", the sign and at least Digits exponent digits.
std::string ExponentText(int E, int32_t Digits) {
  // Padding only lengthens: 5 with three digits gives "E+005", while -12 with one digit stays
  // "E-12".
  std::string D = std::to_string(std::abs(E));
  if (int32_t(D.size()) < Digits) D.insert(0, size_t(Digits) - D.size(), '0');
  return std::string("E") + (E < 0 ? "-" : "+") + D;
}

// The mantissa ("d.ddd", Precision significant digits) and the decimal
// exponent of Value.
void Scientific(double Value, int32_t Precision, std::string& Mantissa, int& Exponent) {
  // Callers limit Precision to 18, so sign, digits, point and a three-digit exponent fit easily.
  char B[64];
  std::snprintf(B, sizeof B, "%.*e", int(Precision - 1), Value);
  std::string S = B;
  // The callers have sorted out infinities and NaN, whose text has no such exponent. The exponent
  // is the one after rounding: 9.996 at three digits becomes "1.00" and 1.
  const size_t E = S.find('e');
  Mantissa = S.substr(0, E);
  Exponent = std::atoi(S.c_str() + E + 1);
}

std::string StripZeros(std::string S) {
  // Without a point the zeros are part of the number, so "100" stays. "2.500" becomes "2.5", and
  // "3.000" loses its point as well and becomes "3".
  if (S.find('.') == std::string::npos) return S;
  while (!S.empty() && S.back() == '0') S.pop_back();
  if (!S.empty() && S.back() == '.') S.pop_back();
  return S;
}

// 12345.6789 with precision 4 and three exponent digits gives "1.235E+004".
std::string ExponentialText(double Value, int32_t Precision, int32_t Digits) {
  std::string M;
  int E = 0;
  Scientific(Value, Precision, M, E);
  return M + ExponentText(E, Digits);
}

// The window's lines joined by CR LF.
std::string Joined(const TStrings& Lines) { return JoinedLines(Lines); }

}  // namespace

// ---------------------------------------------------------------------------
// Style and text

prelim::TExportSurfaceStyle LoadExportStyle() {
  const TSimulatorOptions& O = SimulatorOptions();
  prelim::TExportSurfaceStyle S;
  // Layout and number format choose branches, so stored values outside their ranges are pulled in
  // here. Precision and digits are passed on as stored; StyledNumber limits them at each use.
  S.Layout = uint8_t(std::clamp(O.esExportMode, 0, 1));
  S.AddComments = O.esAddComments;
  S.AutoFormat = O.esAutoDigitFormat;
  S.Separator = O.esSeparator;
  S.NumberFormat = uint8_t(std::clamp(O.esFormat, 0, 2));
  S.Precision = O.esPrecision;
  S.Digits = O.esDigits;
  return S;
}

// Writes the style into the shared options and saves them at once, so the next surface page starts
// with it.
void StoreExportStyle(const prelim::TExportSurfaceStyle& S) {
  TSimulatorOptions& O = SimulatorOptions();
  O.esExportMode = S.Layout;
  O.esAddComments = S.AddComments;
  O.esAutoDigitFormat = S.AutoFormat;
  O.esSeparator = S.Separator;
  O.esFormat = S.NumberFormat;
  O.esPrecision = S.Precision;
  O.esDigits = S.Digits;
  O.Save();
}

// Writes a number in one of three formats: 1 is exponential, 2 is fixed with Digits decimals, and
// anything else is general with Precision significant digits. Digits means decimals in the fixed
// format but the least number of exponent digits elsewhere.
std::string StyledNumber(double Value, const prelim::TExportSurfaceStyle& Style) {
  const int32_t P = std::clamp(Style.Precision, 1, 18);
  const int32_t D = std::clamp(Style.Digits, 0, 18);
  // Tested before the formats, because the logarithm and the search for an exponent below need a
  // finite number.
  if (!std::isfinite(Value)) return FormatFloat(Value);
  switch (Style.NumberFormat) {
    case 1:
      return ExponentialText(Value, P, D);
    case 2: {
      // Counts the digits before the point: 12345.6789 has 5, so precision 5 keeps it fixed and
      // precision 4 turns it to the exponential form. Zero is kept away from the logarithm.
      if (Value != 0 && std::floor(std::log10(std::fabs(Value))) + 1 > P)
        return ExponentialText(Value, P, D);
      char B[400];
      std::snprintf(B, sizeof B, "%.*f", int(D), Value);
      return B;
    }
    default: {
      if (Value == 0) return "0";
      std::string M;
      int E = 0;
      // The number is rounded first because rounding can raise the exponent: 999.96 at three
      // digits becomes 1.00 with exponent 3 and is written with an exponent, while at four digits
      // it stays fixed.
      Scientific(Value, P, M, E);
      // The rounded magnitude decides between fixed and scientific.
      if (E < P && std::fabs(std::stod(M) * std::pow(10.0, E)) >= 0.00001) {
        char B[400];
        // The decimals fill up the significant digits: 12345.6789 at precision 7 has exponent 4,
        // which leaves 7 - 1 - 4 = 2 decimals and gives "12345.68". For 0.0012 at precision 3
        // there are 5, and the last zero is stripped.
        std::snprintf(B, sizeof B, "%.*f", std::max(0, int(P - 1 - E)), Value);
        return StripZeros(B);
      }
      // Large and very small magnitudes end here: 0.000001234 at precision 4 with two digits gives
      // "1.234E-06".
      return StripZeros(M) + ExponentText(E, D);
    }
  }
}

// Samples the approximation over one or two axes with the other parameters held fixed. The result
// carries its axis values in itself: rows and columns start at 1, and index 0 holds the axes. The
// approximation must already be fitted and have as many parameters as the project.
TSurfaceGrid BuildSurfaceGrid(const TPreliminaryAnalysisProject& Project, TCustomApproximation& A,
                              const prelim::TSurfaceRequest& R) {
  // Two points are the least that work, since the steps divide by the number of points less one.
  const int32_t P = std::max(2, R.Points);
  const int32_t N = Project.ParameterCount();
  auto Coded = [&](int32_t J, double V) {
    const TPreOptimumParameter& Par = Project.Parameters.Parameter(J);
    // The approximation works in coded units. With a centre of 15, a half range of 5 and a bound
    // of 1, the value 20 codes to 1, 15 to 0 and 10 to -1.
    return (V - Par.Center()) * A.CodedBound() / Par.HalfRange();
  };
  // One coded coordinate per parameter. Those off the axes are set once and stay for the whole
  // grid; a value missing from the request counts as 0. The loops below then change just the axis
  // entries.
  TRealArray X(size_t(N), 0.0);
  for (int32_t j = 0; j < N; ++j)
    if (j != R.Axis1 && j != R.Axis2)
      X[size_t(j)] = Coded(j, j < int32_t(R.OtherValues.size()) ? R.OtherValues[size_t(j)] : 0);
  const TPreOptimumParameter& P1 = Project.Parameters.Parameter(R.Axis1);
  // From 0 to 10 with 11 points the step is 1, and both limits are sampled.
  const float Step1 = float((P1.UpperLimit - P1.LowerLimit) / (P - 1));
  // A negative second axis means a curve: two columns, the parameter's value and the surface's,
  // from row 1 on. Row 0 stays zero.
  if (R.Axis2 < 0) {
    TSurfaceGrid G(size_t(P + 1), std::vector<float>(2, 0.0f));
    for (int32_t i = 0; i < P; ++i) {
      const double X1 = P1.LowerLimit + i * double(Step1);
      X[size_t(R.Axis1)] = Coded(R.Axis1, X1);
      G[size_t(i + 1)][0] = float(X1);
      G[size_t(i + 1)][1] = float(A.Evaluate(X));
    }
    return G;
  }
  const TPreOptimumParameter& P2 = Project.Parameters.Parameter(R.Axis2);
  const float Step2 = float((P2.UpperLimit - P2.LowerLimit) / (P - 1));
  // Row 0 gets the values of the first axis and column 0 those of the second; the corner stays
  // zero. With 11 points the grid is 12 by 12 and the approximation is evaluated 121 times.
  TSurfaceGrid G(size_t(P + 1), std::vector<float>(size_t(P + 1), 0.0f));
  for (int32_t i = 0; i < P; ++i) {
    const double X1 = P1.LowerLimit + i * double(Step1);
    X[size_t(R.Axis1)] = Coded(R.Axis1, X1);
    G[0][size_t(i + 1)] = float(X1);
    for (int32_t j = 0; j < P; ++j) {
      const double X2 = P2.LowerLimit + j * double(Step2);
      X[size_t(R.Axis2)] = Coded(R.Axis2, X2);
      G[size_t(j + 1)][0] = float(X2);
      // The second axis runs down the rows and the first across the columns, so the indices are
      // swapped against the loops. The readers of the grid rely on this order.
      G[size_t(j + 1)][size_t(i + 1)] = float(A.Evaluate(X));
    }
  }
  return G;
}

// A variable is titled with its functional, as in "MaxAbs(Speed)"; a criterion goes by its own
// name.
std::string TSurfaceSubject::Title() const {
  return IsVariable ? FunctionalName + "(" + EntryText + ")" : EntryText;
}

// Builds the heading lines of an export: the subject, the axes with their ranges and the fixed
// parameters. It is built whatever the style says about comments, because that choice is made by
// those who use the lines.
TStrings BuildExportComments(const TPreliminaryAnalysisProject& Project,
                             const prelim::TSurfaceRequest& R, const TSurfaceSubject& Subject,
                             const prelim::TExportSurfaceStyle& Style) {
  TStrings L;
  if (Subject.IsVariable) {
    L.push_back(LoadString(TextVariable) + " " + Subject.EntryText);
    L.push_back(LoadString(TextFunctional) + " " + Subject.FunctionalName);
  } else {
    L.push_back(LoadString(TextCriterion) + " " + Subject.EntryText);
  }
  L.push_back("");
  L.push_back(LoadString(TextAxes));
  auto Axis = [&](int32_t Number, int32_t J, int32_t Role) {
    const TPreOptimumParameter& P = Project.Parameters.Parameter(J);
    std::string S = LoadString(TextAxis) + std::to_string(Number) + ": " + P.Name + " [" +
                    G15SurfaceExport(P.LowerLimit) + "; " + G15SurfaceExport(P.UpperLimit) + "]";
    // Which axis runs along the columns and which along the rows matters in a table of two axes
    // only; a list of points and a single axis go without the word.
    if (Style.Layout == 0 && R.Axis2 >= 0) S += " " + LoadString(Role);
    L.push_back(S);
  };
  Axis(1, R.Axis1, TextColumns);
  if (R.Axis2 >= 0) Axis(2, R.Axis2, TextRows);
  if (Project.ParameterCount() > 2) {
    L.push_back("");
    L.push_back(LoadString(TextOthers));
    for (int32_t j = 0; j < Project.ParameterCount(); ++j)
      if (j != R.Axis1 && j != R.Axis2)
        L.push_back(
            Project.Parameters.Parameter(j).Name + " = " +
            G15SurfaceExport(j < int32_t(R.OtherValues.size()) ? R.OtherValues[size_t(j)] : 0));
  }
  // An empty line parts the comments from the numbers that follow.
  L.push_back("");
  return L;
}

// Lays out a grid made by BuildSurfaceGrid as lines of text. OneAxis has to match the way the grid
// was built, because the two kinds hold their values in different places.
TStrings FormatSurface(const TSurfaceGrid& Grid, const TStrings& Comments, bool OneAxis,
                       const std::string& Axis1Name, const std::string& Axis2Name,
                       const prelim::TExportSurfaceStyle& Style) {
  // Under automatic formatting the chosen separator is passed over for a single blank.
  const std::string Sep = Style.AutoFormat ? " " : Style.Separator;
  auto N = [&](float V) { return StyledNumber(double(V), Style); };
  TStrings L;
  if (Style.AddComments) L.insert(L.end(), Comments.begin(), Comments.end());
  // Without a grid only the comments are given. The return also keeps the size below from wrapping
  // round at zero.
  if (Grid.empty()) return L;
  const size_t P = Grid.size() - 1;
  if (OneAxis) {
    // One parameter: its values and the surface's beside them.
    if (Style.Layout == 1 && Style.AddComments) L.push_back(Axis1Name + Sep);
    for (size_t i = 1; i <= P; ++i) L.push_back(N(Grid[i][0]) + Sep + N(Grid[i][1]));
    return L;
  }
  if (Style.Layout == 0) {
    // The heading begins with a separator, which leaves the cell above the row labels empty. With
    // ";" and axis values 1 and 2 it reads ";1;2", and a row labelled 5 follows as "5;" and its
    // two numbers.
    std::string Head;
    for (size_t i = 1; i <= P; ++i) Head += Sep + N(Grid[0][i]);
    L.push_back(Head);
    for (size_t j = 1; j <= P; ++j) {
      std::string Row = N(Grid[j][0]);
      for (size_t i = 1; i <= P; ++i) Row += Sep + N(Grid[j][i]);
      L.push_back(Row);
    }
  } else {
    if (Style.AddComments) L.push_back(Axis1Name + Sep + Axis2Name + Sep);
    // One line per point, with the second axis changing fastest: 11 points on each axis give 121
    // lines of three numbers.
    for (size_t i = 1; i <= P; ++i)
      for (size_t j = 1; j <= P; ++j)
        L.push_back(N(Grid[0][i]) + Sep + N(Grid[j][0]) + Sep + N(Grid[j][i]));
  }
  return L;
}

// ---------------------------------------------------------------------------
// Style dialog

TFormTableExportStyle::TFormTableExportStyle(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Стиль вывода данных");
  auto* L = new QVBoxLayout(this);
  auto* Lay = new QGroupBox(this);
  auto* LL = new QHBoxLayout(Lay);
  RadioBtnTable = new QRadioButton("Таблица", Lay);
  RadioBtnXYZ = new QRadioButton("Список точек", Lay);
  LL->addWidget(RadioBtnTable);
  LL->addWidget(RadioBtnXYZ);
  L->addWidget(Lay);
  chkAddComments = new QCheckBox("Добавлять комментарии", this);
  L->addWidget(chkAddComments);
  btnAuto = new QRadioButton("Автоматический выбор", this);
  btnManual = new QRadioButton("Настроить вручную", this);
  // The pair is not shown, but still carries Style.AutoFormat: ShowStyle sets it and btnAutoClick
  // reads it back.
  btnAuto->hide();
  btnManual->hide();
  auto* AutoGroup = new QButtonGroup(this);
  AutoGroup->addButton(btnAuto);
  AutoGroup->addButton(btnManual);
  gbFormat = new QGroupBox(" Формат чисел ", this);
  auto* G = new QGridLayout(gbFormat);
  cbFormat = new QComboBox(gbFormat);
  cbFormat->addItems({"Общий", "Экспоненциальный", "Фиксированный"});
  sePrecision = new QSpinBox(gbFormat);
  // The ranges of both spin boxes equal the limits StyledNumber applies, so the sample shows what
  // the export will write.
  sePrecision->setRange(1, 18);
  seDigits = new QSpinBox(gbFormat);
  seDigits->setRange(0, 18);
  comboSeparator = new QComboBox(gbFormat);
  comboSeparator->setEditable(true);
  lbSourceNumberExample = new QLabel(gbFormat);
  lbFormattedNumberExample = new QLabel(gbFormat);
  G->addWidget(new QLabel("Формат", gbFormat), 0, 0);
  G->addWidget(cbFormat, 0, 1);
  G->addWidget(new QLabel("Точность", gbFormat), 1, 0);
  G->addWidget(sePrecision, 1, 1);
  G->addWidget(new QLabel("Цифры", gbFormat), 2, 0);
  G->addWidget(seDigits, 2, 1);
  G->addWidget(new QLabel("Разделитель", gbFormat), 3, 0);
  G->addWidget(comboSeparator, 3, 1);
  G->addWidget(lbSourceNumberExample, 4, 0);
  G->addWidget(lbFormattedNumberExample, 4, 1);
  L->addWidget(gbFormat);
  AddOkCancel(this, L, btnOK, btnCancel, "Отмена");
  // FormCreate: the separator items.
  comboSeparator->addItem(Q(LoadString(TextTab)));
  // The tab is item 0 and the blank item 1. ShowStyle and TakeControls go by these positions, so
  // the order must stay.
  comboSeparator->addItem(Q(LoadString(TextBlank)));
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // The separator and the comments box are read before the dialog closes, as they have no
    // handlers that keep Style up to date.
    TakeControls();
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the items were added, because adding the first item changes the current index
  // and would call the handler on a half-built dialog.
  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { cbFormatChange(); });
  connect(sePrecision, &QSpinBox::valueChanged, this, [this] { cbFormatChange(); });
  connect(seDigits, &QSpinBox::valueChanged, this, [this] { cbFormatChange(); });
  connect(RadioBtnTable, &QRadioButton::toggled, this, [this] { RadioBtnTableClick(); });
  connect(btnAuto, &QRadioButton::toggled, this, [this] { btnAutoClick(); });
}

void TFormTableExportStyle::SetStyle(const prelim::TExportSurfaceStyle& AStyle) {
  Style = AStyle;
  ShowStyle();
}

void TFormTableExportStyle::ShowStyle() {
  // Setting a widget raises its signal. Without this flag the change of the format box would make
  // cbFormatChange copy the old precision and digits over those in Style before they were shown.
  FShowing = true;
  (Style.Layout == 0 ? RadioBtnTable : RadioBtnXYZ)->setChecked(true);
  chkAddComments->setChecked(Style.AddComments);
  btnAuto->setChecked(Style.AutoFormat);
  btnManual->setChecked(!Style.AutoFormat);
  // A separator other than the tab and the blank goes into the edit line as typed text.
  if (Style.Separator == "\t")
    comboSeparator->setCurrentIndex(0);
  else if (Style.Separator == " ")
    comboSeparator->setCurrentIndex(1);
  else
    comboSeparator->setEditText(Q(Style.Separator));
  cbFormat->setCurrentIndex(Style.NumberFormat);
  sePrecision->setValue(Style.Precision);
  seDigits->setValue(Style.Digits);
  lbSourceNumberExample->setText(Q("12345" + std::string(1, '.') + "6789"));
  lbFormattedNumberExample->setText(Q(StyledNumber(12345.6789, Style)));
  FShowing = false;
  // Called after the flag is cleared, as it would return at once otherwise; it enables or disables
  // the number controls to suit the style.
  btnAutoClick();
}

// Takes the three number settings together and renews the sample. An index of -1, meaning no item,
// counts as the general format.
void TFormTableExportStyle::cbFormatChange() {
  if (FShowing) return;
  Style.NumberFormat = uint8_t(std::max(0, cbFormat->currentIndex()));
  Style.Precision = sePrecision->value();
  Style.Digits = seDigits->value();
  lbFormattedNumberExample->setText(Q(StyledNumber(12345.6789, Style)));
}

void TFormTableExportStyle::RadioBtnTableClick() {
  // The toggled signal comes both when the button is checked and when it is unchecked, so one
  // connection covers the two layouts.
  if (!FShowing) Style.Layout = RadioBtnTable->isChecked() ? 0 : 1;
}

void TFormTableExportStyle::btnAutoClick() {
  if (FShowing) return;
  Style.AutoFormat = btnAuto->isChecked();
  for (QWidget* W :
       std::initializer_list<QWidget*>{cbFormat, sePrecision, seDigits, comboSeparator,
                                       lbSourceNumberExample, lbFormattedNumberExample})
    W->setEnabled(!Style.AutoFormat);
}

// Reads what has no change handler of its own: the comments box and the separator.
void TFormTableExportStyle::TakeControls() {
  Style.AddComments = chkAddComments->isChecked();
  const int I = comboSeparator->currentIndex();
  const QString T = comboSeparator->currentText();
  // The index alone is not enough. The box can be edited, and typing may leave the index where it
  // was, so ";" typed over the tab still has index 0; comparing the text tells them apart. An
  // empty text leaves the separator as it was.
  if (I == 0 && T == comboSeparator->itemText(0))
    Style.Separator = "\t";
  else if (I == 1 && T == comboSeparator->itemText(1))
    Style.Separator = " ";
  else if (!T.isEmpty())
    Style.Separator = T.toStdString();
}

void TFormTableExportStyle::StoreStyle() { StoreExportStyle(Style); }

// ---------------------------------------------------------------------------
// Text window

TFormExportSurface::TFormExportSurface(QWidget* Owner) : QWidget(Owner) {
  setWindowTitle("Поверхность для ");
  // The window frees itself when closed, so its creator must not delete it or keep the pointer
  // past that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* L = new QVBoxLayout(this);
  auto* Pages = new QTabWidget(this);
  MemoReport = new QPlainTextEdit;
  MemoReport->setReadOnly(true);
  // Long rows scroll instead of wrapping, and together with the fixed-width font this keeps a
  // table readable.
  MemoReport->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont F("Courier New");
  F.setStyleHint(QFont::Monospace);
  MemoReport->setFont(F);
  Pages->addTab(MemoReport, "Текстовые данные");
  L->addWidget(Pages, 1);
  auto* B = new QHBoxLayout;
  B->addStretch();
  btnClose = new QPushButton("Закрыть", this);
  B->addWidget(btnClose);
  L->addLayout(B);
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseHostedWindow(this); });
  resize(600, 400);
}

TFormExportSurface::~TFormExportSurface() {
  // Undoes the registration made in btnShowInNewWindowClick. The module may be gone already when
  // the program ends, hence the test.
  if (dmSimulation) dmSimulation->UnregisterWindow(this);
}

// ---------------------------------------------------------------------------
// Surface page

TSurfacePage::TSurfacePage(QWidget* Owner) : QWidget(Owner) {
  ExportStyle = LoadExportStyle();
  auto* L = new QHBoxLayout(this);
  bgCriteriaAndVars = new QGroupBox(this);
  auto* CL = new QVBoxLayout(bgCriteriaAndVars);
  CriterionPicker = new QTreeWidget(bgCriteriaAndVars);
  CriterionPicker->setHeaderHidden(true);
  CL->addWidget(CriterionPicker, 1);
  LabelFunctional = new QLabel("Функционал", bgCriteriaAndVars);
  cbFunctionalName = new QComboBox(bgCriteriaAndVars);
  CL->addWidget(LabelFunctional);
  CL->addWidget(cbFunctionalName);
  L->addWidget(bgCriteriaAndVars, 1);
  auto* R = new QVBoxLayout;
  auto* Axes = new QGridLayout;
  cbParameterName1 = new QComboBox(this);
  cbParameterName2 = new QComboBox(this);
  Axes->addWidget(new QLabel("Параметр 1", this), 0, 0);
  Axes->addWidget(cbParameterName1, 0, 1);
  Axes->addWidget(new QLabel("Параметр 2", this), 1, 0);
  Axes->addWidget(cbParameterName2, 1, 1);
  sePointsNumber = new QSpinBox(this);
  // The lower limit matches the least number of points BuildSurfaceGrid works with.
  sePointsNumber->setRange(2, 200000);
  sePointsNumber->setValue(11);
  Axes->addWidget(new QLabel("Число точек", this), 2, 0);
  Axes->addWidget(sePointsNumber, 2, 1);
  R->addLayout(Axes);
  sgRestParams = new QTableWidget(2, 2, this);
  sgRestParams->verticalHeader()->hide();
  sgRestParams->horizontalHeader()->hide();
  sgRestParams->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  R->addWidget(sgRestParams, 1);
  auto* B = new QHBoxLayout;
  btnExportTo = new QPushButton("Экспорт поверхности в ...", this);
  btnStyle = new QPushButton("Настройки...", this);
  btnShowInNewWindow = new QPushButton("Показать в новом окне", this);
  btnShowInNewWindow->hide();
  B->addWidget(btnExportTo);
  B->addWidget(btnStyle);
  B->addWidget(btnShowInNewWindow);
  B->addStretch();
  R->addLayout(B);
  L->addLayout(R, 1);
  pmExportTo = new QMenu(this);
  QAction* T = pmExportTo->addAction("текстовый файл...");
  QAction* C = pmExportTo->addAction("буфер обмена");
  QAction* X = pmExportTo->addAction("Microsoft Excel");
  T->setObjectName("miExportToTextFile");
  C->setObjectName("miExportToClipboard");
  X->setObjectName("miExportToExcel");
  connect(T, &QAction::triggered, this, [this] { miExportToTextFile(); });
  connect(C, &QAction::triggered, this, [this] { miExportToClipboard(); });
  connect(X, &QAction::triggered, this, [this] { miExportToExcel(); });
  connect(btnExportTo, &QPushButton::clicked, this, [this] { pmExportTo->popup(QCursor::pos()); });
  connect(btnStyle, &QPushButton::clicked, this, [this] { btnStyleClick(); });
  connect(btnShowInNewWindow, &QPushButton::clicked, this, [this] { btnShowInNewWindowClick(); });
  connect(cbParameterName1, &QComboBox::currentIndexChanged, this,
          [this] { cbParameterName1Change(); });
  connect(cbParameterName2, &QComboBox::currentIndexChanged, this,
          [this] { cbParameterName2Change(); });
  connect(CriterionPicker, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* I) { CriterionPicked(I); });
  connect(sgRestParams, &QTableWidget::currentCellChanged, this,
          [this](int Row, int Col, int PrevRow, int PrevCol) {
            // A row below 0 means that no cell was current before, so there is nowhere to go back
            // to. Going back raises the same signal again, and FUpdating keeps that from being
            // handled.
            if (FUpdating || PrevRow < 0) return;
            if (!sgRestParamsSelectCell(Row, Col)) {
              FUpdating = true;
              sgRestParams->setCurrentCell(PrevRow, PrevCol);
              FUpdating = false;
            }
          });
  // Export stays off until a criterion or a variable is picked.
  btnExportTo->setEnabled(false);
  btnShowInNewWindow->setEnabled(false);
  LabelFunctional->setEnabled(false);
  cbFunctionalName->setEnabled(false);
  std::vector<std::string> Names;
  // The names are filled in once at construction. The text of the current item is later handed to
  // CallFunctional, so the entries must stay as delivered.
  GetFunctionalNames(Names);
  for (const std::string& N : Names) cbFunctionalName->addItem(Q(N));
}

// Fills the page afresh from the project, which it refers to but does not own. Any earlier
// selection is dropped, so a subject has to be picked again after each call.
void TSurfacePage::ShowSurfacePage(TPreliminaryAnalysisProject* AProject) {
  Project = AProject;
  // Clearing and filling the tree and the boxes raises their signals; until the flag is cleared at
  // the end the handlers ignore them.
  FUpdating = true;
  CriterionPicker->clear();
  SelectedCriterion = nullptr;
  SelectedVariable = -1;
  const bool All = Project && Project->AllComputed();
  bool Tree = false;
  if (All) {
    auto* Root = new QTreeWidgetItem(CriterionPicker, {"Критерии и переменные"});
    if (Project->Variables.Count() > 0) {
      auto* V = new QTreeWidgetItem(Root, {"Список переменных"});
      for (int32_t i = 0; i < Project->Variables.Count(); ++i) {
        auto* I = new QTreeWidgetItem(V, {Q(Project->Variables.GetVariable(i)->Name)});
        // The index in the project's list is stored, because names could not tell two variables of
        // the same name apart.
        I->setData(0, RoleVariable, i);
      }
      Tree = true;
    }
    if (Project->UseHierarchy && Project->Hierarchy.LevelCount() > 0) {
      auto* H = new QTreeWidgetItem(Root, {"Иерархия критериев"});
      // The entries' last character ("$" a level, "#" a criterion) gives
      // their role and is not shown.
      auto Shown = [](const std::string& T) { return Q(T.substr(0, T.size() - 1)); };
      for (const TnewAHPHierarchy::TLevelNodeEntry& L : Project->Hierarchy.GetLevelNodeLists()) {
        auto* LI = new QTreeWidgetItem(H, {Shown(L.Text)});
        for (const TnewAHPHierarchy::TLevelNodeEntry& C : L.Children) {
          auto* I = new QTreeWidgetItem(LI, {Shown(C.Text)});
          // The item holds a bare pointer to the hierarchy's node. The tree has to be filled again
          // when those nodes are replaced.
          I->setData(0, RoleCriterion, QVariant::fromValue<void*>(C.Criterion));
        }
      }
      Tree = true;
    }
    CriterionPicker->expandAll();
  }
  // The tree is usable only if all points are computed and it has at least one branch.
  bgCriteriaAndVars->setEnabled(All && Tree);
  const int32_t N = Project ? Project->ParameterCount() : 0;
  // When this does not hold, the axes and the grid below keep what they had.
  if (All && Project->CriterionReady() && N > 0) {
    cbParameterName1->clear();
    cbParameterName2->clear();
    for (int32_t j = 0; j < N; ++j) {
      cbParameterName1->addItem(Q(Project->Parameters.Parameter(j).Name));
      if (N > 1) cbParameterName2->addItem(Q(Project->Parameters.Parameter(j).Name));
    }
    Axis1 = 0;
    // With a single parameter the second axis is -1, the mark of a curve throughout the export,
    // and its box stays empty and disabled.
    Axis2 = N > 1 ? 1 : -1;
    cbParameterName1->setCurrentIndex(0);
    cbParameterName2->setCurrentIndex(N > 1 ? 1 : -1);
    cbParameterName2->setEnabled(N > 1);
    OtherValues.assign(size_t(N), 0.0f);
    // The parameters off the axes start at their lower limits until the user types something else.
    for (int32_t j = 0; j < N; ++j)
      OtherValues[size_t(j)] = float(Project->Parameters.Parameter(j).LowerLimit);
    // One heading row and a row for each of the N - 2 parameters off the axes: 4 parameters need 3
    // rows. With one or two parameters the second row holds the note that there are no others.
    sgRestParams->setRowCount(N > 2 ? N - 1 : 2);
    sgRestParams->setItem(0, 0, new QTableWidgetItem(Q(LoadString(TextParameter))));
    sgRestParams->setItem(0, 1, new QTableWidgetItem(Q(LoadString(TextValue))));
    for (int c = 0; c < 2; ++c) sgRestParams->item(0, c)->setFlags(Qt::ItemIsEnabled);
    if (N > 2) {
      sgRestParams->setEnabled(true);
      ShowOtherParameters();
    } else {
      sgRestParams->setItem(1, 0, new QTableWidgetItem(Q(LoadString(TextNoOthers))));
      sgRestParams->setItem(1, 1, new QTableWidgetItem(QString()));
      sgRestParams->setEnabled(false);
    }
  }
  btnShowInNewWindow->setEnabled(HasSelection());
  btnExportTo->setEnabled(HasSelection());
  FUpdating = false;
}

// Lists the parameters off the axes in the project's order. Request walks them in the same order
// to match rows and parameters, so the two must change together: with 4 parameters and axes 0 and
// 2, row 1 is parameter 1 and row 2 is parameter 3.
void TSurfacePage::ShowOtherParameters() {
  if (!Project || Project->ParameterCount() <= 2) return;
  int Row = 1;
  for (int32_t j = 0; j < Project->ParameterCount(); ++j) {
    if (j == Axis1 || j == Axis2) continue;
    // If both boxes name the same parameter, one more is left over than planned for, and the table
    // grows by a row.
    if (Row >= sgRestParams->rowCount()) sgRestParams->setRowCount(Row + 1);
    auto* Name = new QTableWidgetItem(Q(Project->Parameters.Parameter(j).Name));
    Name->setFlags(Qt::ItemIsEnabled);
    sgRestParams->setItem(Row, 0, Name);
    sgRestParams->setItem(Row, 1,
                          new QTableWidgetItem(Q(G15SurfaceExport(OtherValues[size_t(j)]))));
    ++Row;
  }
}

void TSurfacePage::cbParameterName1Change() {
  if (FUpdating) return;
  Axis1 = cbParameterName1->currentIndex();
  ShowOtherParameters();
}

void TSurfacePage::cbParameterName2Change() {
  if (FUpdating) return;
  Axis2 = cbParameterName2->currentIndex();
  ShowOtherParameters();
}

// Judges the grid's current cell. The heading row and the column of names pass; a value has to be
// a number, or the user is told and false is returned.
bool TSurfacePage::sgRestParamsSelectCell(int, int) {
  const int R = sgRestParams->currentRow(), C = sgRestParams->currentColumn();
  if (C != 1 || R < 1) return true;
  QTableWidgetItem* I = sgRestParams->item(R, C);
  double V = 0;
  if (!I || !ParseFloat(I->text().toStdString(), V)) {
    ShowMessageBox(LoadString(TextNotANumber), mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  return true;
}

void TSurfacePage::CriterionPicked(QTreeWidgetItem* Item) {
  if (FUpdating) return;
  // Both marks are cleared first, so at most one is set afterwards. A heading, or no item at all,
  // leaves nothing selected and turns the export off.
  SelectedCriterion = nullptr;
  SelectedVariable = -1;
  if (Item) {
    if (Item->data(0, RoleCriterion).isValid())
      SelectedCriterion =
          static_cast<TnewHierarchicalNode*>(Item->data(0, RoleCriterion).value<void*>());
    else if (Item->data(0, RoleVariable).isValid())
      SelectedVariable = Item->data(0, RoleVariable).toInt();
  }
  // A functional reduces a variable's record to one number; a criterion is a number already and
  // needs none.
  LabelFunctional->setEnabled(SelectedVariable >= 0);
  cbFunctionalName->setEnabled(SelectedVariable >= 0);
  btnShowInNewWindow->setEnabled(HasSelection());
  btnExportTo->setEnabled(HasSelection());
}

// Gives one value per design point in point order, for the chosen criterion from the first
// expert's estimates, for a variable by applying the functional to each recording. It is empty
// when nothing usable is selected.
std::vector<double> TSurfacePage::CollectSelectedValues() {
  std::vector<double> V;
  if (!Project) return V;
  const int32_t K = Project->PointCount();
  if (SelectedCriterion) {
    auto Estimates = [&]() -> const TSingleArray* {
      if (Project->Hierarchy.ExpertCount() == 0) return nullptr;
      const auto* O =
          Project->Hierarchy.Experts(0)->FindCriterionOpinion(SelectedCriterion->Name());
      return O ? &O->Estimates : nullptr;
    };
    const TSingleArray* E = Estimates();
    // The estimates are collected only when they are missing or fewer than the points. They are
    // looked up again afterwards, since the collection may have replaced what the pointer led to.
    if (!E || int32_t(E->size()) < K) {
      Project->CollectCriterionValues();
      E = Estimates();
    }
    if (!E) return V;
    for (int32_t k = 0; k < K && k < int32_t(E->size()); ++k) V.push_back(double((*E)[size_t(k)]));
    return V;
  }
  if (SelectedVariable < 0 || SelectedVariable >= Project->Variables.Count()) return V;
  const std::string F = cbFunctionalName->currentText().toStdString();
  for (int32_t k = 0; k < K; ++k) {
    // Works on a copy, so that pointing it at a recording leaves the project's own variable
    // unchanged.
    TVariableInfo Copy;
    Copy.AssignFrom(*Project->Variables.GetVariable(SelectedVariable), -1);
    // Point k is recorded in the task's folder under its number: 0.tgr, 1.tgr and so on.
    Copy.SetFileName((Project->TaskFolder() / (std::to_string(k) + ".tgr")).string());
    // Columns are counted from 1: the third of 5 variables has index 2 and is read from column 3
    // of 5.
    Copy.Column = SelectedVariable + 1;
    Copy.ColumnCount = Project->Variables.Count();
    std::vector<float> X, Y;
    Copy.ReadResultValues(X, Y);
    uint8_t Status = 0;
    V.push_back(CallFunctional(F, X, Y, &Status));
  }
  return V;
}

// Gathers the axes, the number of points and the fixed values for one export. It writes the typed
// values back to OtherValues on the way, which is why it is not const.
prelim::TSurfaceRequest TSurfacePage::Request() {
  prelim::TSurfaceRequest R;
  R.Axis1 = Axis1;
  R.Axis2 = Axis2;
  R.Points = sePointsNumber->value();
  // The values of the other parameters from the grid, in parameter order.
  int Row = 1;
  for (int32_t j = 0; Project && j < Project->ParameterCount(); ++j) {
    if (j == Axis1 || j == Axis2) continue;
    double V = 0;
    // A cell that is missing or does not hold a number leaves the earlier value of its parameter
    // in force.
    if (QTableWidgetItem* I = sgRestParams->item(Row, 1);
        I && ParseFloat(I->text().toStdString(), V) && size_t(j) < OtherValues.size())
      OtherValues[size_t(j)] = float(V);
    ++Row;
  }
  R.OtherValues = OtherValues;
  return R;
}

// The functional's name is filled in even for a criterion; IsVariable decides whether it is used.
TSurfaceSubject TSurfacePage::Subject() const {
  TSurfaceSubject S;
  QTreeWidgetItem* I = CriterionPicker->currentItem();
  S.EntryText = I ? I->text(0).toStdString() : std::string();
  S.IsVariable = SelectedVariable >= 0;
  S.FunctionalName = cbFunctionalName->currentText().toStdString();
  return S;
}

// Makes the text of the selected surface, and on request hands out the grid and the comments it
// was made from. Text is emptied first, so it is empty when false is returned; Grid and Comments
// are left untouched then.
bool TSurfacePage::ExportText(TStrings& Text, TSurfaceGrid* Grid, TStrings* Comments) {
  Text.clear();
  if (!Project || !HasSelection() || Axis1 < 0) return false;
  const std::vector<double> Values = CollectSelectedValues();
  // A fresh approximation is fitted to the selected values here, so an export leaves the project's
  // own one as it was.
  TOCAPApproximation A;
  A.SetParameterCount(Project->ParameterCount());
  A.SetValues(Values);
  if (!A.Validate()) return false;
  // The request is taken once and used for both the grid and the comments, so that they tell of
  // the same fixed values.
  const prelim::TSurfaceRequest R = Request();
  const TSurfaceGrid G = BuildSurfaceGrid(*Project, A, R);
  const TStrings C = BuildExportComments(*Project, R, Subject(), ExportStyle);
  const std::string N1 = Project->Parameters.Parameter(R.Axis1).Name;
  const std::string N2 = R.Axis2 >= 0 ? Project->Parameters.Parameter(R.Axis2).Name : "";
  Text = FormatSurface(G, C, R.Axis2 < 0, N1, N2, ExportStyle);
  if (Grid) *Grid = G;
  if (Comments) *Comments = C;
  return true;
}

void TSurfacePage::miExportToTextFile() {
  TStrings Text;
  // The text is made before the file dialog opens, so no name is asked for when there is nothing
  // to write.
  if (!ExportText(Text)) return;
  TFileDialogRequest R;
  R.Open = false;
  R.Title = "Экспорт точек поверхности в текстовый файл";
  R.Filter = "Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*";
  R.DefaultExt = "txt";
  if (Project != nullptr) R.Dir = Project->Folder.string();
  std::string F;
  if (!RunFileDialog(R, F) || F.empty()) return;
  const fs::path P = F;
  // The lines already end in CR LF. Binary mode keeps the stream from turning each LF into CR LF
  // once more.
  std::ofstream Out(P, std::ios::binary);
  Out << Joined(Text) << "\r\n";
  // A file that could not be opened leaves the stream failed too, so this one test reports that as
  // well.
  if (!Out)
    ShowMessageBox(FormatText(LoadString(20403), {P.string(), "write error"}), mtError,
                   TMsgDlgButtons{mbOK});
}

void TSurfacePage::miExportToClipboard() {
  TStrings Text;
  if (!ExportText(Text)) return;
  QApplication::clipboard()->setText(Q(Joined(Text)));
}

// Gives the path of the workbook, or an empty one when nothing was exported.
fs::path TSurfacePage::miExportToExcel() {
  TStrings Text;
  TSurfaceGrid Grid;
  TStrings Comments;
  if (!ExportText(Text, &Grid, &Comments)) return {};
  const TSurfaceSubject S = Subject();
  const std::string N1 = Project->Parameters.Parameter(Axis1).Name;
  const std::string N2 = Axis2 >= 0 ? Project->Parameters.Parameter(Axis2).Name : "";
  TSingleMatrix M = Grid;
  if (Axis2 < 0) {
    // One parameter: a row of axis values over a row of surface values.
    M.assign(2, std::vector<float>(Grid.size(), 0.0f));
    // Turns the two columns of the curve into two rows: the pairs 1, 5 and 2, 7 become the rows 0,
    // 1, 2 and 0, 5, 7, where the first entry is the unused corner.
    for (size_t i = 1; i < Grid.size(); ++i) {
      M[0][i] = Grid[i][0];
      M[1][i] = Grid[i][1];
    }
  }
  const fs::path F =
      SurfaceToExcel(ExportStyle.AddComments ? &Comments : nullptr, M, N1, S.Title(), N2);
  // An empty path means that no file was made, so there is nothing to open.
  if (!F.empty()) OpenExportFile(F);
  return F;
}

TFormExportSurface* TSurfacePage::btnShowInNewWindowClick() {
  TStrings Text;
  if (!ExportText(Text)) return nullptr;
  auto* W = new TFormExportSurface;
  W->setWindowTitle(W->windowTitle() + " " + Q(Subject().Title()));
  // The text is joined with CR LF for files; the editor gets plain line feeds.
  W->MemoReport->setPlainText(Q(Joined(Text)).replace("\r\n", "\n"));
  if (SimulationForm && SimulationForm->MdiArea) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
    // The frame around the window is to be freed on closing too, and not just the window inside
    // it.
    Sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  W->show();
  // Registered here and unregistered by the window's destructor.
  if (dmSimulation) dmSimulation->RegisterWindow(W);
  return W;
}

void TSurfacePage::btnStyleClick() {
  TFormTableExportStyle D(this);
  D.SetStyle(ExportStyle);
  // A set ExecStyleDialog stands in for the modal call and decides about acceptance. On a refusal
  // neither the page's style nor the stored options change.
  const bool Ok = ExecStyleDialog ? ExecStyleDialog(D) : D.exec() == QDialog::Accepted;
  if (!Ok) return;
  D.TakeControls();
  ExportStyle = D.Style;
  D.StoreStyle();
}
