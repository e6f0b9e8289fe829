// The parameter dialogs of graph windows: the general dialog that the window
// of variables fills and applies back, the visible-area dialog of the plot
// windows, and the images the graph windows share (pin glyphs, markers).
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// An edit of a real number: shows the value with up to Decimals digits after
// the point, trailing zeros dropped.
class TCalcEdit : public QLineEdit {
 public:
  explicit TCalcEdit(QWidget* Parent = nullptr, int32_t ADecimals = 10);
  int32_t Decimals;
  // The typed number; 0 when the text is no number.
  double Value() const;
  void SetValue(double V);
};

// Two or more exclusive choices in a titled box.
class TGraphRadioGroup : public QWidget {
 public:
  TGraphRadioGroup(const QString& Title, const QStringList& Items, int32_t Columns,
                   QWidget* Parent = nullptr);
  QGroupBox* Box;
  QButtonGroup* Group;
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t I);
};

class TGeneralGrParamFrm : public QDialog {
 public:
  // Owner: the graph window that opens the dialog.
  explicit TGeneralGrParamFrm(QWidget* Owner);
  ~TGeneralGrParamFrm() override;

  QWidget* OwnerWindow;
  QTabWidget* PageControl;
  QTabWidget* PageControlAxes;
  QTabWidget* PageControlDesign;
  // "Окно"
  QComboBox* cbAbscissa;
  QLineEdit* EditCaption;
  TCalcEdit *XMin, *XMax, *YMin, *YMax;
  QPushButton* btnFullView;
  QCheckBox* chkFixedRegion;
  // "Оси" / "Стиль"
  QCheckBox* cbSquare;
  QCheckBox *cbLogarithmicX, *cbLogarithmicY;
  QCheckBox* cbGrid;
  TGraphRadioGroup* sgGridStyle;
  QCheckBox* cbFilter;
  TCalcEdit *ceFilter_Min, *ceFilter_Max;
  QLabel *l1, *l2, *l3;
  QCheckBox* cbAdditionalGrid;
  QCheckBox* cbScaleFactors;
  // "Оси" / "Разметка"
  QCheckBox* cbAutoStepX;
  TCalcEdit* ceStepX;
  QLabel* lbStepX;
  QCheckBox* cbAutoStepY;
  TCalcEdit* ceStepY;
  QLabel* lbStepY;
  QCheckBox* cbAutoScaleX;
  TCalcEdit* ceScaleX;
  QCheckBox* cbAutoScaleY;
  TCalcEdit* ceScaleY;
  QLineEdit *EdNameX, *edNameY;
  // "Оформление" / "Общие"
  QSpinBox* seFontSize;
  QLabel* imJustBackColor;
  QPushButton* btnBackGroundColor;
  QLabel* imJustFontColor;
  QPushButton* btnTextColor;
  QLabel* imExample;
  QSpinBox *seAxesWidth, *seFrameWidth, *seGraphsWidth, *seSelectedWidth;
  // "Оформление" / "Поля"
  QSpinBox *seOfsTop, *seOfsBottom, *seOfsLeft, *seOfsRight;
  // "Оформление" / "Параметры страницы"
  QDoubleSpinBox *sePrnOfsTop, *sePrnOfsBottom, *sePrnOfsLeft, *sePrnOfsRight;
  TGraphRadioGroup* rgPrintOrientation;
  // Below the pages.
  QPushButton* ApplyBtn;
  QPushButton* CancelBtn;
  QPushButton* btnSetDefaultSettings;
  // The colours the two colour dialogs hold.
  QColor ColorDialogBack = Qt::white;
  QColor ColorDialogFont = Qt::blue;
  // Asks for a colour starting from the given one; false when cancelled.
  // A seam for tests; Qt's colour dialog otherwise.
  std::function<bool(QColor&)> ChooseColor;
  // The control the last check sent the focus to.
  QWidget* FocusedControl = nullptr;
  // The owner's handler that makes the dialog's settings the defaults.
  std::function<void(TGeneralGrParamFrm*)> OnSetDefaultSettings;

  virtual void FormCreate() {}
  // The checks of the typed values, in order; false after the first error
  // box (graph texts 30001-30003).
  virtual bool SelfCheck();
  // The first page of every page control; swatches and preview repainted.
  virtual void ShowFirstPages();

  void ApplyBtnClick();
  void btnFullViewClick();
  void cbAbscissaChange();
  void cbFilterClick();
  void cbAutoStepXClick();
  void cbAutoLeftFieldClick() { cbAutoStepXClick(); }
  void imBackColorClick();
  void imFontColorClick();
  void seFontSizeChange() { PaintSwatches(); }
  void PageControlDesignChange();
  void btnSetDefaultSettingsClick();
  // Fills the swatches and draws the preview: the background colour, "123"
  // in the text colour at the chosen size, centred, 2 pixels above the
  // bottom, and a line from (5, 5) to (width - 5, 5).
  void PaintSwatches();
  QImage ExampleImage() const { return Example; }

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  QImage Example;
  void FocusControl(QWidget* W);
};

// The visible area of a plot window with its grid switch.
class TGrWinParamFrm : public QDialog {
 public:
  explicit TGrWinParamFrm(QWidget* Parent = nullptr);
  QCheckBox* Grid;
  QGroupBox* GroupBox2;
  TCalcEdit *XMin, *XMax, *YMin, *YMax;
  QPushButton* ApplyBtn;
  QPushButton* CancelBtn;
  QWidget* FocusedControl = nullptr;

  // The language texts of the form.
  void FormCreate();
  // Closes with OK when both ranges are valid; each crossed range gives its
  // own message (language text 760) and focuses its lower bound.
  void ApplyBtnClick();
  void CBUseRangeClick() {}
};

// The images graph windows share: the pin glyphs of the tool panel (0 not
// pinned, 1 pinned; 18 x 18) and the marker images (kind k, 15 x 15, on
// white).
class TdmGraph : public QObject {
 public:
  explicit TdmGraph(QObject* Parent = nullptr);
  ~TdmGraph() override;
  std::array<QImage, 2> ImageList;
  std::array<QImage, 8> ImageListMarkers;
};

// The newest graph data module, none before the first.
extern TdmGraph* dmGraph;
// dmGraph, created on first use with the application object as owner.
TdmGraph& GraphDataModule();
