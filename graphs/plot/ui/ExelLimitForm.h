// The question of the spreadsheet export when a chart exceeds the
// spreadsheet's limits: cut the rest off, thin the values out, or cancel.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

class TExelLimitForm : public QDialog {
 public:
  explicit TExelLimitForm(QWidget* Parent = nullptr);

  QLabel* Label1 = nullptr;
  QPushButton* btnCut = nullptr;      // "Отсечь": mrYes
  QPushButton* btnThinOut = nullptr;  // "Проредить": mrOk, the default button
  QPushButton* Button3 = nullptr;     // "Отмена": mrCancel

  // The message, and whether thinning may be chosen; without it "Отсечь"
  // becomes the default button.
  void Prepare(const std::string& Message, bool ThinOutEnabled);
  // The modal result of the button that answers Enter.
  int32_t DefaultAnswer() const;
  // Shows the question modally: the chosen button's modal result (mrCancel
  // when the window is closed).
  int32_t Ask();
};
