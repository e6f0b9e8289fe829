// The one table of force-law forms that every owner of a law uses: a joint
// coordinate, a bipolar force, an entry of a force-law list and a degree of
// freedom of a generalized joint. An owner offers the items of its law-kind
// combo from LawKindItems and, for the kind of the law it shows, creates the
// detail form with CreateLawForm:
//
//   LawForm = CreateLawForm(Kind, this, PanelForForce, Law);
//
// The detail form is owned by the owner form, which becomes its ParentForm
// (changes climb to the owner and the model), its PanelData is docked into
// the owner's panel and the law is loaded quietly (for the list kind the
// list's entries through SetElementList). When the law's kind changes the
// owner closes the form (FormClose) and creates the form of the new kind.
//
//   kind  law             detail form
//   0     linear          TBFrcLinForm
//   1     frict           TBFrcFrictionForm
//   2     efrict          TBFrcElastFrictionForm
//   3     efrict2         TBFrcElastFriction2Form
//   4     eplast          TBFrcElastPlastForm
//   5     points          TBFrcCurveForm
//   6     points_s        TBFrcPointsSymbForm
//   7     expression      TBFrcExprForm
//   8     external        TbFrcExtForm
//   9     frclist         TBFrcListForm (not offered inside a list)
//   10    autocpl         TAutoCoplungForm::Create (BFrcForm.h), not here
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;
class TBasicElement;
class TDataForm;

enum class TLawOwner { JointCoordinate, BipolarForce, ListEntry, DegreeOfFreedom };

// One item of an owner's law-kind combo: the law kind (-1 for "(Нет)", no
// law) and its label.
struct TLawKindItem {
  int32_t Kind;
  std::string Label;
};

// The combo items of an owner, in order: a joint coordinate and a degree of
// freedom offer "(Нет)" and kinds 0 to 9 (item index = kind + 1); a list
// entry kinds 0 to 8 with the list's labels; a bipolar force kinds 0 to 9
// (it appends kind 10 and its references itself).
std::vector<TLawKindItem> LawKindItems(TLawOwner Owner);
// The item index of a kind in the owner's combo; -1 when not offered.
int32_t LawKindItemIndex(TLawOwner Owner, int32_t Kind);

// Whether kind has a detail form here (0 to 9).
bool HasLawForm(int32_t Kind);
// The detail form of Kind for Law (see above); nullptr for a kind without
// a form here. Panel gets a layout when it has none.
TDataForm* CreateLawForm(int32_t Kind, TDataForm* Owner, QWidget* Panel, TBasicElement* Law);
