// VxInput's model window: the thirteen kind pages of a model, the check
// page with the model-check report, the identifier pane, and the closing
// with the save question.
#pragma once

#include "input/forms/ui/InpWizrd.h"

#include <memory>

class TIdentifierForm;
struct TPickerList;
class TObject;

// The element picker: shows a hierarchical list under Caption, owned by
// Owner, and calls OnChoose with the object of each leaf the user chooses
// (the picker stays open for further choices). Installed by VxInput's main
// window (InstallElementPicker); without it the identifier pane offers no
// identifiers of sub-models.
using TElementPickerHook =
    std::function<void(QWidget* Owner, const TPickerList& List, const std::string& Caption,
                       const std::function<void(TObject* Chosen)>& OnChoose)>;
extern TElementPickerHook ElementPickerHook;

// Sets ElementPickerHook to the pop-up element list (TElemListFrm) at the
// mouse: a leaf picked by a click or Enter is chosen, Esc or leaving the
// picker closes it.
void InstallElementPicker();

// The page letters of Ctrl+Alt navigation, one per page.
extern const char* const VXPageLetters;  // "OSGBJKFLCAEIZDP"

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
  // The view shows the whole model (true) or the page's element alone; it
  // follows the page shown.
  bool ViewWholeModel = true;

  void SetModel(TVXSimpleObject* AModel) override;
  void ShowKindPage(int32_t Index) override;
  void SetCaption(const std::string& Text) override;
  void PaneShown(QDockWidget* Pane) override;
  void SelectElement(TBasicElement* Element) override;
  void AskNewIdentifierValues(bool ClearAuto, int32_t Mode, TRenameCallback Callback) override;
  void KindPageShown() override;
  // The check page, when shown, checks the model again and shows the
  // result: after a synthesis, a build or a save under another name its
  // name and state are those of now.
  void RefreshCheckPage();
  void ShowSeparateWindowButton() override {}
  void DockPanes() override;
  bool FormKeyDown(int Key, Qt::KeyboardModifiers Shift) override;
  // Ctrl+Alt+1 / Ctrl+Alt+2 open the choice of the first / second body of
  // the two-body element shown (unless that body field has the focus);
  // Ctrl+Alt+T drops down its type list. False when the page shows none.
  bool TwoBodyFormKey(int Key);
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
  // The identifiers of the sub-models, offered by the element picker; a
  // chosen one is copied into the model's list.
  void PickSubsystemIdentifier();
  // The list the picker shows.
  std::shared_ptr<TPickerList> SubsystemIdentifierList() const;
  void AddGraphicElements(TBasicElement* GraphicObject);

 private:
  bool FDocked = false;
};
