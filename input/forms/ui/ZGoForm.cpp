/*
 * Shows and stores the function name and parameter ranges of an IZParRec, which Params fetches
 * anew from the current element for each operation. SetCurrentData fills the fields under Loading;
 * the two exit and change handlers return early while it is set, and otherwise write to the record
 * and mark the form modified.
 */
#include "input/forms/ui/ZGoForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include "foundation/Translator.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/model_ext/ModelNames.h"

TZGoParForm::TZGoParForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  auto* G = new QGroupBox(QString::fromUtf8("Имя функции"), PanelData);
  PanelData->layout()->addWidget(G);
  QFormLayout* L = Rows(G);
  edIdentifier = new QLineEdit(G);
  edIdentifier->setToolTip(QString::fromUtf8("Имя внешней функции, например, bforce1"));
  BindEdit(edIdentifier, TEditKind::FunctionName);
  L->addRow("(p1,p2)", edIdentifier);
  Range = AddRangeFields(this, PanelData, [this](QWidget* W) { return Rows(W); });
}

IZParRec* TZGoParForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IZParRec>() : nullptr;
}

void TZGoParForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  // Read after the base call, which has to make Data current first.
  IZParRec* P = Params();
  if (P == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  edIdentifier->setText(QString::fromStdString(P->functionname));
  ShowRange(Range, P->p1min, P->p1max, P->np1, P->p2min, P->p2max, P->np2);
  Loading = Was;
}

void TZGoParForm::edFunctionNameExit(QObject* Sender) {
  TGEDetailForm::edFunctionNameExit(Sender);
  IZParRec* P = Params();
  const std::string T = edIdentifier->text().toStdString();
  // An empty or unchanged name leaves the record and the modified mark as they are.
  if (P == nullptr || Loading || T.empty() || T == P->functionname) return;
  // A name that is no identifier, or is a reserved word, does not reach the record, which keeps
  // its previous name.
  if (!IsIdentifierText(T) || IsReservedWord(T)) return;
  P->functionname = T;
  SetModified(true);
}

void TZGoParForm::SpinEditChanged(QObject* Sender) {
  IZParRec* P = Params();
  if (P == nullptr || Loading) return;
  // CommitRange tells by its result whether the form has to be marked modified.
  if (CommitRange(Range, Sender, P->p1min, P->p1max, P->np1, P->p2min, P->p2max, P->np2))
    SetModified(true);
}
