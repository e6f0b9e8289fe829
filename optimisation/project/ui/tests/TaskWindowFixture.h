// The fixture of the task windows' tests (optimisation, response surface):
// the spring-mass task with the widget application, the hierarchy editor,
// silent message boxes and the model folder chooser put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "multivariant/ui/ProjectPickers.h"
#include "optimisation/hierarchy/ui/HierarchyEditorInstall.h"
#include "optimisation/project/tests/SpringMassTask.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/binding/MainObject.h"

class TaskWindowTest : public SpringMassTask {
 protected:
  // Variant: the generated model the tests need.
  explicit TaskWindowTest(TVariant Variant) : FVariant(Variant) {}

  TObjectFolderChooser FSavedChooser;

  void SetUp() override {
    EnsureWidgetApp();
    SpringMassTask::SetUp();
    ASSERT_FALSE(Library(FVariant).empty());
    InstallHierarchyEditor();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    FSavedChooser = ChooseObjectFolder;
  }
  void TearDown() override {
    ChooseObjectFolder = FSavedChooser;
    MainObject.CloseModel();
    SpringMassTask::TearDown();
  }

  // The texts of the boxes answered since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> T;
    for (const TMessageBoxRequest& R : TakeSilentMessages()) T.push_back(R.Text);
    return T;
  }
  // Whether Text (or the language text of that number) was boxed in B.
  static bool Boxed(const std::vector<std::string>& B, const std::string& Text) {
    return std::find(B.begin(), B.end(), Text) != B.end();
  }
  static bool Boxed(const std::vector<std::string>& B, int32_t Text) {
    return Boxed(B, LoadString(Text));
  }
  // The run protocol of a task window.
  template <class TWindow>
  static std::string Memo(const TWindow& W) {
    return W.MemoProtocol->toPlainText().toStdString();
  }
  // The model folder chooser answers Folder from now on.
  void ChooseModel(const std::string& Folder) {
    FChosenModel = Folder;
    ChooseObjectFolder = [this](const std::string&, const std::string&, const std::string&,
                                const std::string&) { return FChosenModel; };
  }

 private:
  TVariant FVariant;
  std::string FChosenModel;
};
