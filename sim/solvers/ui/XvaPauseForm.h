// The pause window of a replay of a recording: the replay interval (frames
// read per frame shown), Continue and Interrupt. The replay waits in
// ShowXvaPauseWindow until the window has answered.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <cstdint>

#include "sim/solvers/XvaRecording.h"

class TXVAPauseForm : public QDialog {
 public:
  explicit TXVAPauseForm(QWidget* Owner = nullptr);

  QLabel* Label1;
  QSpinBox* seXVAStep;
  QPushButton *btnInterrupt, *btnContinue;
  // -1 while open, 0 after Interrupt, 1 after Continue.
  int32_t State = -1;

  void FormCreate();
  void seXVAStepChange();
  void btnContinueClick();
  void btnInterruptClick();

 protected:
  void reject() override;  // Esc and closing the window interrupt
};

// Shows the window and waits until it has answered; true unless Interrupt
// was pressed. OnlyContinue (the end of the recording) offers Continue only.
// Silent and batch runs open no window: the end of the recording goes on,
// a pause request interrupts.
bool ShowXvaPauseWindow(bool OnlyContinue);
// Makes ShowXvaPauseWindow the replay's pause window.
void InstallXvaPauseWindow();
