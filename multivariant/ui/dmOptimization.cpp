/*
 * Turns a dialog's fixed description into a file the caller can use. The constructor fills one
 * spec for each kind of file and direction, Request joins a spec with the folder of the open
 * model, and Execute runs the common dialog and boils every refusal down to an empty path. The
 * four commands at the end take their spec from the shared instance and touch the list or template
 * only when Execute gave a path.
 */
#include "multivariant/ui/dmOptimization.h"

#include <QApplication>
#include <QStyle>
#include <memory>
#include <system_error>

#include "foundation/Globals.h"
#include "foundation/ui/FileDialogs.h"
#include "multivariant/ConditionList.h"
#include "multivariant/ExternalTemplate.h"

namespace fs = std::filesystem;

namespace {

TFileDialogSpec Spec(const char* Filter, const char* Title, const char* Ext, bool Save) {
  return TFileDialogSpec{Filter, Title, Ext, Save};
}

}  // namespace

TdmOptimization::TdmOptimization()
    : SaveDialogConditionList(Spec("Список условий эксперимента (*.lec)|*.lec",
                                   "Сохранение списка условий эксперимента", "lec", true)),
      OpenDialogConditionList(Spec("Список условий эксперимента (*.lec)|*.lec",
                                   "Открытие списка условий эксперимента", "lec", false)),
      SaveDialogTemplate(Spec("Шаблон экспериментов (*.mvt)|*.mvt",
                              "Сохранение шаблона экспериментов", "mvt", true)),
      OpenDialogTemplate(Spec("Шаблон экспериментов (*.mvt)|*.mvt",
                              "Открытие шаблона экспериментов", "mvt", false)),
      SaveDialogFinishCondition(
          Spec("Условия завершения (*.fin)|*.fin", "Сохранение условий завершения", "fin", true)),
      OpenDialogFinishCondition(
          Spec("Условия завершения (*.fin)|*.fin", "Открытие условий завершения", "fin", false)) {}

// The folder is worked out from the two globals on each call, so a dialog follows a change of
// model without the specs being rebuilt. If CurrentModelName is itself an absolute path, the path
// operator drops ModelsFolder and uses it alone.
TFileDialogRequest TdmOptimization::Request(const TFileDialogSpec& Dialog) {
  TFileDialogRequest R;
  R.Open = !Dialog.Save;
  R.Title = Dialog.Title;
  R.Filter = Dialog.Filter;
  R.DefaultExt = Dialog.DefaultExt;
  // The open model's folder (the models' folder without one).
  R.Dir = CurrentModelName.empty() ? ModelsFolder
                                   : (fs::path(ModelsFolder) / CurrentModelName).string();
  return R;
}

fs::path TdmOptimization::Execute(const TFileDialogSpec& Dialog, QWidget* /*Parent*/) const {
  // The common dialog gives a save name its extension and asks before an
  // existing file is replaced.
  std::string P;
  if (!RunFileDialog(Request(Dialog), P) || P.empty()) return {};
  std::error_code Ec;
  // The error_code form answers false where the other would throw, so an unreadable path, a folder
  // and a missing file all end as the empty path. Save names skip this test because their file
  // need not exist yet.
  if (!Dialog.Save && !fs::is_regular_file(P, Ec)) return {};
  return P;
}

QIcon TdmOptimization::AlternativeTreeImage(int32_t Index) const {
  static const QStyle::StandardPixmap Pictures[4] = {
      QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon, QStyle::SP_DialogApplyButton,
      QStyle::SP_DialogCancelButton};
  // The bounds are those of Pictures; an index outside 0 to 3 gives a null icon instead of a read
  // past the array.
  if (Index < 0 || Index > 3 || !QApplication::style()) return QIcon();
  return QApplication::style()->standardIcon(Pictures[Index]);
}

// Callers share one object by reference, so a change to one of its public specs is seen by later
// callers too.
TdmOptimization& dmOptimization() {
  static TdmOptimization Module;
  return Module;
}

bool OpenConditionListWithDialog(TConditionList& List, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().OpenDialogConditionList, Parent);
  if (P.empty()) return false;
  // The reader shows its own errors; the file was chosen.
  List.LoadFromFile(P);
  return true;
}

bool SaveConditionListWithDialog(const TConditionList& List, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().SaveDialogConditionList, Parent);
  // The empty path is tested first, so a cancelled dialog never reaches SaveToFile; the caller
  // gets the same false for a cancel and for a failed write.
  return !P.empty() && List.SaveToFile(P);
}

bool OpenTemplateWithDialog(TExternalConditionsTemplate& Template, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().OpenDialogTemplate, Parent);
  if (P.empty()) return false;
  // The result true means that a file was chosen, not that it could be read.
  Template.LoadFromFile(P);
  return true;
}

bool SaveTemplateWithDialog(const TExternalConditionsTemplate& Template, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().SaveDialogTemplate, Parent);
  return !P.empty() && Template.SaveToFile(P);
}
