// A model copied from examples/ into the test's folder and opened in a model
// window, as the element pages see it: the registry, the widget application,
// the model services and silent message boxes around every test.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tests/RegistryTestFixture.h"
#include "input/forms/ui/DataFrm.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/tests/FormRoundTrip.h"
#include "input/model_ext/ModelWindows.h"
#include "model/Body.h"
#include "model/ModelServices.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"

class TModelWindowFixture : public TRegistryTestFixture {
 protected:
  void SetUp() override {
    TRegistryTestFixture::SetUp();
    EnsureWidgetApp();
    InstallModelServices();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
  }
  // Derived fixtures close their window first.
  void TearDown() override {
    TakeSilentMessages();
    SetSilentAnswer(mrNo);
    TRegistryTestFixture::TearDown();
  }

  static std::filesystem::path ExampleFolder(const std::string& Example) {
    return std::filesystem::path(VX_SOURCE_ROOT) / "examples" / Example;
  }
  static std::string ExampleText(const std::string& Example) {
    return ReadText(ExampleFolder(Example) / "input.dat");
  }
  // Writes Text as the input.dat of the folder Name in the test's folder,
  // which becomes Folder.
  void PlaceModel(const std::string& Name, const std::string& Text) {
    Folder = Dir / Name;
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "input.dat", std::ios::binary) << Text;
  }
  void PlaceExample(const std::string& Example) { PlaceModel(Example, ExampleText(Example)); }

  // Loads the model of Folder and opens it in a model window whose second
  // page is Page.
  void OpenModelWindow(const std::string& Page) {
    Model = std::make_unique<TVXSimpleObject>(nullptr);
    ASSERT_TRUE(Model->Load(Folder)) << ::testing::PrintToString(MessageTexts());
    Model->UpdateLists(true);
    Window = new TWizardForm(nullptr, {"Model", Page});
    Window->setAttribute(Qt::WA_DeleteOnClose, false);
    Window->SetModel(Model.get());
    OpenModels.push_back(Model.get());
    ModelWindows.push_back(Window);
  }
  // Closes the window and drops the model (the forms on it are gone first).
  void CloseModelWindow() {
    OpenModels.clear();
    ModelWindows.clear();
    if (Window == nullptr) return;
    Window->Closed = true;
    delete Window;
    Window = nullptr;
    Model.reset();
    QApplication::processEvents();
  }
  // The model written as the model writer writes it becomes the baseline of
  // SaveAndDiff, so that a diff shows only edits.
  void SaveBaseline() {
    ASSERT_TRUE(Model->SaveModel());
    Saved = ReadText(Folder / "input.dat");
  }
  // Saves the model and returns the lines that changed in input.dat against
  // the baseline (which then moves to the file saved, with AdvanceBaseline).
  std::vector<std::string> SaveAndDiff() {
    EXPECT_TRUE(Model->SaveModel());
    const std::string Now = ReadText(Folder / "input.dat");
    auto R = ChangedLines(Saved, Now);
    if (AdvanceBaseline) Saved = Now;
    return R;
  }

  template <class T>
  T* Named(TElementList& L, const std::string& Name) {
    for (int i = 0; i < L.Count(); ++i)
      if (L.Element(i)->GetName() == Name) return dynamic_cast<T*>(L.Element(i));
    return nullptr;
  }
  TBody* BodyNamed(const std::string& Name) { return Named<TBody>(Model->Bodies, Name); }

  // Types Text into the edit as the user does: enter, change, leave.
  static void Type(TDataForm* F, QLineEdit* E, const std::string& Text, bool Numeric = false) {
    F->edExprEnter(E);
    E->setText(QString::fromStdString(Text));
    if (Numeric)
      F->edNumericExprExit(E);
    else
      F->edConstExprExit(E);
  }

  std::filesystem::path Folder;
  std::string Saved;
  bool AdvanceBaseline = false;
  std::unique_ptr<TVXSimpleObject> Model;
  TWizardForm* Window = nullptr;
};
