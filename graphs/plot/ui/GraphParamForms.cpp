/*
 * Builds the general graph parameter dialog, a smaller visible-area dialog, the number field and
 * radio group used by them, and the shared pin and marker images. The general dialog creates its
 * pages in the constructor; click handlers then keep dependent fields enabled or repaint the
 * colour samples. Pressing OK runs the virtual SelfCheck and closes the dialog when it passes,
 * with the values left in the controls. Colours live outside the widgets, in ColorDialogBack and
 * ColorDialogFont, so PaintSwatches has to run after they change. GraphDataModule creates the
 * images at first use.
 */
#include "graphs/plot/ui/GraphParamForms.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/LangTable.h"
#include "graphs/plot/GraphRes.h"
#include "graphs/plot/ui/VXCurvesGraphs.h"
#include "platform/Messages.h"

namespace {

void ErrorBox(const std::string& Text) { ShowMessageBox(Text, mtError, TMsgDlgButtons{mbOK}); }

QSpinBox* Spin(QWidget* Parent, int Min, int Max) {
  auto* S = new QSpinBox(Parent);
  S->setRange(Min, Max);
  return S;
}

// Page margin in centimetres: steps of 0.1 from 0 to 100, starting at 1 cm.
QDoubleSpinBox* CmSpin(QWidget* Parent) {
  auto* S = new QDoubleSpinBox(Parent);
  S->setDecimals(1);
  S->setSingleStep(0.1);
  S->setRange(0.0, 100.0);
  S->setValue(1.0);
  return S;
}

// The fixed size matters, because PaintSwatches makes the colour pixmap as large as the label.
QLabel* Swatch(QWidget* Parent) {
  auto* L = new QLabel(Parent);
  L->setFixedSize(40, 20);
  L->setFrameShape(QFrame::Box);
  return L;
}

}  // namespace

// ---- small controls ----

TCalcEdit::TCalcEdit(QWidget* Parent, int32_t ADecimals) : QLineEdit(Parent), Decimals(ADecimals) {
  SetValue(0.0);
}

// Accepts spaces as digit grouping and a comma as decimal sign, so "1 234,5" gives 1234.5. Empty
// or unreadable text gives 0 without an error, and the range checks of the dialogs then work with
// that 0.
double TCalcEdit::Value() const {
  QString T = text();
  T.remove(QLatin1Char(' '));
  T.replace(QLatin1Char(','), QLatin1Char('.'));
  bool Ok = false;
  const double V = T.toDouble(&Ok);
  return Ok ? V : 0.0;
}

// Writes the shortest text at the field's precision: with 3 decimals, 2.5 goes from "2.500" to
// "2.5" and 10 from "10.000" to "10". Reading it back gives the rounded number, not V itself.
void TCalcEdit::SetValue(double V) {
  QString T = QString::number(V, 'f', Decimals);
  // Zeros are cut only behind a decimal point; with Decimals 0 the text "100" would otherwise
  // shrink to "1".
  if (T.contains(QLatin1Char('.'))) {
    while (T.endsWith(QLatin1Char('0'))) T.chop(1);
    if (T.endsWith(QLatin1Char('.'))) T.chop(1);
  }
  // A tiny negative value such as -0.0001 with 3 decimals arrives here as "-0".
  if (T == QLatin1String("-0")) T = QStringLiteral("0");
  setText(T);
}

TGraphRadioGroup::TGraphRadioGroup(const QString& Title, const QStringList& Items, int32_t Columns,
                                   QWidget* Parent)
    : QWidget(Parent) {
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  Box = new QGroupBox(Title, this);
  L->addWidget(Box);
  auto* G = new QGridLayout(Box);
  Group = new QButtonGroup(this);
  for (int i = 0; i < Items.size(); ++i) {
    auto* B = new QRadioButton(Items[i], Box);
    // The id equals the item's position, which is what ItemIndex returns and SetItemIndex expects;
    // with no button checked ItemIndex gives -1.
    Group->addButton(B, i);
    // Filled row by row: with 2 columns, item 3 goes to row 1, column 1. Columns must not be 0.
    G->addWidget(B, i / Columns, i % Columns);
  }
}

int32_t TGraphRadioGroup::ItemIndex() const { return Group->checkedId(); }

void TGraphRadioGroup::SetItemIndex(int32_t I) {
  // An index without a button leaves the selection as it was.
  if (QAbstractButton* B = Group->button(I)) B->setChecked(true);
}

// ---- the general dialog ----

TGeneralGrParamFrm::TGeneralGrParamFrm(QWidget* Owner) : QDialog(Owner), OwnerWindow(Owner) {
  setWindowTitle(U("Параметры окна"));
  auto* Main = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  Main->addWidget(PageControl);

  // "Окно"
  auto* Win = new QWidget(PageControl);
  auto* WL = new QGridLayout(Win);
  WL->addWidget(new QLabel(U("Вдоль оси абсцисс:"), Win), 0, 0);
  cbAbscissa = new QComboBox(Win);
  WL->addWidget(cbAbscissa, 0, 1, 1, 3);
  WL->addWidget(new QLabel(U("Заголовок"), Win), 1, 0);
  EditCaption = new QLineEdit(Win);
  WL->addWidget(EditCaption, 1, 1, 1, 3);
  auto* Area = new QGroupBox(U("Видимая область окна"), Win);
  auto* AL = new QGridLayout(Area);
  XMin = new TCalcEdit(Area);
  XMax = new TCalcEdit(Area);
  YMin = new TCalcEdit(Area);
  YMax = new TCalcEdit(Area);
  AL->addWidget(XMin, 0, 0);
  AL->addWidget(new QLabel(U("< X <"), Area), 0, 1);
  AL->addWidget(XMax, 0, 2);
  AL->addWidget(YMin, 1, 0);
  AL->addWidget(new QLabel(U("< Y <"), Area), 1, 1);
  AL->addWidget(YMax, 1, 2);
  btnFullView = new QPushButton(U("100%"), Area);
  AL->addWidget(btnFullView, 0, 3, 2, 1);
  WL->addWidget(Area, 2, 0, 1, 4);
  chkFixedRegion = new QCheckBox(U("Не изменять область автоматически"), Win);
  WL->addWidget(chkFixedRegion, 3, 0, 1, 4);
  WL->setRowStretch(4, 1);
  PageControl->addTab(Win, U("Окно"));

  // "Оси"
  PageControlAxes = new QTabWidget(PageControl);
  auto* Style = new QWidget(PageControlAxes);
  auto* SL = new QVBoxLayout(Style);
  cbSquare = new QCheckBox(U("Равный масштаб по осям"), Style);
  cbLogarithmicX = new QCheckBox(U("Логарифмический масштаб по оси абсцисс"), Style);
  cbLogarithmicY = new QCheckBox(U("Логарифмический масштаб по оси ординат"), Style);
  cbGrid = new QCheckBox(U("Основные линии"), Style);
  sgGridStyle =
      new TGraphRadioGroup(U("Стиль основных линий"), {U("сплошные"), U("пунктирные")}, 2, Style);
  for (QWidget* W : std::initializer_list<QWidget*>{cbSquare, cbLogarithmicX, cbLogarithmicY,
                                                    cbGrid, sgGridStyle})
    SL->addWidget(W);
  auto* FilterRow = new QHBoxLayout;
  cbFilter = new QCheckBox(U("Установить интервал по X"), Style);
  l1 = new QLabel(U("["), Style);
  ceFilter_Min = new TCalcEdit(Style);
  l2 = new QLabel(U(";"), Style);
  ceFilter_Max = new TCalcEdit(Style);
  l3 = new QLabel(U("]"), Style);
  for (QWidget* W :
       std::initializer_list<QWidget*>{cbFilter, l1, ceFilter_Min, l2, ceFilter_Max, l3})
    FilterRow->addWidget(W);
  SL->addLayout(FilterRow);
  cbAdditionalGrid = new QCheckBox(U("Вспомогательные штрихи"), Style);
  cbScaleFactors = new QCheckBox(U("Показывать множители по осям "), Style);
  SL->addWidget(cbAdditionalGrid);
  SL->addWidget(cbScaleFactors);
  SL->addStretch();
  PageControlAxes->addTab(Style, U("Стиль"));

  auto* Marks = new QWidget(PageControlAxes);
  auto* ML = new QVBoxLayout(Marks);
  auto* Steps = new QGroupBox(U("Шаг основных линий"), Marks);
  auto* StL = new QGridLayout(Steps);
  cbAutoStepX = new QCheckBox(U("Автоматический выбор шага по оси X"), Steps);
  lbStepX = new QLabel(U("Шаг по оси X"), Steps);
  ceStepX = new TCalcEdit(Steps);
  cbAutoStepY = new QCheckBox(U("Автоматический выбор шага по оси Y"), Steps);
  lbStepY = new QLabel(U("Шаг по оси Y"), Steps);
  ceStepY = new TCalcEdit(Steps);
  StL->addWidget(cbAutoStepX, 0, 0, 1, 2);
  StL->addWidget(lbStepX, 1, 0);
  StL->addWidget(ceStepX, 1, 1);
  StL->addWidget(cbAutoStepY, 2, 0, 1, 2);
  StL->addWidget(lbStepY, 3, 0);
  StL->addWidget(ceStepY, 3, 1);
  ML->addWidget(Steps);
  auto* Scales = new QGroupBox(U("Масштабные множители"), Marks);
  auto* ScL = new QGridLayout(Scales);
  cbAutoScaleX = new QCheckBox(U("Автоматический выбор масштаба по X"), Scales);
  // Scale factors are shown without decimals, so SetValue turns 2.7 into "3".
  ceScaleX = new TCalcEdit(Scales, 0);
  cbAutoScaleY = new QCheckBox(U("Автоматический выбор масштаба по Y"), Scales);
  ceScaleY = new TCalcEdit(Scales, 0);
  ScL->addWidget(cbAutoScaleX, 0, 0, 1, 2);
  ScL->addWidget(new QLabel(U("Масштаб вдоль X"), Scales), 1, 0);
  ScL->addWidget(ceScaleX, 1, 1);
  ScL->addWidget(cbAutoScaleY, 2, 0, 1, 2);
  ScL->addWidget(new QLabel(U("Масштаб вдоль Y"), Scales), 3, 0);
  ScL->addWidget(ceScaleY, 3, 1);
  ML->addWidget(Scales);
  auto* Names = new QGroupBox(U("Подписи по осям"), Marks);
  auto* NL = new QGridLayout(Names);
  EdNameX = new QLineEdit(Names);
  edNameY = new QLineEdit(Names);
  NL->addWidget(new QLabel(U("X"), Names), 0, 0);
  NL->addWidget(EdNameX, 0, 1);
  NL->addWidget(new QLabel(U("Y"), Names), 1, 0);
  NL->addWidget(edNameY, 1, 1);
  ML->addWidget(Names);
  PageControlAxes->addTab(Marks, U("Разметка"));
  PageControl->addTab(PageControlAxes, U("Оси"));

  // "Оформление"
  PageControlDesign = new QTabWidget(PageControl);
  auto* General = new QWidget(PageControlDesign);
  auto* GL = new QGridLayout(General);
  GL->addWidget(new QLabel(U("Размер шрифта"), General), 0, 0);
  seFontSize = Spin(General, 3, 30);
  GL->addWidget(seFontSize, 0, 1);
  GL->addWidget(new QLabel(U("Цвет фона"), General), 1, 0);
  imJustBackColor = Swatch(General);
  btnBackGroundColor = new QPushButton(U("..."), General);
  GL->addWidget(imJustBackColor, 1, 1);
  GL->addWidget(btnBackGroundColor, 1, 2);
  GL->addWidget(new QLabel(U("Цвет текста и линий"), General), 2, 0);
  imJustFontColor = Swatch(General);
  btnTextColor = new QPushButton(U("..."), General);
  GL->addWidget(imJustFontColor, 2, 1);
  GL->addWidget(btnTextColor, 2, 2);
  GL->addWidget(new QLabel(U("Образец"), General), 3, 0);
  imExample = new QLabel(General);
  imExample->setFixedSize(120, 50);
  GL->addWidget(imExample, 3, 1, 1, 2);
  auto* Sizes = new QGroupBox(U("Размеры"), General);
  auto* SzL = new QGridLayout(Sizes);
  seAxesWidth = Spin(Sizes, 1, 10);
  seFrameWidth = Spin(Sizes, 1, 10);
  seGraphsWidth = Spin(Sizes, 1, 10);
  seSelectedWidth = Spin(Sizes, 1, 10);
  const char* SizeNames[] = {"Осей координат", "Рамки", "Графиков", "Выделенных графиков"};
  // Both arrays are read with the same index, so a caption and its edit must stay at the same
  // position.
  QSpinBox* SizeEdits[] = {seAxesWidth, seFrameWidth, seGraphsWidth, seSelectedWidth};
  for (int i = 0; i < 4; ++i) {
    SzL->addWidget(new QLabel(U(SizeNames[i]), Sizes), i, 0);
    SzL->addWidget(SizeEdits[i], i, 1);
  }
  GL->addWidget(Sizes, 4, 0, 1, 3);
  PageControlDesign->addTab(General, U("Общие"));

  auto* Fields = new QWidget(PageControlDesign);
  auto* FL = new QVBoxLayout(Fields);
  auto* Screen = new QGroupBox(U("На экране"), Fields);
  auto* ScrL = new QGridLayout(Screen);
  seOfsTop = Spin(Screen, 1, 10000);
  seOfsBottom = Spin(Screen, 1, 10000);
  seOfsLeft = Spin(Screen, 1, 10000);
  seOfsRight = Spin(Screen, 1, 10000);
  const char* SideNames[] = {"Сверху", "Снизу", "Слева", "Справа"};
  QSpinBox* SideEdits[] = {seOfsTop, seOfsBottom, seOfsLeft, seOfsRight};
  for (int i = 0; i < 4; ++i) {
    ScrL->addWidget(new QLabel(U(SideNames[i]), Screen), i, 0);
    ScrL->addWidget(SideEdits[i], i, 1);
    ScrL->addWidget(new QLabel(U("точек"), Screen), i, 2);
  }
  FL->addWidget(Screen);
  FL->addStretch();
  PageControlDesign->addTab(Fields, U("Поля"));

  auto* Page = new QWidget(PageControlDesign);
  auto* PgL = new QVBoxLayout(Page);
  auto* Margins = new QGroupBox(U("Поля"), Page);
  auto* MgL = new QGridLayout(Margins);
  sePrnOfsTop = CmSpin(Margins);
  sePrnOfsBottom = CmSpin(Margins);
  sePrnOfsLeft = CmSpin(Margins);
  sePrnOfsRight = CmSpin(Margins);
  // Shares SideNames with the screen fields, so the order top, bottom, left, right is required
  // here too.
  QDoubleSpinBox* PrnEdits[] = {sePrnOfsTop, sePrnOfsBottom, sePrnOfsLeft, sePrnOfsRight};
  for (int i = 0; i < 4; ++i) {
    MgL->addWidget(new QLabel(U(SideNames[i]), Margins), i, 0);
    MgL->addWidget(PrnEdits[i], i, 1);
    MgL->addWidget(new QLabel(U("см"), Margins), i, 2);
  }
  PgL->addWidget(Margins);
  rgPrintOrientation =
      new TGraphRadioGroup(U("Ориентация"), {U("Книжная"), U("Альбомная")}, 1, Page);
  // Item 1 is landscape; without this call no button would be checked and ItemIndex would give -1.
  rgPrintOrientation->SetItemIndex(1);
  PgL->addWidget(rgPrintOrientation);
  PgL->addStretch();
  PageControlDesign->addTab(Page, U("Параметры страницы"));
  PageControl->addTab(PageControlDesign, U("Оформление"));

  // A page that is never shown.
  auto* Range = new QWidget(PageControl);
  // The hidden page still takes index 3, and TFilterGrParamFrm counts on that when it inserts its
  // page at 4.
  const int RangeIndex = PageControl->addTab(Range, U("Диапазон"));
  PageControl->setTabVisible(RangeIndex, false);

  auto* Buttons = new QHBoxLayout;
  btnSetDefaultSettings = new QPushButton(U("Текущие настройки - по умолчанию"), this);
  ApplyBtn = new QPushButton(U("OK"), this);
  CancelBtn = new QPushButton(U("Отменить"), this);
  ApplyBtn->setDefault(true);
  Buttons->addWidget(btnSetDefaultSettings);
  Buttons->addStretch();
  Buttons->addWidget(ApplyBtn);
  Buttons->addWidget(CancelBtn);
  Main->addLayout(Buttons);

  ChooseColor = [this](QColor& C) {
    const QColor N = QColorDialog::getColor(C, this);
    // getColor returns an invalid colour on cancel; C is then left alone and false tells the
    // caller to skip repainting.
    if (!N.isValid()) return false;
    C = N;
    return true;
  };
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnFullView, &QPushButton::clicked, this, [this] { btnFullViewClick(); });
  connect(cbAbscissa, &QComboBox::currentIndexChanged, this, [this] { cbAbscissaChange(); });
  // clicked is sent for user actions but not for setChecked(), so code that fills these check
  // boxes has to call cbFilterClick and cbAutoStepXClick itself to update the enabled states.
  connect(cbFilter, &QCheckBox::clicked, this, [this] { cbFilterClick(); });
  for (QCheckBox* C : {cbAutoStepX, cbAutoStepY, cbAutoScaleX, cbAutoScaleY})
    connect(C, &QCheckBox::clicked, this, [this] { cbAutoStepXClick(); });
  // QLabel has no double-click signal, so eventFilter catches the event instead.
  imJustBackColor->installEventFilter(this);
  imJustFontColor->installEventFilter(this);
  connect(btnBackGroundColor, &QPushButton::clicked, this, [this] { imBackColorClick(); });
  connect(btnTextColor, &QPushButton::clicked, this, [this] { imFontColorClick(); });
  connect(seFontSize, &QSpinBox::valueChanged, this, [this] { seFontSizeChange(); });
  connect(PageControlDesign, &QTabWidget::currentChanged, this,
          [this] { PageControlDesignChange(); });
  connect(btnSetDefaultSettings, &QPushButton::clicked, this,
          [this] { btnSetDefaultSettingsClick(); });
  // Inside this constructor the call reaches this class's FormCreate even when a derived dialog is
  // being built; a derived class runs its own version from its own constructor.
  FormCreate();
}

TGeneralGrParamFrm::~TGeneralGrParamFrm() = default;

// Records the field as well as focusing it, so it can still be read from FocusedControl after Qt's
// focus has moved.
void TGeneralGrParamFrm::FocusControl(QWidget* W) {
  FocusedControl = W;
  W->setFocus();
}

// Stops at the first failure with one message. Area bounds must differ, whereas the X interval may
// have equal ends and is tested whether or not cbFilter is checked. Blank fields read as 0, so a
// blank X pair fails with 0 >= 0 and a blank step with 0 <= 0.
bool TGeneralGrParamFrm::SelfCheck() {
  if (XMin->Value() >= XMax->Value() || YMin->Value() >= YMax->Value()) {
    ErrorBox(GraphResString(30001));
    return false;
  }
  if (ceFilter_Min->Value() > ceFilter_Max->Value()) {
    ErrorBox(GraphResString(30002));
    return false;
  }
  // The steps are checked also when automatic stepping is chosen.
  for (TCalcEdit* E : {ceStepX, ceStepY})
    if (E->Value() <= 0) {
      FocusControl(E);
      ErrorBox(GraphResString(30003));
      return false;
    }
  return true;
}

void TGeneralGrParamFrm::ApplyBtnClick() {
  // SelfCheck is virtual, so TFilterGrParamFrm adds its band test to this handler without
  // replacing it.
  if (SelfCheck()) accept();
}

// Brings the three tab controls to their first pages and redraws the samples. Colours and font
// size have to be set before this call to show up in them.
void TGeneralGrParamFrm::ShowFirstPages() {
  PageControl->setCurrentIndex(0);
  PageControlAxes->setCurrentIndex(0);
  PageControlDesign->setCurrentIndex(0);
  PaintSwatches();
}

void TGeneralGrParamFrm::btnFullViewClick() {
  // The cast gives null when there is no owner or it is not a graph window; the button then does
  // nothing.
  auto* W = dynamic_cast<TVXCurvesGraphs*>(OwnerWindow);
  if (!W) return;
  double X0, X1, Y0, Y1;
  bool HasX, HasY;
  W->GetDataBounds(X0, X1, Y0, Y1, HasX, HasY);
  // The axes are handled apart, so one without data keeps the bounds typed in.
  if (HasX) {
    XMin->SetValue(X0);
    XMax->SetValue(X1);
  }
  if (HasY) {
    // Y gets a margin of 2 % of each bound's own size. fabs makes it point outward for negative
    // bounds as well: -10 and 50 become -10.2 and 51, where a signed product would give -9.8. A
    // bound of 0 gets no margin.
    YMin->SetValue(Y0 - 0.02 * std::fabs(Y0));
    YMax->SetValue(Y1 + 0.02 * std::fabs(Y1));
  }
}

void TGeneralGrParamFrm::cbAbscissaChange() { cbAbscissa->setToolTip(cbAbscissa->currentText()); }

void TGeneralGrParamFrm::cbFilterClick() {
  const bool On = cbFilter->isChecked();
  for (QWidget* W : std::initializer_list<QWidget*>{ceFilter_Min, ceFilter_Max, l1, l2, l3})
    W->setEnabled(On);
}

// Serves four check boxes by recomputing all their dependent states, so it need not know which one
// was clicked and can also be called after the boxes are filled.
void TGeneralGrParamFrm::cbAutoStepXClick() {
  lbStepX->setEnabled(!cbAutoStepX->isChecked());
  ceStepX->setEnabled(!cbAutoStepX->isChecked());
  lbStepY->setEnabled(!cbAutoStepY->isChecked());
  ceStepY->setEnabled(!cbAutoStepY->isChecked());
  ceScaleX->setEnabled(!cbAutoScaleX->isChecked());
  ceScaleY->setEnabled(!cbAutoScaleY->isChecked());
}

void TGeneralGrParamFrm::imBackColorClick() {
  // ChooseColor edits the member in place. An empty function or a cancelled choice leaves both the
  // colour and the samples unchanged.
  if (ChooseColor && ChooseColor(ColorDialogBack)) PaintSwatches();
}

void TGeneralGrParamFrm::imFontColorClick() {
  if (ChooseColor && ChooseColor(ColorDialogFont)) PaintSwatches();
}

void TGeneralGrParamFrm::PageControlDesignChange() {
  if (PageControlDesign->currentIndex() == 2) PaintSwatches();
}

void TGeneralGrParamFrm::btnSetDefaultSettingsClick() {
  // The dialog passes itself, which gives the handler access to the controls; with no handler set
  // the button has no effect.
  if (OnSetDefaultSettings) OnSetDefaultSettings(this);
}

bool TGeneralGrParamFrm::eventFilter(QObject* Watched, QEvent* E) {
  // A double click on a swatch opens its colour dialog.
  if (E->type() == QEvent::MouseButtonDblClick) {
    if (Watched == imJustBackColor) {
      imBackColorClick();
      // Returning true ends the handling of the double click here; events not taken go on to
      // QDialog.
      return true;
    }
    if (Watched == imJustFontColor) {
      imFontColorClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, E);
}

void TGeneralGrParamFrm::keyPressEvent(QKeyEvent* E) {
  // Enter in the font size field would otherwise reach QDialog, which presses the default OK
  // button; here it just redraws the sample.
  if (seFontSize->hasFocus() && (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)) {
    PaintSwatches();
    return;
  }
  QDialog::keyPressEvent(E);
}

// Redraws both colour swatches and the sample text from the two colour members and the font size.
// The pictures are snapshots, so a later colour change needs another call.
void TGeneralGrParamFrm::PaintSwatches() {
  auto Fill = [](QLabel* L, const QColor& C) {
    QPixmap P(L->size());
    P.fill(C);
    L->setPixmap(P);
  };
  Fill(imJustBackColor, ColorDialogBack);
  Fill(imJustFontColor, ColorDialogFont);
  Example = QImage(imExample->size(), QImage::Format_RGB32);
  Example.fill(ColorDialogBack);
  QPainter P(&Example);
  QFont F(QStringLiteral("DejaVu Sans"));
  // Points are converted to pixels at 96 dots per inch: 12 becomes 16, and 10 becomes 13.33,
  // rounded to 13. The lower bound of 1 keeps the size valid, since Qt does not accept a pixel
  // size of 0 or less.
  F.setPixelSize(std::max(1, static_cast<int>(std::lround(seFontSize->value() * 96.0 / 72.0))));
  P.setFont(F);
  P.setPen(ColorDialogFont);
  const QFontMetrics M(F);
  const QString Text = QStringLiteral("123");
  const int W = M.horizontalAdvance(Text);
  // The text's bottom 2 pixels above the image's bottom edge.
  P.drawText((Example.width() - W) / 2, Example.height() - 2 - M.descent(), Text);
  P.drawLine(5, 5, Example.width() - 5, 5);
  // Painting ends before the image is copied to a pixmap, so the painter no longer holds it.
  P.end();
  imExample->setPixmap(QPixmap::fromImage(Example));
}

// ---- the visible-area dialog ----

TGrWinParamFrm::TGrWinParamFrm(QWidget* Parent) : QDialog(Parent) {
  auto* Main = new QVBoxLayout(this);
  Grid = new QCheckBox(this);
  Main->addWidget(Grid);
  GroupBox2 = new QGroupBox(this);
  auto* L = new QGridLayout(GroupBox2);
  // SetValue rounds to three decimals here, so a bound of 0.12345 is shown and read back as 0.123.
  XMin = new TCalcEdit(GroupBox2, 3);
  XMax = new TCalcEdit(GroupBox2, 3);
  YMin = new TCalcEdit(GroupBox2, 3);
  YMax = new TCalcEdit(GroupBox2, 3);
  L->addWidget(XMin, 0, 0);
  L->addWidget(new QLabel(U("< X <"), GroupBox2), 0, 1);
  L->addWidget(XMax, 0, 2);
  L->addWidget(YMin, 1, 0);
  L->addWidget(new QLabel(U("< Y <"), GroupBox2), 1, 1);
  L->addWidget(YMax, 1, 2);
  Main->addWidget(GroupBox2);
  auto* B = new QHBoxLayout;
  ApplyBtn = new QPushButton(this);
  CancelBtn = new QPushButton(this);
  ApplyBtn->setDefault(true);
  B->addStretch();
  B->addWidget(ApplyBtn);
  B->addWidget(CancelBtn);
  Main->addLayout(B);
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

// Sets the texts from the language table. It needs the widgets, so the constructor calls it last.
void TGrWinParamFrm::FormCreate() {
  setWindowTitle(QString::fromStdString(LoadString(766)));
  Grid->setText(QString::fromStdString(LoadString(758)));
  ApplyBtn->setText(QString::fromStdString(LoadString(765)));
  CancelBtn->setText(QString::fromStdString(LoadString(764)));
  GroupBox2->setTitle(QString::fromStdString(LoadString(759)));
}

void TGrWinParamFrm::ApplyBtnClick() {
  // Both axes are tested even if X fails, so two messages can follow one another, and
  // FocusedControl then ends as YMin. Equal bounds are refused.
  bool Valid = true;
  if (XMin->Value() >= XMax->Value()) {
    FocusedControl = XMin;
    XMin->setFocus();
    ErrorBox(LoadString(760));
    Valid = false;
  }
  if (YMin->Value() >= YMax->Value()) {
    FocusedControl = YMin;
    YMin->setFocus();
    ErrorBox(LoadString(760));
    Valid = false;
  }
  if (Valid) accept();
}

// ---- shared images ----

TdmGraph* dmGraph = nullptr;

TdmGraph::TdmGraph(QObject* Parent) : QObject(Parent) {
  // The pin: lying (not pinned) or upright (pinned).
  for (int k = 0; k < 2; ++k) {
    QImage& I = ImageList[static_cast<size_t>(k)];
    I = QImage(18, 18, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before painting; the ARGB32 format keeps
    // the area around the pin transparent.
    I.fill(Qt::transparent);
    QPainter P(&I);
    P.setPen(QPen(Qt::black, 1));
    P.setBrush(QColor(192, 0, 0));
    if (k == 0) {
      P.drawEllipse(QRect(11, 5, 5, 7));
      P.drawLine(2, 8, 11, 8);
      P.drawLine(9, 5, 9, 11);
    } else {
      P.drawEllipse(QRect(6, 1, 7, 5));
      P.drawLine(9, 6, 9, 16);
      P.drawLine(6, 8, 12, 8);
    }
  }
  for (int k = 0; k < 8; ++k) {
    // Image k shows marker k, as the same number goes to DrawMarker. RGB32 stores no transparency,
    // hence the white background.
    QImage& I = ImageListMarkers[static_cast<size_t>(k)];
    I = QImage(15, 15, QImage::Format_RGB32);
    I.fill(Qt::white);
    QPainter P(&I);
    P.setPen(QPen(Qt::black, 1));
    TVXCurvesGraphs::DrawMarker(k, 9, 7, 7, P, Qt::black, true);
  }
  // The constructor registers the object itself, so the newest instance is the one GraphDataModule
  // returns.
  dmGraph = this;
}

TdmGraph::~TdmGraph() {
  // Cleared only if it still points here, so that deleting an older instance does not cut off a
  // newer one.
  if (dmGraph == this) dmGraph = nullptr;
}

TdmGraph& GraphDataModule() {
  // The result of new is not stored, since the constructor sets dmGraph. The application object
  // becomes the parent and deletes the module, so it has to exist before the first call; with a
  // null parent nothing would own the module.
  if (!dmGraph) new TdmGraph(QCoreApplication::instance());
  return *dmGraph;
}
