/*
 * Edits the bipolar forces of a model and, in a docked detail form, the law of the shown force.
 * The type box serves two ranges: indices below LawKindCount are law kinds, the rest lead into
 * RefList. A user's pick passes through cbElementTypeChange, which may ask first, to
 * SetElementType, which changes the law and then opens, reloads or closes the detail form. The
 * coupler form ties its sixteen edits to law parameters by tag, so its row table, Edits and
 * KeyOfTag share one order.
 */
#include "input/forms/ui/BFrcForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/LawForms.h"
#include "model/BipolarForces.h"
#include "model/ForceLawLists.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

// --- TBFrcForm -------------------------------------------------------------

TBFrcForm::TBFrcForm(QWidget* Owner) : TbiBdbiPtForm(Owner, etAdvancedConst) {
  NamePrefix = "bFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TBFrc(AOwner); };
  for (const TLawKindItem& I : LawKindItems(TLawOwner::BipolarForce))
    cbElementType->addItem(QString::fromStdString(I.Label));
  // The coupler is counted with the shared kinds, and its box index must equal its kind, because
  // SetElementType passes the index straight to SetKind.
  cbElementType->addItem(QString::fromUtf8("Автосцепка"));
  LawKindCount = cbElementType->count();
  // Graphic object names are often long: the drop-down list is wider.
  cbElementGO->view()->setMinimumWidth(200);
  if (Model != nullptr) {
    for (int32_t i = 0; i < Model->WFrcs.Count(); ++i) {
      auto* W = dynamic_cast<TWFrc*>(Model->WFrcs.Element(i));
      // An element skipped here is left out of the box and of RefList alike, which keeps the two
      // paired. With 11 kinds, box index 12 is RefList[1].
      if (W == nullptr) continue;
      cbElementType->addItem(QString::fromStdString(Model->FullName(W, false)));
      RefList.push_back(W);
    }
  }
  auto* Row = new QWidget(PanelForPoints);
  auto* H = new QHBoxLayout(Row);
  H->setContentsMargins(4, 0, 4, 0);
  lbL = new QLabel(QString::fromUtf8("Длина:"), Row);
  lbLength = new QLabel(Row);
  lbLength->setObjectName("lbLength");
  H->addWidget(lbL);
  H->addWidget(lbLength, 1);
  PanelForPoints->layout()->addWidget(Row);
  lbL->hide();
  lbLength->hide();
}

TBFrc* TBFrcForm::Force() const { return dynamic_cast<TBFrc*>(CurrentData); }

int32_t TBFrcForm::ShownTypeIndex() const {
  TBFrc* F = Force();
  if (F == nullptr) return -1;
  // A reference is found by comparing the holder's target with the pointers in RefList; no target,
  // or one outside RefList, gives -1 and so an empty box.
  if (F->Kind == ForceLaw::WFrc) {
    auto* H = dynamic_cast<THolder*>(F->Law.get());
    TBasicElement* T = H != nullptr ? H->GetTarget() : nullptr;
    for (size_t i = 0; i < RefList.size(); ++i)
      if (RefList[i] == T) return LawKindCount + int32_t(i);
    return -1;
  }
  return F->Kind < LawKindCount ? F->Kind : -1;
}

void TBFrcForm::cbElementTypeChange() {
  const int32_t Sel = cbElementType->currentIndex();
  TBFrc* F = Force();
  if (F == nullptr) {
    SetElementType(Sel);
    return;
  }
  const int32_t Shown = ShownTypeIndex();
  if (Sel == Shown) return;
  // A force whose law holds data asks first; Cancel keeps the law.
  if (F->Law != nullptr &&
      ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
    cbElementType->setCurrentIndex(Shown);
    return;
  }
  // The flag is up during this call only. SetElementType sets the holder's target just when it is
  // up, so a call made for another reason leaves the stored reference alone.
  FUserChoice = true;
  SetElementType(Sel);
  FUserChoice = false;
  SetModified(true);
}

void TBFrcForm::SetElementType(int32_t Type) {
  // Read before the base call so that the test below can tell a new type from a repeated one.
  const int32_t Prev = ElementType;
  TTwoBodyForm::SetElementType(Type);
  // The form survives only when the same law kind is set again; it is then reloaded below with the
  // current law instead of being rebuilt.
  if (DetailForm != nullptr && (Type != Prev || Type < 0 || Type >= LawKindCount)) {
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  TBFrc* F = Force();
  if (F != nullptr) {
    if (Type >= LawKindCount) {
      // A reference to a named list: no detail form.
      if (F->Kind != ForceLaw::WFrc) F->SetKind(ForceLaw::WFrc);
      if (auto* H = dynamic_cast<THolder*>(F->Law.get())) {
        H->TargetKind = ElementKind::ForceLawLists;
        if (FUserChoice && size_t(Type - LawKindCount) < RefList.size())
          H->SetTarget(RefList[size_t(Type - LawKindCount)]);
      }
    } else {
      F->SetKind(Type);
      if (F->Kind >= 0 && F->Law != nullptr) {
        if (DetailForm == nullptr) {
          if (F->Kind == ForceLaw::AutoCoupler) {
            DetailForm = TAutoCoplungForm::Create(this, PanelForData, F->Law.get());
          } else {
            DetailForm = CreateLawForm(F->Kind, this, PanelForData, F->Law.get());
          }
        }
        if (DetailForm != nullptr) {
          // A law list is edited through its entries, so its form gets the Entries list and not
          // the law itself; other forms load the law.
          if (auto* L = dynamic_cast<TDataListForm*>(DetailForm)) {
            auto* List = dynamic_cast<TBFrcList*>(F->Law.get());
            L->SetElementList(List != nullptr ? &List->Entries : nullptr);
          } else {
            DetailForm->LoadQuietly(F->Law.get());
          }
        }
      }
    }
  }
  if (Type >= 0 && DetailForm != nullptr) DetailForm->HideData(false);
}

void TBFrcForm::SetCurrentData(TBasicElement* Element) {
  TbiBdbiPtForm::SetCurrentData(Element);
  // Without a force, type -1 closes the detail form, which would otherwise stay open on the
  // previous law.
  if (Force() == nullptr && DetailForm != nullptr) SetElementType(-1);
  if (Force() != nullptr) cbElementType->setCurrentIndex(ShownTypeIndex());
  ShowLength();
}

void TBFrcForm::SetModified(bool Value) {
  // An edited attachment point changes the length, so it is shown anew whenever the modified state
  // is set.
  TbiBdbiPtForm::SetModified(Value);
  ShowLength();
}

void TBFrcForm::ShowLength() {
  TBFrc* F = Force();
  lbL->setVisible(F != nullptr);
  lbLength->setVisible(F != nullptr);
  // A negative distance means that there is no length to show, and text 728 takes its place.
  const double D = F != nullptr ? F->GetAttachDistance() : -1;
  lbLength->setText(QString::fromStdString(D < 0 ? LoadString(728) : FormatGeneral(D, 6)));
}

void TBFrcForm::FormClose() {
  TbiBdbiPtForm::FormClose();
  // The pointers are borrowed from the model, so they are dropped and not deleted.
  RefList.clear();
}

// --- TAutoCoplungForm --------------------------------------------------------

TAutoCoplungForm::TAutoCoplungForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QFormLayout(PanelData);
  L->setContentsMargins(4, 2, 4, 2);
  struct TRow {
    TVxEdit** Edit;
    const char* Name;
    const char* Label;
  };
  // The row number becomes the edit's tag and must match KeyOfTag: row 5 fills edCStiff, and
  // KeyOfTag[5] is "cstiff". A row inserted here needs its key at the same place there.
  const TRow Rows[16] = {
      {&edACLength, "edACLength", "Длина автосцепки"},
      {&edClearance, "edClearance", "Суммарный зазор"},
      {&edMaxStroke, "edMaxStroke", "Макс. ход аппарата"},
      {&edLength1Stage, "edLength1Stage", "Длина 1-й стадии (м)"},
      {&edPreinterference, "edPreinterference", "Предварительное сжатие (м)"},
      {&edCStiff, "edCStiff", "Жесткость комплекта пружин (Н/м)"},
      {&edCBody, "edCBody", "Жесткость корпуса (Н/м)"},
      {&edFFrBasic, "edFFrBasic", "Коэф. трения основных поверхностей"},
      {&edFFrAuxiliary, "edFFrAuxiliary", "Коэф. трения вспомогательных поверхностей"},
      {&edCoeffRelaxFFr, "edCoeffRelaxFFr", "Коэф. падения трения"},
      {&edAlpha, "edAlpha", "Угол alpha (град)"},
      {&edBeta, "edBeta", "Угол beta (град)"},
      {&edGamma, "edGamma", "Угол gamma (град)"},
      {&edTheta, "edTheta", "Угол theta (град)"},
      {&edDissWork, "edDissWork", "Диссипация при сжатии"},
      {&edDissClearance, "edDissClearance", "Диссипация в зазоре"},
  };
  for (int32_t Tag = 0; Tag < 16; ++Tag) {
    auto* E = new TVxEdit(PanelData);
    E->setObjectName(Rows[Tag].Name);
    E->SetExpressionType(etAdvancedConst);
    E->setProperty("Tag", Tag);
    BindEdit(E, TEditKind::Const);
    L->addRow(QString::fromUtf8(Rows[Tag].Label), E);
    *Rows[Tag].Edit = E;
    Edits[size_t(Tag)] = E;
  }
  seNApparates = new QSpinBox(PanelData);
  seNApparates->setObjectName("seNApparates");
  seNApparates->setRange(1, 2);
  L->addRow(QString::fromUtf8("Число аппаратов"), seNApparates);
  connect(seNApparates, &QSpinBox::valueChanged, this,
          [this](int V) { seNApparatesChange(double(V)); });
}

const std::array<const char*, 16> TAutoCoplungForm::KeyOfTag = {
    "length", "clearance", "maxstroke", "l1stage",       "preinterference", "cstiff",
    "cbody",  "ffrbasic",  "ffraux",    "crelaxfr",      "alpha",           "beta",
    "gamma",  "theta",     "cdisswork", "cdissclearance"};

TAutoCoplungForm* TAutoCoplungForm::Create(TDataForm* Owner, QWidget* Panel, TBasicElement* Law) {
  auto* A = new TAutoCoplungForm(Owner);
  A->ParentForm = Owner;
  if (Panel != nullptr) {
    if (Panel->layout() == nullptr) {
      auto* L = new QVBoxLayout(Panel);
      L->setContentsMargins(0, 0, 0, 0);
    }
    // Adding it to the layout makes Panel the parent widget of PanelData.
    Panel->layout()->addWidget(A->PanelData);
  }
  A->LoadQuietly(Law);
  return A;
}

std::string* TAutoCoplungForm::Param(int32_t Tag) const {
  TBFrcAutoCoplung* A = Law();
  return A != nullptr && Tag >= 0 && Tag < 16 ? A->Param(KeyOfTag[size_t(Tag)]) : nullptr;
}

TBFrcAutoCoplung* TAutoCoplungForm::Law() const {
  return dynamic_cast<TBFrcAutoCoplung*>(CurrentData);
}

void TAutoCoplungForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TBFrcAutoCoplung* A = Law();
  if (A == nullptr) return;
  // The flag is saved and put back, not simply cleared, because the caller may already have set
  // it.
  const bool Was = Loading;
  Loading = true;
  for (size_t i = 0; i < 16; ++i) {
    const std::string* P = Param(int32_t(i));
    Edits[i]->setText(QString::fromStdString(P != nullptr ? *P : std::string()));
    ShowValueHint(Edits[i]);
  }
  // The box accepts 1 to 2 and setValue clamps: an n of 3 shows as 2, and Loading keeps the
  // resulting signal from writing that 2 into the law.
  seNApparates->setValue(A->n);
  Loading = Was;
}

void TAutoCoplungForm::edConstExprExit(QObject* Sender) {
  StoreTaggedText(Sender, [this](int32_t Tag) { return Param(Tag); });
}

void TAutoCoplungForm::seNApparatesChange(double Value) {
  TBFrcAutoCoplung* A = Law();
  if (Loading || A == nullptr) return;
  // 1.5 rounds to 2, while 0.4 rounds to 0 and is raised to 1.
  const int32_t N = std::max<int32_t>(1, int32_t(std::lround(Value)));
  if (N == A->n) return;
  A->n = N;
  SetModified(true);
}
