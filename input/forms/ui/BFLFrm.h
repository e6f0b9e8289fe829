// The form of a force-law list (law kind frclist): one tab per entry, the
// entry's name, its law kind and the detail form of its law (CreateLawForm,
// LawForms.h) below. Entries are TBFrcSingle objects named sbFrc1, sbFrc2,
// ...; a change of an entry's kind replaces its law after the question 720.
#pragma once

#include "input/forms/ui/DListFrm.h"

class QComboBox;

class TBFrcListForm : public TDataListForm {
  Q_OBJECT
 public:
  explicit TBFrcListForm(QWidget* Owner);

  QComboBox* cbFrcType = nullptr;
  QWidget* PanelForFrc = nullptr;
  // The detail form of the shown entry's law, or none.
  TDataForm* LawForm = nullptr;
  // The kind whose form is shown; -1 for none.
  int32_t ShownKind = -1;

  void SetCurrentData(TBasicElement* Data) override;
  void tcDataListChange() override;
  void ShowLawForm(int32_t Kind);
  void cbFrcTypeChange(int32_t Index);
};
