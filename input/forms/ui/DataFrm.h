// The base form of every element editor of VxInput: the link to its model
// window and model, loading an element quietly, the modified state that
// climbs through the embedding forms to the model and the 3D view, and the
// shared handlers of expression edits, identifier names, combo boxes, spin
// edits and the verified grid of constant and time cells.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/ui/VXComps.h"

class QComboBox;
class QAbstractSpinBox;
class QTableWidget;
class QLineEdit;
class QBoxLayout;
class QPushButton;
class TBasicElement;
class TVXSimpleObject;
class TWizardForm;

// What the element forms need of VxInput's main window; the main window
// fills it when it is created and clears it when it goes.
struct TInputMainHooks {
  QWidget* MainWindow = nullptr;
  std::function<TVXSimpleObject*()> GetCurrentModel;
  std::function<void(TVXSimpleObject*)> SetCurrentModel;
  // Closes a model and removes it from the open models; the window is freed
  // only when asked to.
  std::function<void(TVXSimpleObject*, bool FreeWindow)> CloseModel;
  // True while the main window closes the program.
  std::function<bool()> IsClosing;
  std::function<void()> ResetPaletteButtons;
  // An insertion was cancelled in a model window: the pending element goes.
  std::function<void()> InsertionCancelled;
  // The data module's list of open windows.
  std::function<void(QWidget*)> RegisterWindow, UnregisterWindow, WindowCaptionChanged;
};
extern TInputMainHooks InputMainHooks;

// The expression editor behind every expression edit: shows the edit's
// text with the names offered and returns true with the new text in Text
// when confirmed. Installed by the expression editor; without it the edit
// buttons are disabled.
using TExpressionEditorHook =
    std::function<bool(std::string& Text, TExpressionType Kind, TVXSimpleObject* Model,
                       const std::vector<std::string>& Names)>;
extern TExpressionEditorHook ExpressionEditorHook;

class TDataForm : public QWidget {
  Q_OBJECT
 public:
  // Owner: the model window, a list form or another detail form.
  explicit TDataForm(QWidget* Owner);
  ~TDataForm() override;

  // Moved into the inspector by the model window; goes with the form.
  QPointer<QWidget> PanelData;

  TWizardForm* ModelWindow = nullptr;
  TBasicElement* CurrentData = nullptr;
  bool Modified = false;
  std::string EnterText;
  // An edit's check runs: the loss of focus its error box causes is no exit.
  bool FInExit = false;
  TVXSimpleObject* Model = nullptr;
  TDataForm* ParentForm = nullptr;
  // Makes an element of the class a list form creates, owned by the model.
  std::function<TBasicElement*(TBasicElement* Owner)> ElementClass;
  uint8_t ViewMode = 0;
  bool Loading = false;
  int32_t EditCol = 0, EditRow = 0;
  bool CellEdited = false;
  std::set<int32_t> ConstColumns, TimeColumns;
  int32_t HintCol = -1, HintRow = -1;
  bool Closing = false;
  QMenu* EditPopup = nullptr;
  bool RepaintView = true;
  std::function<void()> OnBodyChanged;
  // Nested SetModified calls over all forms.
  static int32_t ChangeDepth;
  // Repaints of the 3D view caused by SetModified (for tests).
  static int32_t ViewRepaints;

  // Virtual operations, in their order.
  virtual void edConstExprExit(QObject* Sender);
  virtual void edFunctionNameExit(QObject* Sender);
  virtual void edTFuncExit(QObject* Sender);
  virtual void edBFrcExprExit(QObject* Sender);
  virtual void edParGOExprExit(QObject* Sender);
  virtual void edCurveExprExit(QObject* Sender);
  virtual void edNumericExprExit(QObject* Sender);
  virtual void SpinEditChanged(QObject* Sender) { (void)Sender; }
  virtual void cDataModified(QObject* Sender) { (void)Sender; }
  virtual void ConstStringGridKeyDown(QTableWidget* Grid, int Key);
  virtual void ConstStringGridExit(QTableWidget* Grid);
  virtual void ConstStringGridSelectCell(QTableWidget* Grid, int ACol, int ARow, bool& CanSelect);
  virtual void ConstStringGridMouseMove(QTableWidget* Grid, int X, int Y);
  virtual void SetModified(bool Value);
  virtual void HideData(bool Hide);
  virtual void ApplyEdits() {}
  virtual bool SaveToElement(TBasicElement* Element) {
    (void)Element;
    return true;
  }
  void LoadQuietly(TBasicElement* Data);
  virtual void SetCurrentData(TBasicElement* Data);
  virtual void RefreshData();

  // Published handlers that are not virtual.
  void edExprEnter(QObject* Sender);
  void EdCExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdTExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdNExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdBFrcPascalExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdParGOPascalExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdCurvePascalExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdFunctionNameKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift);
  void EdCExprDblClick(QObject* Sender) { EditExpression(Sender); }
  void ChooseIdentifier(QObject* Sender) { EditExpression(Sender); }
  void EditExpression(QObject* Sender);
  // Keys of a combo box; true when the key was consumed.
  bool ComboBoxKeyDown(QComboBox* Combo, int Key);
  void ComboBoxDblClick(QComboBox* Combo);
  void SpinEditKeyDown(QAbstractSpinBox* Spin, int Key);
  void SpinEditExit(QAbstractSpinBox* Spin);
  void SpinEditEnterLinear(QAbstractSpinBox* Spin);
  void SpinEditEnterAngular(QAbstractSpinBox* Spin);
  // The commit flag of a spin edit: set only while SpinEditChanged runs
  // from Enter or from leaving the spin edit.
  bool SpinCommit(const QAbstractSpinBox* Spin) const { return FCommitting.count(Spin) != 0; }
  // The field being edited: the bound edit or spin edit that took the focus
  // and has not been left since (a switch to another window or a menu does
  // not leave it). Runs its exit handler, as leaving it would, so that what
  // was typed reaches the element before the model is saved, checked or
  // closed; false when the field refused its text (its message was shown
  // and the focus went back to it).
  virtual bool CommitEdit();
  // The field being edited, nullptr when none.
  QObject* EditedField() const { return FEditing; }
  bool ConstStringGridVerifyCell(QTableWidget* Grid);
  void ConstStringGridSetEditText(QTableWidget* Grid, int ACol, int ARow);
  void ConstStringGridDblClick(QTableWidget* Grid);
  virtual void FormClose();

  // Operations for descendants.
  bool CheckEditExpression(const std::string& Text, int32_t Kind, TVXSimpleObject* AModel);
  void ShowValueHint(TVxEdit* Edit);
  static void FillNameCombo(QComboBox* Combo, const std::vector<std::string>& Names,
                            const std::string& FirstItem);
  static void FillBodyCombo(QComboBox* Combo, const std::vector<std::string>& Names);
  // The 3D view of the window of the main window's current model; nullptr
  // when there is none.
  static QWidget* GetModelView();
  void UseEditPopup(bool Flag) { (void)Flag; }
  // Every control of class T that the form holds, depth first (the panel
  // moved into the inspector included).
  template <class T>
  std::vector<T*> FindComponentsOfClass() const {
    std::vector<T*> R;
    for (T* C : findChildren<T*>()) R.push_back(C);
    if (PanelData && PanelData->parent() != this)
      for (T* C : PanelData->findChildren<T*>()) R.push_back(C);
    return R;
  }

  // Binds an edit to the handlers of its kind: focus in (edExprEnter), the
  // key handler, focus out (the exit handler) and the edit button.
  enum class TEditKind { Const, Time, BFrc, ParGO, Curve, Numeric, FunctionName };
  void BindEdit(QLineEdit* Edit, TEditKind Kind);
  // Binds a spin edit's Enter and focus-out to the commit of SpinEditChanged.
  void BindSpinEdit(QAbstractSpinBox* Spin);
  void BindComboBox(QComboBox* Combo);
  // A verified grid of values: a double click on a cell of a constant or
  // time column opens the expression editor on it, and the mouse over a
  // cell shows its value hint.
  void BindConstGrid(QTableWidget* Grid);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // The exit handler of an edit through its virtual slot.
  void RunExit(QObject* Sender, TEditKind Kind);
  // After a failed check: focus back to the edit, or its text cleared when
  // it cannot take the focus or the form is closing.
  void RejectEdit(QLineEdit* Edit);
  // A refused edit on leaving it: cleared while the form closes, back to
  // the edit otherwise.
  void RefuseEdit(QLineEdit* Edit);
  // Leaving an expression edit: its text checked against its expression
  // type, a refused one refused as RefuseEdit does; true when accepted.
  bool AcceptEditExpression(TVxEdit* Edit);
  // Leaving an expression edit of the element shown: true when its text
  // passed the check and changed since entry (then the new entry text).
  bool CommitText(QObject* Sender);
  // Leaving a numeric edit: its text checked as a numeric expression (a
  // refused one back to the edit); true, with the number in Value (0 for an
  // empty text), when the text changed since entry and reads as a number.
  bool ReadNumericExit(TVxEdit* Edit, double& Value);
  // Leaving an expression edit whose text belongs in Dest(Tag) (nullptr:
  // nowhere): checked, its value hint shown, and stored when it changed
  // since entry, the change reported.
  void StoreTaggedText(QObject* Sender, const std::function<std::string*(int32_t Tag)>& Dest);
  // A row at the foot of Layout with "&Применить" (OK, calling OnOK) and
  // "&Отменить" (Cancel, calling OnCancel) at its right.
  void AddApplyCancelRow(QBoxLayout* Layout, QPushButton*& OK, QPushButton*& Cancel,
                         std::function<void()> OnOK, std::function<void()> OnCancel);
  // Leaving an edit of a pair of shifts (Tag 1..3 a coordinate of First,
  // 4..6 of Second; both nullptr without an element shown): the checked
  // text stored when it changed.
  void ShiftPairExit(QObject* Sender, std::array<std::string, 3>* First,
                     std::array<std::string, 3>* Second);
  void ExprKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift, TEditKind Kind);

 private:
  std::map<QObject*, TEditKind> FEdits;
  std::map<QObject*, QTableWidget*> FGrids;  // by their viewports
  std::set<const QAbstractSpinBox*> FCommitting;
  QPointer<QObject> FEditing;

 protected:
  // A check of an exit handler failed since it was last cleared.
  bool FExitRefused = false;
  void SetEditedField(QObject* Field) { FEditing = Field; }
};

// The value line of a hint: language text 335, " = " and the value with 6
// significant digits.
std::string ValueHintLine(double Value);

// S without the blanks, tabs and line ends at both ends.
std::string Trimmed(const std::string& S);
