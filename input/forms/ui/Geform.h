// The graphic element editor: the list of the elements of one graphic
// object, the kind of the current element with the detail form of that kind
// docked in "Параметры", and the properties every element has: placement,
// colours, shininess, wire frame and line width, visible side, mass mode,
// shell thickness, wire section and density.
#pragma once

#include <QColor>

#include <array>
#include <functional>
#include <set>

#include "foundation/OwningLists.h"
#include "input/forms/ui/DListFrm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TGraphicElement;
class TInpGraphicObject;
class TGrEForm;

// The base of the detail forms of the element kinds: the element the form
// edits (the editor's current element) and the editor that docks it.
class TGEDetailForm : public TDataForm {
 public:
  explicit TGEDetailForm(TGrEForm* Editor);
  TGrEForm* Editor() const { return FEditor; }
  TGraphicElement* Element() const;

  // The text parameter of an expression field's tag (nullptr: none).
  virtual std::string* TextOfTag(int32_t Tag) {
    (void)Tag;
    return nullptr;
  }
  void edConstExprExit(QObject* Sender) override { CommitExpression(Sender); }
  void edParGOExprExit(QObject* Sender) override { CommitExpression(Sender); }
  void edCurveExprExit(QObject* Sender) override { CommitExpression(Sender); }

 protected:
  // A field's text after its test: stored into TextOfTag when it changed,
  // with a change reported. False when the test failed.
  bool CommitExpression(QObject* Sender);
  // The controls of the forms, in a form layout on the data panel.
  QFormLayout* Rows(QWidget* Box = nullptr);
  TVxEdit* AddEdit(QFormLayout* L, const char* Label, int32_t Tag,
                   TExpressionType Kind = etAdvancedConst, const char* Hint = nullptr);
  QSpinBox* AddCount(QFormLayout* L, const char* Label, int32_t Min, int32_t Max, int32_t Step,
                     int32_t Tag);
  QDoubleSpinBox* AddReal(QFormLayout* L, const char* Label, double Min, double Max, double Step,
                          int32_t Decimals, int32_t Tag);
  // Shows Text with its value hint, without change handling.
  void ShowText(TVxEdit* E, const std::string& Text);
  // Three sizes along x, y, z (Tags 1..3 of their edits): shown in the
  // edits, read back from them, and the text of a Tag (nullptr for no sizes
  // or another Tag).
  void ShowSizes(const std::array<TVxEdit*, 3>& Edits, const std::array<std::string, 3>& Sizes);
  static void ReadSizes(const std::array<TVxEdit*, 3>& Edits, std::array<std::string, 3>& Sizes);
  static std::string* SizeOfTag(std::array<std::string, 3>* Sizes, int32_t Tag);

 private:
  TGrEForm* FEditor;
};

class TGrEForm : public TDataListForm {
 public:
  explicit TGrEForm(QWidget* Owner);
  ~TGrEForm() override;

  // The detail forms by element kind 0..10; an empty entry has none.
  std::array<std::function<TGEDetailForm*(TGrEForm*)>, 11> DetailFormClasses;
  int32_t ShownKind = -1;
  int32_t LastShownIndex = -1;
  int32_t AssignProperty = 0;
  std::set<int32_t> AllowedMassModes;
  TInpGraphicObject* GraphicObject = nullptr;
  // The object's elements as the list form walks them; the object owns them.
  TOOList ElementList;

  QComboBox* cbGEType = nullptr;
  QTabWidget* pcGE = nullptr;
  QWidget *tsParameters = nullptr, *tsColors = nullptr, *tsPosition = nullptr,
          *tsMaterial = nullptr, *tsTexture = nullptr;
  QComboBox *cbRot1 = nullptr, *cbRot2 = nullptr, *cbRot3 = nullptr;
  QDoubleSpinBox *seAngle1 = nullptr, *seAngle2 = nullptr, *seAngle3 = nullptr;
  TVxEdit *edTranslX = nullptr, *edTranslY = nullptr, *edTranslZ = nullptr;
  TVxEdit *edTranslX2 = nullptr, *edTranslY2 = nullptr, *edTranslZ2 = nullptr;
  QGroupBox* rgVisibleSide = nullptr;
  std::array<QRadioButton*, 3> rgVisibleSideItems{};
  QPushButton *PanelDiffuse = nullptr, *PanelSpecular = nullptr, *PanelEmissive = nullptr,
              *PanelAmbient = nullptr;
  QToolButton* BitBtn1 = nullptr;
  QMenu* puStdColors = nullptr;
  QMenu* puAssignToAll = nullptr;
  QScrollBar *ScrollBarShininess = nullptr, *ScrollBarTransparency = nullptr;
  QLabel *Label9 = nullptr, *LabelTransValue = nullptr;
  QCheckBox* chkWired = nullptr;
  QSpinBox* seLineWidth = nullptr;
  QRadioButton *rbSolid = nullptr, *rbFlat = nullptr, *rbWired = nullptr;
  QDoubleSpinBox *ceWidth = nullptr, *ceSection = nullptr, *ceDensity = nullptr;
  QComboBox* cbMaterial = nullptr;
  QLineEdit* feTexture = nullptr;
  // The colour of the colour dialog: the last one chosen with OK, or the
  // colour of the panel that opened a cancelled dialog; lime at first.
  QColor ColorDialogCAC = QColor(0, 255, 0);
  // Runs the colour dialog on the colour; false when cancelled (tests
  // answer it).
  std::function<bool(QColor&)> ColorDialog;

  TGraphicElement* Element() const;
  TGEDetailForm* Detail() const { return dynamic_cast<TGEDetailForm*>(DetailForm); }
  // Shows the elements of Object (nullptr: none).
  void SetGraphicObject(TInpGraphicObject* Object);

  void ShowKind(int32_t Kind);
  void cbGETypeChange();
  std::string ElementCaption(TGraphicElement* E) const;
  void SetCurrentData(TBasicElement* Data) override;
  void UpdateList() override;
  bool SaveToElement(TBasicElement* Data) override;
  void SetModified(bool Value) override;
  void SetElementList(TOOList* List) override;
  void SetMassModes(const std::set<int32_t>& Modes);
  void ShowAppearanceTabs(bool Visible);
  void SelectPickedElement(TBasicElement* E);

  void edConstExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbRot1Change(int32_t Tag);
  void rgVisibleSideClick(int32_t Item);
  void PanelColorClick(int32_t Tag);
  void StdColor(int32_t Tag);
  void ScrollBarShininessChange();
  void ScrollBarTransparencyChange();
  void chkWiredClick();
  void seLineWidthChange();
  void MassModeClick(int32_t Mode);  // rbSolidClick, rbFlatClick, rbWiredClick
  void ceWidthChange();
  void ceSectionChange();
  void ceDensityChange();
  void cbMaterialChange();
  // A right click on a colour panel (Tag 1..4) or the shininess bar (5).
  void PanelColorMouseDown(int32_t Tag, const QPoint& Global);
  void miAssignToAllClick();

  // The standard colours of puStdColors (red, green, blue, opacity).
  static const std::array<std::array<float, 4>, 14> StdColors;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowPlacement();
  void ShowColours();
  void ShowMassMode();
  bool Updating() const { return Loading; }
};

// The caption of the colour panel of a packed colour.
void PaintColorPanel(QPushButton* Panel, const QColor& Colour);

// The controls of a placement page: a shift, three turns (the axis and the
// angle of each) and a shift after the turns.
struct TPlacementControls {
  std::array<TVxEdit**, 3> Shift, ShiftAfter;
  std::array<QComboBox**, 3> Axes;
  std::array<QDoubleSpinBox**, 3> Angles;
};
// Fills Page with the placement controls of a graphic element or object,
// bound to the handlers of Form: the shift edits Tag 1..3, the angles Tag
// 1..3, the shift after the turns Tag 4..6; a chosen axis calls OnAxis with
// its turn 0..2. Returns the group of the turns.
QGroupBox* BuildPlacementPage(TDataForm* Form, QWidget* Page, const TPlacementControls& C,
                              std::function<void(int32_t)> OnAxis);
