#pragma once
// The parameters dialog of the simulation animation window: the view's
// parameters and the body the scene follows, chosen in a body picker that
// stays open beside the dialog.

#include "graphics3d/view/ui/AminWindParForm.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <string>

class TBasicElement;

// The bodies of the open model to pick from: the program-wide base body
// first, then every body by its full name. A double click or OK selects.
class TBodyPickerForm : public QDialog {
 public:
  explicit TBodyPickerForm(QWidget* Parent = nullptr);
  QListWidget* List = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  // The body of each row (Base0 first).
  std::vector<TBasicElement*> Bodies;
  // Called with the chosen body; true accepts the choice (the picker
  // closes).
  std::function<bool(TBasicElement*)> OnSelect;
  void SelectRow(int Row);
};

class TIntAminWindParForm : public TAminWindParForm {
 public:
  explicit TIntAminWindParForm(TAnimationWindow* AWindow);

  // "Следить за": read-only, with a button that opens the picker.
  QLineEdit* seObservedBody = nullptr;
  QToolButton* seObservedBodyButton = nullptr;
  // False while the picker is open: the dialog does not close.
  bool CanClose = true;
  QPointer<TBodyPickerForm> Picker;
  // The chosen body (-2 while the picker is open) and its subsystem.
  int32_t ObservedBody = -1;
  int32_t ObservedSubsystem = 0;

  // Opens the picker and waits until it has closed.
  void seObservedBodyButtonClick();
  // The picker's choice: Base0 gives subsystem 1 and body 0, any other body
  // its subsystem and its number among the bodies of its model object.
  bool PickerSelect(TBasicElement* Element);
  void done(int Result) override;

 protected:
  void closeEvent(QCloseEvent* Event) override;
};
