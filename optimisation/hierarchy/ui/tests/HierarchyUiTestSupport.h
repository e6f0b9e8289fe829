// The fixture of the hierarchy's window tests: a widget application, the
// hierarchy builders, message boxes silent but answered as set and kept for
// the test to read; the dialog hooks installed for the time of a test.
#pragma once

#include <QApplication>
#include <QDialog>
#include <string>
#include <vector>

#include "optimisation/hierarchy/Hierarchy.h"
#include "optimisation/hierarchy/tests/HierarchyTestSupport.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

class HierarchyUiTest : public HierarchyTest {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    HierarchyTest::SetUp();
    BatchMode = 0;
    SetSilentAnswer(mrYes);
    TakeSilentMessages();
  }
  // The texts of the boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> R;
    for (const auto& B : TakeSilentMessages()) R.push_back(B.Text);
    return R;
  }
};

// The modal window shown now, when it is a T.
template <class T>
T* ModalOf() {
  return dynamic_cast<T*>(QApplication::activeModalWidget());
}

// Rejects the dialog when a failed check leaves it open, so that its modal
// run ends instead of waiting.
class RejectIfOpen {
 public:
  explicit RejectIfOpen(QDialog* Dialog) : FDialog(Dialog) {}
  ~RejectIfOpen() {
    if (FDialog != nullptr && FDialog->isVisible()) FDialog->reject();
  }
  RejectIfOpen(const RejectIfOpen&) = delete;
  RejectIfOpen& operator=(const RejectIfOpen&) = delete;

 private:
  QDialog* FDialog;
};

// The dialog hooks of the windows while it lives; the earlier ones after.
class ScopedDialogHooks {
 public:
  ScopedDialogHooks() : FOld(SetHierarchyDialogHooks({})) { InstallHierarchyDialogs(); }
  ~ScopedDialogHooks() { SetHierarchyDialogHooks(FOld); }
  ScopedDialogHooks(const ScopedDialogHooks&) = delete;
  ScopedDialogHooks& operator=(const ScopedDialogHooks&) = delete;

 private:
  THierarchyDialogHooks FOld;
};
