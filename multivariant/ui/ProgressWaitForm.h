// The wait form: a small window with a text and a progress bar, shown
// while the hierarchy of criteria is evaluated for a surface. The
// hourglass is shown over the whole program while it exists.
#pragma once

#include <QWidget>
#include <string>

class QLabel;
class QProgressBar;

class TProgressWaitForm : public QWidget {
 public:
  explicit TProgressWaitForm(QWidget* Parent = nullptr);
  ~TProgressWaitForm() override;
  QLabel* lProcess = nullptr;
  QProgressBar* pbProgress = nullptr;
  void SetText(const std::string& Text);
};

// The wait form shown now (none at start-up); a form clears it when it
// goes.
extern TProgressWaitForm* ShownWaitForm;
// The progress callback of an evaluation: the shown form's bar advances
// by one.
void AdvanceWaitProgress();
