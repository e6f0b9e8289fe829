// The graphic-objects page of a model window: the list of the model's
// graphic objects, the element editor of the current one, its placement,
// and reading and writing graphic-object files (.vxi).
#pragma once

#include <QPointer>

#include <functional>

#include "input/forms/ui/Geform.h"

#include "input/forms/ui/DListFrm.h"

class QComboBox;
class QDoubleSpinBox;
class QTabWidget;
class QToolButton;
class TInpGraphicObject;

class TGOForm : public TDataListForm {
 public:
  explicit TGOForm(QWidget* Owner);
  ~TGOForm() override;

  // The element editor; null once it is closed (it may go with a deferred
  // deletion before this form).
  QPointer<TGrEForm> ElementEditor;
  QToolButton *btnOpen = nullptr, *btnSave = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget *PanelForGE = nullptr, *tsPlacement = nullptr;
  TVxEdit *edTranslX = nullptr, *edTranslY = nullptr, *edTranslZ = nullptr;
  TVxEdit *edTranslX2 = nullptr, *edTranslY2 = nullptr, *edTranslZ2 = nullptr;
  QComboBox *cbRot1 = nullptr, *cbRot2 = nullptr, *cbRot3 = nullptr;
  QDoubleSpinBox *seAngle1 = nullptr, *seAngle2 = nullptr, *seAngle3 = nullptr;
  // The file dialogs (tests answer them): true with the chosen file.
  std::function<bool(std::string&FileName)> OpenDialog, SaveDialog;

  TInpGraphicObject* Object() const;
  void SetCurrentData(TBasicElement* Data) override;
  void UpdateList() override;
  void SetModified(bool Value) override;
  void btnDeleteClick() override;
  void edConstExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbRot1Change(int32_t Tag);
  void btnOpenClick();
  void btnSaveClick();

 private:
  void CreateElementEditor();
};
