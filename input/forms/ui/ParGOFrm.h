// The detail form of a parametric surface: x, y, z as expressions in p1 and
// p2, the ranges and point counts of the parameters, the lids, and the
// standard shapes with the identifiers they use.
#pragma once

#include "input/forms/ui/Geform.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;
struct IParRec;

// The six range and count fields of the parametric and z-surface forms:
// tags 1, 2, 4, 5 the bounds, 3 and 6 the counts.
struct TParRangeFields {
  QDoubleSpinBox *seP1Min = nullptr, *seP1Max = nullptr, *seP2Min = nullptr, *seP2Max = nullptr;
  QSpinBox *seNP1 = nullptr, *seNP2 = nullptr;
};

class TParGEForm : public TGEDetailForm {
 public:
  explicit TParGEForm(TGrEForm* Editor);
  TVxEdit *edX = nullptr, *edY = nullptr, *edZ = nullptr;
  TParRangeFields Range;
  QGroupBox* gbClosing = nullptr;
  QRadioButton *rgLidsP1 = nullptr, *rgLidsP2 = nullptr;  // rgLids "p1=const", "p2=const"
  QCheckBox *cbShowLid1 = nullptr, *cbShowLid2 = nullptr, *cbShowBottom = nullptr,
            *cbClosed = nullptr;
  QComboBox* cbStandardGO = nullptr;

  // The standard shapes (item of cbStandardGO = index).
  static const std::vector<std::pair<const char*, IParRec>>& StandardShapes();

  IParRec* Params() const;
  void SetCurrentData(TBasicElement* Data) override;
  std::string* TextOfTag(int32_t Tag) override;
  void edParGOExprExit(QObject* Sender) override;
  void SpinEditChanged(QObject* Sender) override;
  void cbStandardGOChange(int32_t Item);
  void rgLidsClick(int32_t Item);
  void cbShowLidClick(QCheckBox* Box);  // cbShowLid1Click, cbShowLid2Click, cbShowBottomClick
  void cbClosedClick();
  // Gives the standard identifiers among Created their values and comments.
  static void InitStandardIdentifiers(TVXSimpleObject* Model,
                                      const std::vector<std::string>& Created);
  void RenameIdentifier(const std::string& OldName, const std::string& NewName);
  void UpdateClosingGroup();
};

// The range fields' rows, and their commit (shared with the z-surface).
TParRangeFields AddRangeFields(TGEDetailForm* F, QWidget* Parent,
                               const std::function<QFormLayout*(QWidget*)>& Rows);
// Stores the changed field of the ranges; true when something changed. The
// count fields are then set back to the stored counts.
bool CommitRange(const TParRangeFields& R, QObject* Sender, double& p1min, double& p1max,
                 int32_t& np1, double& p2min, double& p2max, int32_t& np2);
void ShowRange(const TParRangeFields& R, double p1min, double p1max, int32_t np1, double p2min,
               double p2max, int32_t np2);
