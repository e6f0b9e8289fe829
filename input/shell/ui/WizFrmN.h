// VxInput's model window: the thirteen kind pages of a model, the check
// page with the model-check report, the identifier pane, and the closing
// with the save question.
#pragma once

#include "input/forms/ui/InpWizrd.h"

class TIdentifierForm;

// The page letters of Ctrl+Alt navigation, one per page.
extern const char* const VXPageLetters;  // "OSGBJWFLCAEIZDP"

class TVXWizardForm : public TWizardForm {
  Q_OBJECT
 public:
  explicit TVXWizardForm(QWidget* Owner);
  ~TVXWizardForm() override;

  // A sub-model window: the root model and the sub-model element whose copy
  // is edited.
  TVXSimpleObject* RootModel = nullptr;
  TBasicElement* EditedSubsystem = nullptr;
  // The initial view mode of each page: true for the whole model.
  std::vector<bool> WholeModelView;

  void SetModel(TVXSimpleObject* AModel) override;
  void ShowKindPage(int32_t Index) override;
  void SetCaption(const std::string& Text) override;
  void PaneShown(QDockWidget* Pane) override;
  void SelectElement(TBasicElement* Element) override;
  void AskNewIdentifierValues(bool ClearAuto, int32_t Mode,
                              std::function<void()> Callback) override;
  void KindPageShown() override;
  void ShowSeparateWindowButton() override {}
  void DockPanes() override;
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
  // A sub-model window asks whether to write a changed copy back into the
  // root model's sub-model, and enables the root model's window again.
  bool FormClose() override;
  // Writes the edited copy back into the sub-model of the root model.
  void WriteBackSubsystem();

  // A joint, bipolar force or contact dropped between two bodies by the
  // editing view: added to its page under its default name; Picture, when
  // given, becomes a new graphic object of the element.
  TBasicElement* AddDroppedElement(TBasicElement* Element, TBasicElement* Picture = nullptr);
  void CancelInsert();
  void RefreshBodyPage();
  void RefreshIdentifiers();
  void AddGraphicElements(TBasicElement* GraphicObject);

 private:
  bool FDocked = false;
};
