#include "multivariant/ui/dmOptimization.h"

#include <QApplication>
#include <QFileDialog>
#include <QStyle>
#include <memory>
#include <system_error>

#include "foundation/ui/FileDialogs.h"
#include "multivariant/ConditionList.h"
#include "multivariant/ExternalTemplate.h"

namespace fs = std::filesystem;

namespace {

TFileDialogSpec Spec(const char* Filter, const char* Title, const char* Ext, bool Save) {
  return TFileDialogSpec{Filter, Title, Ext, Save};
}

// "caption (*.ext)|*.ext|..." as the dialog window's name filters: the
// captions, which carry their patterns.
QStringList NameFilters(const std::string& Filter) {
  const QStringList Parts = QString::fromStdString(Filter).split('|');
  QStringList Names;
  for (qsizetype i = 0; i < Parts.size(); i += 2) Names << Parts[i];
  return Names;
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

void TdmOptimization::Configure(QFileDialog& D, const TFileDialogSpec& Dialog) {
  D.setWindowTitle(QString::fromStdString(Dialog.Title));
  D.setNameFilters(NameFilters(Dialog.Filter));
  D.setDefaultSuffix(QString::fromStdString(Dialog.DefaultExt));
  D.setAcceptMode(Dialog.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  D.setFileMode(Dialog.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The question before an existing file is replaced is asked afterwards,
  // of the name with its extension.
  D.setOption(QFileDialog::DontConfirmOverwrite, true);
}

fs::path TdmOptimization::Execute(const TFileDialogSpec& Dialog, QWidget* Parent) const {
  fs::path Refused;
  for (;;) {
    fs::path P;
    if (OnExecute) {
      P = OnExecute(Dialog);
    } else {
      QFileDialog D(Parent);
      Configure(D, Dialog);
      if (!Refused.empty()) D.selectFile(QString::fromStdString(Refused.string()));
      if (D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty())
        P = D.selectedFiles().front().toStdString();
    }
    if (P.empty()) return P;
    if (!Dialog.Save) {
      std::error_code Ec;
      return fs::is_regular_file(P, Ec) ? P : fs::path();
    }
    if (P.extension().empty()) P += "." + Dialog.DefaultExt;
    // A script that gives the refused name again has no other to give.
    if (OnExecute && P == Refused) return {};
    if (ConfirmOverwrite(P.string())) return P;
    // "No" to replacing the file: the dialog again, at the name refused.
    Refused = P;
  }
}

QIcon TdmOptimization::AlternativeTreeImage(int32_t Index) const {
  static const QStyle::StandardPixmap Pictures[4] = {
      QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon, QStyle::SP_DialogApplyButton,
      QStyle::SP_DialogCancelButton};
  if (Index < 0 || Index > 3 || !QApplication::style()) return QIcon();
  return QApplication::style()->standardIcon(Pictures[Index]);
}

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
  return !P.empty() && List.SaveToFile(P);
}

bool OpenTemplateWithDialog(TExternalConditionsTemplate& Template, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().OpenDialogTemplate, Parent);
  if (P.empty()) return false;
  Template.LoadFromFile(P);
  return true;
}

bool SaveTemplateWithDialog(const TExternalConditionsTemplate& Template, QWidget* Parent) {
  const fs::path P = dmOptimization().Execute(dmOptimization().SaveDialogTemplate, Parent);
  return !P.empty() && Template.SaveToFile(P);
}
