// A browse button's test: the program's file dialogs answered with one
// path, each request kept to be checked.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/ui/FileDialogs.h"

// For its life, every file dialog is answered with Answer (cancelled while
// Answer is empty) and its request is added to Asked.
class TFileDialogRecorder {
 public:
  explicit TFileDialogRecorder(std::string AAnswer) : Answer(std::move(AAnswer)) {}
  TFileDialogRecorder(const TFileDialogRecorder&) = delete;
  TFileDialogRecorder& operator=(const TFileDialogRecorder&) = delete;

  std::string Answer;
  std::vector<TFileDialogRequest> Asked;

 private:
  TFileDialogHookScope Hook{[this](const TFileDialogRequest& R, std::string& Chosen) {
    Asked.push_back(R);
    Chosen = Answer;
    return !Answer.empty();
  }};
};
