/*
 * Turns a law kind into the two things an owner form needs: the labelled items of its kind combo
 * and the docked detail form that edits the law. Labels come from one constant table indexed by
 * kind, and forms from a switch over the same kinds. The functions keep no state between calls, so
 * the item list is built afresh each time and the owner holds the returned form.
 */
#include "input/forms/ui/LawForms.h"

#include <QVBoxLayout>

#include "input/forms/ui/BFLFrm.h"
#include "input/forms/ui/BFrcLawFrms.h"
#include "input/forms/ui/BFrcPt.h"
#include "model/ForceLawLists.h"

namespace {

// List is null for kind 9, so code that reads it must stop at kind 8: a std::string cannot be
// built from a null pointer.
struct TKindLabels {
  const char* Joint;
  const char* List;
};

// Kinds 0 to 9: the label in the joint (and degree-of-freedom) combo and in
// the list form's combo.
constexpr TKindLabels KindLabels[10] = {
    {"Линейный", "Линейный"},
    {"Фрикционный", "Фрикционный"},
    {"Упруго-фрикционный", "Упруго-фрикционный"},
    {"Упруго-2-фрикционный", "Упруго-2-фрикционный"},
    {"Упруго-вязкий", "Упруго-вязкий"},
    {"Точки (числа)", "Поточечный (числа)"},
    {"Точки (выраж.)", "Поточечный (выраж.)"},
    {"Выражение", "Выражение"},
    {"Внешняя функция", "Внешняя функция"},
    {"Список сил", nullptr},
};

}  // namespace

std::vector<TLawKindItem> LawKindItems(TLawOwner Owner) {
  std::vector<TLawKindItem> R;
  switch (Owner) {
    case TLawOwner::JointCoordinate:
    case TLawOwner::DegreeOfFreedom:
      R.push_back({ForceLaw::None, "(Нет)"});
      for (int32_t k = 0; k < 10; ++k) R.push_back({k, KindLabels[k].Joint});
      break;
    case TLawOwner::BipolarForce:
      for (int32_t k = 0; k < 10; ++k) R.push_back({k, KindLabels[k].Joint});
      break;
    case TLawOwner::ListEntry:
      for (int32_t k = 0; k < 9; ++k) R.push_back({k, KindLabels[k].List});
      break;
  }
  return R;
}

// Searches the owner's own items, so the offset made by "(Нет)" is accounted for: kind 3 gives
// index 4 for a joint coordinate but 3 for a bipolar force, and kind 9 gives -1 for a list entry.
int32_t LawKindItemIndex(TLawOwner Owner, int32_t Kind) {
  const auto Items = LawKindItems(Owner);
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Kind == Kind) return int32_t(i);
  return -1;
}

bool HasLawForm(int32_t Kind) { return Kind >= 0 && Kind <= ForceLaw::List; }

TDataForm* CreateLawForm(int32_t Kind, TDataForm* Owner, QWidget* Panel, TBasicElement* Law) {
  TDataForm* F = nullptr;
  switch (Kind) {
    case ForceLaw::Linear:
      F = new TBFrcLinForm(Owner);
      break;
    case ForceLaw::Friction:
      F = new TBFrcFrictionForm(Owner);
      break;
    case ForceLaw::ElastFriction:
      F = new TBFrcElastFrictionForm(Owner);
      break;
    case ForceLaw::ElastFriction2:
      F = new TBFrcElastFriction2Form(Owner);
      break;
    case ForceLaw::ElastPlast:
      F = new TBFrcElastPlastForm(Owner);
      break;
    case ForceLaw::Points:
      F = new TBFrcCurveForm(Owner);
      break;
    case ForceLaw::PointsSymb:
      F = new TBFrcPointsSymbForm(Owner);
      break;
    case ForceLaw::Expression:
      F = new TBFrcExprForm(Owner);
      break;
    case ForceLaw::External:
      F = new TbFrcExtForm(Owner);
      break;
    case ForceLaw::List:
      F = new TBFrcListForm(Owner);
      break;
    default:
      return nullptr;
  }
  F->ParentForm = Owner;
  if (Panel != nullptr) {
    // The layout is made once per panel; later forms docked into the same panel reuse it, as a
    // widget can have only one layout.
    if (Panel->layout() == nullptr) {
      auto* L = new QVBoxLayout(Panel);
      L->setContentsMargins(0, 0, 0, 0);
    }
    Panel->layout()->addWidget(F->PanelData);
  }
  // The list form edits the entries rather than the law itself. A null Law, or one that is not a
  // TBFrcList, gives it a null list.
  if (auto* List = dynamic_cast<TBFrcListForm*>(F)) {
    auto* Law9 = dynamic_cast<TBFrcList*>(Law);
    List->SetElementList(Law9 != nullptr ? &Law9->Entries : nullptr);
  } else {
    F->LoadQuietly(Law);
  }
  F->HideData(false);
  return F;
}
