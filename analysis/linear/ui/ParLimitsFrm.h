// The shared input of the studies of the linear analysis: the identifier to
// vary with its limits and point count, the option to keep the final state,
// the identifiers of the same name in other subsystems that follow it, and
// the variable "SteadyParam" that graph windows take as their abscissa.
// The form itself is never shown: its data panel moves onto the page that
// uses it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QDoubleSpinBox;
class QToolButton;
class TCustomVariable;
class TIdentifier;
class TVXListView;

// The value the equilibrium study sets at each point; 0 otherwise. Variables
// of the steady-parameter kind evaluate to it.
extern double SteadyParameter;

class TParLimitsFrm : public QWidget {
 public:
  explicit TParLimitsFrm(QWidget* Parent = nullptr);
  ~TParLimitsFrm() override;

  QWidget* DataPanel = nullptr;
  QGroupBox* gbParameter = nullptr;
  QLineEdit* ceIdentifier = nullptr;
  QToolButton* ceIdentifierButton = nullptr;
  QLineEdit* ceLeftLimit = nullptr;
  QLineEdit* ceRightLimit = nullptr;
  QDoubleSpinBox* senPoints = nullptr;
  QCheckBox* chkStore = nullptr;
  TVXListView* lvVars = nullptr;
  QWidget* PanelForList = nullptr;
  QListWidget* LinkedList = nullptr;

  TIdentifier* Identifier = nullptr;
  double Left = 0, Right = 0;
  int32_t N = 10;
  // The identifiers of the check list, in its order.
  std::vector<TIdentifier*> Linked;
  // "SteadyParam", the data of item 0 of lvVars.
  std::unique_ptr<TCustomVariable> SteadyParam;

  // A picker choice: Path is the dotted path of the identifier's owners
  // ("chain.sub"); ignored without an identifier.
  void IdentifierSelected(TIdentifier* Ident, const std::string& Path);
  void SetIdentifier(TIdentifier* Ident);
  void ApplyToLinkedIdentifiers();
  // Left, Right and N from the edits (the count rounded).
  void GetProcessDataExit();
  void SetLeftLimit(double X);
  void SetRightLimit(double X);
  void SetPointCount(int32_t Count);
  // The element picker over the model's identifiers.
  void ceIdentifierButtonClick();
  bool StoreChecked() const;
  // The data panel moves onto Host (filling it).
  void MoveDataPanel(QWidget* Host);
  void SetVariableListVisible(bool Visible);

 private:
  QPointer<QWidget> PanelGuard;
};
