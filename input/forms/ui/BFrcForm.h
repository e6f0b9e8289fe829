// The list form of the bipolar forces of a model, with the law of the shown
// force in the detail form of its kind (the force-law forms of every law
// owner, and the automatic coupler's own form), or a reference to one of the
// model's named law lists; and the form of the automatic coupler's absorber.
#pragma once

#include "input/forms/ui/B2p2Frm.h"

#include <array>
#include <string>
#include <vector>

class QSpinBox;
class TBFrc;
class TBFrcAutoCoplung;
class TWFrc;

class TBFrcForm : public TbiBdbiPtForm {
  Q_OBJECT
 public:
  explicit TBFrcForm(QWidget* Owner);

  QLabel *lbL = nullptr, *lbLength = nullptr;
  // The law kinds of the type box (0 to 10); the named lists follow them.
  int32_t LawKindCount = 0;
  // The model's named law lists, in model order: entry LawKindCount + n of
  // the type box refers to RefList[n].
  std::vector<TWFrc*> RefList;

  TBFrc* Force() const;
  void cbElementTypeChange() override;
  void SetElementType(int32_t Type) override;
  void SetCurrentData(TBasicElement* Element) override;
  void SetModified(bool Value) override;
  void FormClose() override;
  // The type box index of the shown force (its law kind, or the entry of
  // its list reference).
  int32_t ShownTypeIndex() const;

 private:
  void ShowLength();
  bool FUserChoice = false;
};

class TAutoCoplungForm : public TDataForm {
  Q_OBJECT
 public:
  explicit TAutoCoplungForm(QWidget* Owner);

  // By tag 0..15; KeyOfTag gives the law parameter each one edits.
  std::array<TVxEdit*, 16> Edits{};
  // The key of the law parameter that the edit of Tag edits.
  static const std::array<const char*, 16> KeyOfTag;
  TVxEdit *edACLength = nullptr, *edClearance = nullptr, *edMaxStroke = nullptr,
          *edLength1Stage = nullptr, *edPreinterference = nullptr, *edCStiff = nullptr,
          *edCBody = nullptr, *edFFrBasic = nullptr, *edFFrAuxiliary = nullptr,
          *edCoeffRelaxFFr = nullptr, *edAlpha = nullptr, *edBeta = nullptr, *edGamma = nullptr,
          *edTheta = nullptr, *edDissWork = nullptr, *edDissClearance = nullptr;
  QSpinBox* seNApparates = nullptr;

  TBFrcAutoCoplung* Law() const;
  void SetCurrentData(TBasicElement* Data) override;
  void edConstExprExit(QObject* Sender) override;
  // The spin edit's value: rounded, below 1 taken as 1.
  void seNApparatesChange(double Value);
  // The form of Law owned by Owner, its data panel docked in Panel and the
  // law loaded quietly; the law's owner form (a bipolar force, an axle of
  // combined friction) becomes its ParentForm.
  static TAutoCoplungForm* Create(TDataForm* Owner, QWidget* Panel, TBasicElement* Law);

 private:
  // The law parameter of Tag; nullptr outside 0..15 or without a law.
  std::string* Param(int32_t Tag) const;
};
