// What the window tests share: the widget application, the answered boxes
// and input dialogs, and variables with a stored name, comment and usage.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LangTable.h"
#include "platform/Messages.h"
#include "platform/ui/tests/UiTestApp.h"
#include "sim/variables/CustomVariable.h"
#include "sim/variables/ui/windows/VarListForm.h"

// Records every box and answers with the queued results (mrNo when empty);
// answers input dialogs with the queued texts (cancelled when empty).
class TAnsweredDialogs {
 public:
  std::vector<std::string> Boxes;
  std::deque<int32_t> Answers;
  std::deque<std::pair<bool, std::string>> Inputs;
  std::vector<std::string> Prompts;

  TAnsweredDialogs() {
    EnsureWidgetApp();
    LoadStringTableFrom(std::filesystem::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc");
    FOldBox = SetMessageBoxHook([this](const TMessageBoxRequest& R) {
      Boxes.push_back(R.Text);
      TMessageBoxAnswer A;
      A.ModalResult = Answers.empty() ? mrNo : Answers.front();
      if (!Answers.empty()) Answers.pop_front();
      return A;
    });
    TVariableWindowHooks H = VariableWindowHooks();
    FOldWindows = H;
    H.InputQuery = [this](const std::string&, const std::string& Prompt, std::string& Text) {
      Prompts.push_back(Prompt);
      if (Inputs.empty()) return false;
      auto [Ok, T] = Inputs.front();
      Inputs.pop_front();
      if (Ok) Text = T;
      return Ok;
    };
    SetVariableWindowHooks(H);
  }
  ~TAnsweredDialogs() {
    SetMessageBoxHook(FOldBox);
    SetVariableWindowHooks(FOldWindows);
  }

 private:
  TMessageBoxHook FOldBox;
  TVariableWindowHooks FOldWindows;
};

inline std::unique_ptr<TCustomVariable> StoredVar(const std::string& Name,
                                                  const std::string& Comment, uint8_t Usage) {
  auto V = std::make_unique<TCustomVariable>();
  V->Name = Name;
  V->Comment = Comment;
  V->DefaultUsage = Usage;
  return V;
}
