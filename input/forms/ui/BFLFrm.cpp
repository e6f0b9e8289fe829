/*
 * Edits one entry of a force-law list at a time and keeps the entry's law, the kind box and the
 * detail form in step. Selecting an entry and picking a kind both end in ShowLawForm, which sets
 * the entry's law and then builds or reloads the form for it. Box positions and law kinds are
 * separate numbers, translated through LawKindItems and LawKindItemIndex.
 */
#include "input/forms/ui/BFLFrm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/LawForms.h"
#include "model/ForceLawLists.h"
#include "platform/Messages.h"

TBFrcListForm::TBFrcListForm(QWidget* Owner) : TDataListForm(Owner) {
  NamePrefix = "sbFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TBFrcSingle(AOwner); };
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel(QString::fromUtf8("Тип"), PanelForData));
  cbFrcType = new QComboBox(PanelForData);
  cbFrcType->setObjectName("cbFrcType");
  for (const TLawKindItem& I : LawKindItems(TLawOwner::ListEntry))
    cbFrcType->addItem(QString::fromStdString(I.Label));
  BindComboBox(cbFrcType);
  Row->addWidget(cbFrcType, 1);
  static_cast<QVBoxLayout*>(PanelForData->layout())->addLayout(Row);
  PanelForFrc = new QWidget(PanelForData);
  PanelForFrc->setObjectName("PanelForFrc");
  auto* L = new QVBoxLayout(PanelForFrc);
  L->setContentsMargins(0, 0, 0, 0);
  PanelForData->layout()->addWidget(PanelForFrc);
  // activated is raised by a user's pick only, so the setCurrentIndex calls below do not come back
  // as a change of kind.
  connect(cbFrcType, &QComboBox::activated, this, [this](int Index) { cbFrcTypeChange(Index); });
}

void TBFrcListForm::ShowLawForm(int32_t Kind) {
  auto* Entry = dynamic_cast<TBFrcSingle*>(CurrentData);
  // A detail form serves a single kind. Clearing the pointer makes the step below build a new one,
  // while another entry of the same kind reuses the open form.
  if (LawForm != nullptr && Kind != ShownKind) {
    LawForm->FormClose();
    LawForm = nullptr;
  }
  if (Entry != nullptr) {
    // Keeps the law when the kind is the entry's own.
    Entry->SetLawType(Kind);
    ShownKind = Kind;
    // An entry of kind List or above gets no detail form here.
    if (Entry->LawType >= 0 && Entry->LawType < ForceLaw::List) {
      if (LawForm == nullptr)
        LawForm = CreateLawForm(Entry->LawType, this, PanelForFrc, Entry->Law.get());
      else
        LawForm->LoadQuietly(Entry->Law.get());
    }
  } else {
    ShownKind = Kind;
  }
  if (Kind >= 0 && LawForm != nullptr) LawForm->HideData(false);
  cbFrcType->setCurrentIndex(LawKindItemIndex(TLawOwner::ListEntry, Kind));
}

void TBFrcListForm::SetCurrentData(TBasicElement* Data) {
  TDataListForm::SetCurrentData(Data);
  auto* Entry = dynamic_cast<TBFrcSingle*>(Data);
  // Kind -1 stands for no entry: an open detail form is closed and none is built.
  ShowLawForm(Entry != nullptr ? Entry->LawType : -1);
}

void TBFrcListForm::tcDataListChange() {
  TDataListForm::tcDataListChange();
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
}

void TBFrcListForm::cbFrcTypeChange(int32_t Index) {
  auto* Entry = dynamic_cast<TBFrcSingle*>(CurrentData);
  const auto Items = LawKindItems(TLawOwner::ListEntry);
  if (Index < 0 || size_t(Index) >= Items.size()) return;
  const int32_t Kind = Items[size_t(Index)].Kind;
  // The question is asked only if there is a law to lose; an entry without one takes the kind at
  // once.
  if (Entry != nullptr && Entry->Law) {
    if (Kind != Entry->LawType) {
      if (ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) !=
          mrYes) {
        // Refused: the entry keeps its law and the combo its kind.
        cbFrcType->setCurrentIndex(LawKindItemIndex(TLawOwner::ListEntry, Entry->LawType));
        return;
      }
      Entry->SetLawType(Kind);
      SetModified(true);
    }
  } else if (Entry != nullptr) {
    Entry->SetLawType(Kind);
    SetModified(true);
  }
  ShowLawForm(Kind);
}
