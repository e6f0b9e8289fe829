// The identifier-list window: after a parameter file was compared with the
// model it lists the values read ("name = new value (old value)", each
// ticked) and the names the model does not know, and lets the user choose
// which values to take.
#pragma once

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/solvers/ParFile.h"

class TVXSimpleObject;

class TIdentNotFoundForm : public QDialog {
 public:
  explicit TIdentNotFoundForm(QWidget* Owner = nullptr);

  QListWidget* chkbNewValues;
  QPlainTextEdit* Memo2;
  QPushButton *Button1, *Button2;
  QMenu* PopupMenu;
  QAction *N1, *N2;

  // Fills the check list with the lines, each ticked.
  void SetLists(const std::vector<std::string>& Values);
  void SetNotFound(const std::vector<std::string>& Names);
  // Tag 0 ticks every line, tag 1 clears every line.
  void SelectionClick(int Tag);
  bool Ticked(int Index) const;
  // Name (the trimmed text before "=") -> ticked, for every line.
  TParFilter TickedFilter() const;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// Compares the file with the model, shows both lists in the window (Exec
// runs it; the modal exec when empty) and on OK reads only the ticked
// values. The read's code, or -1 when the window was cancelled. Silent and
// batch runs show no window: nothing is read and the result is -1. With
// IntoObject the ticked values are read into Model alone (a subsystem's
// model object), not through the whole model.
int32_t ReadParametersWithChoice(const std::filesystem::path& Path, TVXSimpleObject& Model,
                                 const std::function<int(TIdentNotFoundForm&)>& Exec = {},
                                 bool IntoObject = false);
