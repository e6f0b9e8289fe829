// The window of an imported .usm signal file: its title, its parameters in
// a list, and a graph variable lent to every drag of a parameter.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/statistics/UsmFile.h"

class QLineEdit;
class QTreeWidget;
class TCustomGraphVar;
class TVXCustomDragObject;

class TPOSForm : public QWidget {
 public:
  explicit TPOSForm(QWidget* Parent = nullptr);
  ~TPOSForm() override;

  std::string FileName;
  std::string Title;
  std::vector<TPOSParameter> Parameters;
  QLineEdit* edFileName = nullptr;
  QLineEdit* edFileCaption = nullptr;
  QLineEdit* edNParameters = nullptr;
  QTreeWidget* ListView = nullptr;
  // Gives the lent variable the simulation's handlers of a variable.
  std::function<void(TCustomGraphVar&)> OnAttachVariable;

  // Reads the file; an ignored file (missing, not .usm) changes nothing but
  // the name, a damaged one shows an error box and keeps what was shown.
  void LoadFile(const std::string& Name);
  // The drag object of the selected row: the lent variable filled with
  // (T0 + i Step, Samples[i]) and named after the parameter; nil when no
  // parameter row is selected.
  std::unique_ptr<TVXCustomDragObject> StartParameterDrag();
  TCustomGraphVar* Variable() const { return FVariable.get(); }

 protected:
  // A drag of the list view's selected row carries the lent variable.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::unique_ptr<TCustomGraphVar> FVariable;
  QPoint FPressAt;
  bool FPressed = false;
};
