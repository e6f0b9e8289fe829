// The question for a variable whose element is no longer in the model:
// delete the variable, take the element under its new name (picked from the
// model's elements of the same kind), ignore the variable, or stop reading.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TObject;
class TVXSimpleObject;
struct TPickerList;

class TVarCorrectForm : public QDialog {
  Q_OBJECT
 public:
  // Model: the open model whose elements are offered.
  explicit TVarCorrectForm(TVXSimpleObject* Model, QWidget* Parent = nullptr);
  ~TVarCorrectForm() override;

  QGroupBox* RadioGroup1;
  QRadioButton* rbDeleted;  // item 0: delete the variable
  QRadioButton* rbRenamed;  // item 1: pick the element under its new name
  QPlainTextEdit* Memo;
  QLineEdit* ceElement;
  QPushButton* btnApply;
  QPushButton* btnCancel;
  QPushButton* btnIgnore;

  // The kind of the lost element: with no element of that kind in the model
  // the choice is disabled and ceElement says so; otherwise ceElement
  // proposes the first element of the kind.
  void SetElementKind(int32_t Kind);
  void SetMessage(const std::string& Text);

  int32_t ItemIndex() const;
  // Selects an item as a click would (ceElement follows).
  void SetItemIndex(int32_t Index);
  // The result code (vc* of the variable descriptor).
  int32_t ResultCode() const { return FResultCode; }
  std::string ElementName() const;

  void FormCreate();
  void FormClose();
  void RadioGroup1Click();
  void btnApplyClick();
  void btnIgnoreClick();
  // Opens the element picker under ceElement.
  void ceElementButtonClick();
  // The picker while it is open, else null.
  QTreeWidget* Picker() const { return FPicker; }
  // A picked node: one that carries an element puts the element's full name
  // into ceElement and closes the picker (true); a group node is refused.
  bool PickNode(QTreeWidgetItem* Node);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void done(int Result) override;

 private:
  TVXSimpleObject* FModel;
  int32_t FElementKind = 0;
  std::shared_ptr<TPickerList> FNameList;
  QTreeWidget* FPicker = nullptr;
  int32_t FResultCode = 0;
};

// Asks about one lost element with the form (modal); the result code, and
// for vcKeep the chosen element's full name in ElementName.
int32_t AskVarCorrection(TVXSimpleObject* Model, int32_t ElementKind, const std::string& Message,
                         std::string& ElementName);
// Makes the form the correction dialog of the variable check. May be called
// again without effect.
void InstallVarCorrectForm();
