// The variable wizard: one page per kind of variable with the controls that
// choose the element, the quantity, the component and the frames, a tree of
// the model's elements of the page's kind, the name and comment of the next
// variable, and a container of the variables made so far, from which they
// are dragged into lists, graph windows and tables.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/ui/ElemListFrm.h"
#include "sim/variables/VariableInfo.h"
#include "sim/variables/ui/VXListView.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class TWrappedTabBar;
class QToolButton;
class QTreeWidget;
class TExprForm;
class TListForm;

constexpr int32_t WizardKindCount = 23;

// A group of radio buttons with an item index (-1: none), as the wizard's
// quantity and component choices are.
class TChoiceGroup : public QGroupBox {
 public:
  TChoiceGroup(const QString& Caption, const QStringList& Items, QWidget* Parent, int Columns = 1);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t Index);  // without the click handler
  int32_t Count() const { return int32_t(Buttons.size()); }
  QStringList Items() const;
  void SetItems(const QStringList& Items);
  void SetItemText(int32_t Index, const QString& Text);
  std::function<void()> OnClick;

 private:
  QButtonGroup* Group;
  std::vector<class QRadioButton*> Buttons;
  int Columns;
};

// An edit with a button (the body pickers and the name and comment edits).
class TButtonEdit : public QWidget {
 public:
  TButtonEdit(QWidget* Parent, bool ReadOnly);
  QLineEdit* Edit;
  QToolButton* Button;
  QString text() const { return Edit->text(); }
  void setText(const QString& T) { Edit->setText(T); }
};

class TVChoiceFrm;

// The container: a list view whose drags tell the wizard of their start
// and end, and whose Delete key deletes the selected entries.
class TContainerView : public TVXListView {
 public:
  TContainerView(TVChoiceFrm* AForm, QWidget* Parent) : TVXListView(Parent), Form(AForm) {}

 protected:
  void startDrag(Qt::DropActions Actions) override;
  void keyPressEvent(QKeyEvent* E) override;

 private:
  TVChoiceFrm* Form;
};

class TVChoiceFrm : public QWidget {
 public:
  explicit TVChoiceFrm(QWidget* Owner = nullptr);
  ~TVChoiceFrm() override;

  // Pages and their controls.
  QTabWidget* pcData = nullptr;
  TWrappedTabBar* pcDataBar = nullptr;  // the buttons of pcData's pages
  QWidget *tsCoord, *tsRelAngularVar, *tsReactions, *tsRelLinVar, *tsLoco, *tsAFrc, *tsBFrc,
      *tsLFrc, *tsUvars, *tsExpression, *tsIdentifiers, *tsGearing, *tsContactForce,
      *tsVectorBlocks, *tsJFrc, *tsLocoRelativeTrack;
  TChoiceGroup* DerTG;
  QLineEdit* edCoorVars;
  TChoiceGroup *AngVTypeGroup, *AngVCompGroup;
  TButtonEdit *AngVBd2Edit, *AngVBdRefEdit;
  QCheckBox* CheckBox2;
  QLineEdit* edAngVars;
  TChoiceGroup *RRadioGroup1, *RRadioGroup2;
  TButtonEdit* RBdRefEdit;
  QComboBox* cbRFrcAddonBody;
  QLineEdit* edReacVars;
  TChoiceGroup *RLinVarRG1, *RLinVarRG2;
  std::array<QLineEdit*, 6> PointEdits;  // RxCalcEdit .. R2zCalcEdit, tags 1..6
  QLineEdit *RxCalcEdit, *RyCalcEdit, *RzCalcEdit, *R2xCalcEdit, *R2yCalcEdit, *R2zCalcEdit;
  QWidget* PanelPoint2;
  TButtonEdit *RLinBd2Edit, *RLinBdRefEdit;
  QLineEdit* edLinVars;
  QTreeWidget* lvLoco;
  QWidget* PanelLoco;
  QComboBox* LocoCombo1;
  TChoiceGroup* RGLoco1;
  TChoiceGroup *RGAFrc1, *RGAFrc2;
  TButtonEdit* AFrcBdRefEdit;
  QComboBox* cbAFrcAddonBody;
  QLineEdit* edAfrcVars;
  TChoiceGroup* RGBFrc1;
  TButtonEdit* ceFrcBDRef;
  QComboBox* cbBFrcAddonBody;
  QLineEdit* edBfrcVars;
  TChoiceGroup *grLfrcType, *RGLFrc1;
  TButtonEdit* LFrcBdRefEdit;
  QComboBox* cbLFrcActsOnBody;
  QLabel* lbLFrcActsOnBody;
  QLineEdit* edLFrcVars;
  QTabWidget* pcUserVars;
  QWidget *tsUserVars, *tsUserVectors;
  QSpinBox* seUserVars;
  QLineEdit* edVectorName;
  QWidget* ExprPanel;
  QStatusBar* ExprStatusBar;
  QLineEdit* edIdentVars;
  TChoiceGroup *gbSFrcLocalType, *rgTireForceType, *rgSfrcComponent;
  TButtonEdit* ceGearBDRef;
  QComboBox* cbGearActsOnBody;
  QLineEdit* edGearVars;
  QTabWidget* pcCFRC;
  QWidget *tsBodyContact, *tsCSingleFrc, *panelCFrcSingleData;
  TChoiceGroup *rgContactVariable, *rgCForceActsOn, *grCSingleFrcType, *rgCFrcType,
      *rgCFrcComponent;
  QLineEdit *edCFrcPointX, *edCFrcPointY, *edCFrcPointZ, *edCBodyVars, *edCSingleVars;
  QLabel* lbCFrcIndex;
  QComboBox* cbCFrcIndex;
  TButtonEdit* ceCFrcBodyRef;
  std::array<QCheckBox*, 5> VectorSetChecks;  // tags 1..5
  QCheckBox *chkApplied, *chkReaction, *chkInertia;
  TChoiceGroup *rgJFrcType, *rgJFrcComponent;
  TButtonEdit* ceJFrcBdRef;
  QComboBox* cbJFrcActsOnBody;
  QLineEdit* edJFrc;
  TChoiceGroup *rgTrackKinemType, *rgTrackKinemComponent;
  QLineEdit *seRTX, *seRTY, *seRTZ;
  QCheckBox* chkUncompensatedAcc;
  QLineEdit* edLocoRelativeTrack;
  // Below the pages.
  TButtonEdit *VIdentEdit, *CommentEdit;
  QPushButton *AddBtn, *AddStdBtn;
  QWidget* PanelForList;
  TContainerView* Container;
  QMenu* pmContainer;
  QAction *miDelete, *miClear, *miSelectAll;

  // Fields.
  int32_t SavedHintHidePause = 0;
  uint8_t PickKind = 0;
  TElemListFrm* PickerForm = nullptr;
  int32_t PickedIndex = -2;
  int32_t PickedSubsystem = 0;
  std::string PickedText;
  bool Closable = true;
  TStringList* TreeList = nullptr;
  TElemListFrm* ElementTree = nullptr;
  std::string SelectedText;
  QLineEdit* ElementEdit = nullptr;
  std::array<TObject*, WizardKindCount> SelectedElements{};
  bool RemoveAfterDrag = false;
  bool AltDown = false;
  TListForm* BodySetForm = nullptr;
  std::vector<std::pair<std::string, TObject*>> BodyNames;
  TExprForm* ExprForm = nullptr;
  std::array<std::unique_ptr<TVariableInfo>, WizardKindCount> Infos;
  std::array<QComboBox*, WizardKindCount> ActsOnBoxes{};
  int32_t CurrentKind = 11;

  TVariableInfo& Info(int32_t Kind) { return *Infos[size_t(Kind)]; }
  // The variable of container entry Index.
  TCustomVariable* ContainerVariable(int32_t Index) const;
  int32_t ContainerCount() const;

  // Shows page Page (with its sub-page handlers) as the user would.
  void ShowDataPage(QWidget* Page);
  void FormActivate();
  void FormDeactivate();
  bool FormCloseQuery() const { return Closable; }
  void pcDataChange();
  void pcCFRCChange();
  void pcUserVarsChange();
  void TypeGroupClick(TChoiceGroup* Sender);
  void ComponentGroupClick(TChoiceGroup* Sender);
  void RLinVarRG1Click();
  void grLfrcTypeClick();
  void rgContactVariableClick();
  void rgCSingleFrcTypeClick();
  void rgCFrcTypeClick();
  void cbCFrcIndexChange();
  void cbFrcActsOnBodyChange(QComboBox* Sender);
  void ROChange(QLineEdit* Sender);
  void LocoCombo1Change();
  void UVarsEditChange();
  void VectorSetClick(QCheckBox* Sender);
  void CheckBox2Click();
  void chkUncompensatedAccClick();
  void Bd2EditButtonClick(TButtonEdit* Sender);
  void BdRefEditButtonClick(TButtonEdit* Sender);
  void ceCFrcBodyRefButtonClick();
  void VIdentEditButtonClick();
  void CommentEditButtonClick();
  // Ctrl+Down in a body edit clicks its button; Ctrl+Enter in the name or
  // comment edit makes the standard text. True when the key was taken.
  bool ceCoordKeyDown(TButtonEdit* Sender, int Key, Qt::KeyboardModifiers Modifiers);
  bool VIdentEditKeyDown(TButtonEdit* Sender, int Key, Qt::KeyboardModifiers Modifiers);
  void lvLocoChange();
  bool lvLocoChanging(int32_t Row) const;
  // Ctrl+C in the railway list: true when a code word was copied.
  bool lvLocoKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  void AddBtnClick();
  void AddStdBtnClick();
  void ContainerStartDrag();
  void ContainerEndDrag();
  void miDeleteClick() { DeleteItems(false); }
  void miClearClick() { DeleteItems(true); }
  void miSelectAllClick();
  void pmContainerPopup();

  // The pop-up body picker under Edit: Index and Subsystem take the chosen
  // body; false when none was chosen.
  bool PickElement(int32_t Kind, int32_t& Index, TButtonEdit* Edit, int32_t& Subsystem);
  void PickerSelect(QTreeWidget* Sender, bool& Close);
  void FillTree();
  void TreeSelect();
  // What TreeSelect applies to the working descriptor of the current kind.
  void ApplyTreeChoice();
  // Selects the tree node of Data (an element, or for the coordinates and
  // the wheels the node's text) and applies it.
  bool SelectTreeText(const std::string& Text);
  bool SelectTreeData(TObject* Data);
  bool MakeContainerVariable(int32_t Kind);
  void DeleteItems(bool All);
  void SetSpecialForceTypes(int32_t Type);

 protected:
  void closeEvent(QCloseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void keyReleaseEvent(QKeyEvent* E) override;
  bool event(QEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  std::vector<TButtonEdit*> BodyEdits() const;
  void FormCreate();
  void BuildPages();
  bool SelectFirstElement(int32_t Kind, int32_t ElementKind, QLineEdit* Edit, TButtonEdit* RefEdit,
                          QComboBox* ActsOn);
  void FillActsOn(int32_t Kind, TObject* Element);
  void SetStandardTexts(int32_t Kind);
  void ApplySpecialForceType(int32_t Type);
  QLineEdit* PageEdit(int32_t Kind) const;
  int32_t PageKind(QWidget* Page) const;
  void AddEntry(TCustomVariable* V);
  bool ApplyElement(TObject* E, int32_t EKind, int32_t& Subs, int32_t& IElem,
                    std::string& Text) const;
  bool FClosing = false;
};

// The word Text without its characters below code 32.
std::string StripControlChars(const std::string& Text);

// The wizard for the open model, shown as a child of the main window; text
// 426 and nil without an open model; nil in a batch run.
TVChoiceFrm* OpenVariableWizard();
