/*
 * Edits contact forces between two bodies: a list form holds the contacts, and a detail form
 * chosen by the contact's type edits its geometry. SetElementType looks up the type in
 * ContactFormClasses, docks the new form's panel and loads the contact's Geometry into it. Each
 * detail form writes the model's values into its edits while Loading is raised, and gets edited
 * values back through StoreText or StoreNumber, which find the target by the edit's Tag. A derived
 * form takes the Tags it knows and hands the rest to its base, so a Tag must stay unique within
 * one form.
 */
#include "input/forms/ui/CFrcFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "model/Body.h"
#include "model/Contacts.h"
#include "platform/Messages.h"

namespace {

// The names of the contact types 0 to 6 in the type box.
const char* const TypeNames[7] = {
    "Точки - плоскость",   "Сфера - плоскость",   "Окружность - плоскость",  "Сфера - сфера",
    "Точки - поверхность", "Сфера - поверхность", "Окружность - поверхность"};
// Types 0 to 5 have a permanent item in the type box and an entry in ContactFormClasses. TypeNames
// is one longer: the item of type 6 comes and goes through ShowExtraType.
constexpr int32_t FormTypes = 6;

// A group of a centre (three edits with Tags From..From+2) and a radius
// (Tag From+3) inside Parent.
QGroupBox* SphereGroup(TContBasicForm* F, QWidget* Parent, const char* Caption, int32_t From,
                       TVxEdit** Edits[4], const char* const Names[4],
                       std::function<TVxEdit*(QWidget*, const char*, int32_t)> Make) {
  auto* G = new QGroupBox(U(Caption), Parent);
  auto* L = new QFormLayout(G);
  auto* C = new QHBoxLayout;
  // Each edit is stored straight into the form's own field through Edits. With From = 14 the
  // centre gets Tags 14, 15 and 16 and the radius 17, the numbers StoreSphereText expects.
  for (int i = 0; i < 3; ++i) {
    *Edits[i] = Make(G, Names[i], From + i);
    C->addWidget(*Edits[i]);
  }
  *Edits[3] = Make(G, Names[3], From + 3);
  L->addRow(U("Центр:"), C);
  L->addRow(U("Радиус:"), *Edits[3]);
  (void)F;
  return G;
}

// Edits and Texts run in parallel, so both arrays need N entries in the same order. Callers raise
// Loading around the call, so that texts set from the model can be told from typed ones.
void ShowTexts(TContBasicForm* F, TVxEdit* const* Edits, const std::string* const* Texts, int N) {
  for (int i = 0; i < N; ++i) {
    Edits[i]->setText(QString::fromStdString(*Texts[i]));
    F->ShowValueHint(Edits[i]);
  }
}

// The sphere group of the first body (centre Tags 14..16, radius Tag 17) of
// a sphere form, put first on its geometry page.
template <class TForm>
void AddFirstBodySphere(TForm* F, std::function<TVxEdit*(QWidget*, const char*, int32_t)> Make) {
  // A template, because the plane and the surface sphere forms declare these fields separately,
  // under the same names, with no common base that has them.
  TVxEdit** E[4] = {&F->EdSX, &F->EdSY, &F->EdSZ, &F->edSR};
  const char* const N[4] = {"EdSX", "EdSY", "EdSZ", "edSR"};
  F->GBSphere = SphereGroup(F, F->tsGeometry, "Сфера (первое тело)", 14, E, N, std::move(Make));
  F->GBSphere->setObjectName("GBSphere");
  // Position 0 puts the group above what the base constructor has already laid out, such as the
  // surface group of TZContactForm.
  F->GeometryLayout->insertWidget(0, F->GBSphere);
}

// Shows the centre and radius texts of the first body's sphere, then the
// captions naming the bodies.
template <class TForm>
void ShowFirstBodySphere(TForm* F, const std::string* const (&Texts)[4]) {
  // The earlier value is put back instead of false, so a load nested in another one does not lower
  // the flag too soon.
  const bool Was = F->Loading;
  F->Loading = true;
  TVxEdit* const E[] = {F->EdSX, F->EdSY, F->EdSZ, F->edSR};
  ShowTexts(F, E, Texts, 4);
  F->Loading = Was;
  F->ShowBodyCaptions();
}

// Stores the centre (Tags 14..16) or radius (Tag 17) text of the first
// body's sphere; false for any other Tag.
template <class TSphere>
bool StoreSphereText(TSphere* S, int32_t Tag, const std::string& Text) {
  // Centre Tags map to coordinates 1 to 3: Tag 15 gives 15 - 13 = 2, the second one. S is used for
  // Tags 14 to 17 alone and must not be null for them.
  if (Tag >= 14 && Tag <= 16)
    S->SetCenterText(Tag - 13, Text);
  else if (Tag == 17)
    S->SetRadiusText(Text);
  else
    return false;
  return true;
}

}  // namespace

// Sphere against a plane.

TcPlaneSphereForm::TcPlaneSphereForm(QWidget* Owner) : TContPlaneForm(Owner) {
  // The lambda lends the form's NewEdit to the free helper functions and fixes the edit kind, so
  // that they need to know neither.
  AddFirstBodySphere(this, [this](QWidget* P, const char* Name, int32_t Tag) {
    return NewEdit(P, Name, Tag, etAdvancedConst);
  });
}

TContPlaneSphere* TcPlaneSphereForm::Sphere() const {
  return dynamic_cast<TContPlaneSphere*>(CurrentData);
}

void TcPlaneSphereForm::SetCurrentData(TBasicElement* Data) {
  // The base call goes first, because Sphere() casts CurrentData. When that is no sphere contact,
  // the edits keep their former texts.
  TContPlaneForm::SetCurrentData(Data);
  TContPlaneSphere* C = Sphere();
  if (C == nullptr) return;
  ShowFirstBodySphere(this, {&C->sx, &C->sy, &C->sz, &C->sr});
}

bool TcPlaneSphereForm::StoreText(int32_t Tag, const std::string& Text) {
  // The base sees a Tag only when it is not one of the sphere's.
  return StoreSphereText(Sphere(), Tag, Text) || TContPlaneForm::StoreText(Tag, Text);
}

void TcPlaneSphereForm::ShowBodyCaptions() {
  TContPlaneForm::ShowBodyCaptions();
  // TcPlaneCircleForm calls this method too and then sets its own title. The exact type test keeps
  // string 678 to the plain sphere form, so a further derived form has to set a title itself.
  if (Contact() == nullptr || typeid(*this) != typeid(TcPlaneSphereForm)) return;
  GBSphere->setTitle(QString::fromStdString(FormatText(LoadString(678), {BodyCaption(1)})));
}

// Circle against a plane.

TcPlaneCircleForm::TcPlaneCircleForm(QWidget* Owner) : TcPlaneSphereForm(Owner) {
  // The normal becomes one more row below centre and radius. The cast relies on SphereGroup having
  // given the group a QFormLayout.
  auto* L = qobject_cast<QFormLayout*>(GBSphere->layout());
  auto* N = new QHBoxLayout;
  TVxEdit** E[] = {&edCEX, &edCEY, &edCEZ};
  const char* Names[] = {"edCEX", "edCEY", "edCEZ"};
  // Tags 4 to 6 belong to numeric edits, whose values come back through StoreNumber and not
  // StoreText.
  for (int i = 0; i < 3; ++i) {
    *E[i] = NewEdit(GBSphere, Names[i], 4 + i, etNumeric);
    N->addWidget(*E[i]);
  }
  L->addRow(U("Нормаль:"), N);
}

void TcPlaneCircleForm::SetCurrentData(TBasicElement* Data) {
  TcPlaneSphereForm::SetCurrentData(Data);
  auto* C = dynamic_cast<TContPlaneCircle*>(CurrentData);
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TVxEdit* E[] = {edCEX, edCEY, edCEZ};
  for (int i = 0; i < 3; ++i)
    E[i]->setText(QString::fromStdString(FormatGeneral(C->CircleNormal.Comp(i + 1), 4)));
  Loading = Was;
}

bool TcPlaneCircleForm::StoreNumber(int32_t Tag, double Value) {
  auto* C = dynamic_cast<TContPlaneCircle*>(CurrentData);
  if (C == nullptr || Tag < 4 || Tag > 6) return TcPlaneSphereForm::StoreNumber(Tag, Value);
  // Tag 5 addresses component 5 - 3 = 2. An equal value returns false without calling the setter,
  // so entering the same number again changes nothing.
  if (C->CircleNormal.Comp(Tag - 3) == Value) return false;
  C->SetCircleNormalComponent(Tag - 3, Value);
  return true;
}

void TcPlaneCircleForm::ShowBodyCaptions() {
  TcPlaneSphereForm::ShowBodyCaptions();
  if (Contact() == nullptr) return;
  GBSphere->setTitle(QString::fromStdString(FormatText(LoadString(679), {BodyCaption(1)})));
}

// Two spheres.

TContSphereSphereForm::TContSphereSphereForm(QWidget* Owner) : TContBasicForm(Owner) {
  auto Make = [this](QWidget* P, const char* Name, int32_t Tag) {
    return NewEdit(P, Name, Tag, etAdvancedConst);
  };
  TVxEdit** E1[4] = {&edS1X, &edS1Y, &edS1Z, &EdS1R};
  const char* const N1[4] = {"edS1X", "edS1Y", "edS1Z", "EdS1R"};
  TVxEdit** E2[4] = {&EdS2X, &EdS2Y, &EdS2Z, &edS2R};
  const char* const N2[4] = {"EdS2X", "EdS2Y", "EdS2Z", "edS2R"};
  // The Tag ranges adjoin: 11 to 14 for the first sphere and 15 to 18 for the second. StoreText
  // depends on these starting numbers.
  GBSphere1 = SphereGroup(this, tsGeometry, "Сфера первого тела", 11, E1, N1, Make);
  GBSphere2 = SphereGroup(this, tsGeometry, "Сфера второго тела", 15, E2, N2, Make);
  GeometryLayout->addWidget(GBSphere1);
  GeometryLayout->addWidget(GBSphere2);
  GeometryLayout->addStretch(1);
}

void TContSphereSphereForm::SetCurrentData(TBasicElement* Data) {
  TContBasicForm::SetCurrentData(Data);
  auto* C = dynamic_cast<TContSphereSphere*>(CurrentData);
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  // E and T must keep the same order, since ShowTexts pairs them by index.
  TVxEdit* const E[] = {edS1X, edS1Y, edS1Z, EdS1R, EdS2X, EdS2Y, EdS2Z, edS2R};
  const std::string* const T[] = {&C->s1x, &C->s1y, &C->s1z, &C->s1r,
                                  &C->s2x, &C->s2y, &C->s2z, &C->s2r};
  ShowTexts(this, E, T, 8);
  Loading = Was;
  ShowBodyCaptions();
}

bool TContSphereSphereForm::StoreText(int32_t Tag, const std::string& Text) {
  auto* C = dynamic_cast<TContSphereSphere*>(CurrentData);
  // Tags have a meaning per form: 14 is a radius here but a centre coordinate in the forms with
  // one sphere. Tag 12 gives coordinate 12 - 10 = 2 of the first centre, Tag 16 gives 16 - 14 = 2
  // of the second.
  if (Tag >= 11 && Tag <= 13)
    C->SetCenter1Text(Tag - 10, Text);
  else if (Tag == 14)
    C->SetRadius1Text(Text);
  else if (Tag >= 15 && Tag <= 17)
    C->SetCenter2Text(Tag - 14, Text);
  else if (Tag == 18)
    C->SetRadius2Text(Text);
  else
    return TContBasicForm::StoreText(Tag, Text);
  return true;
}

// Surface.

TZContactForm::TZContactForm(QWidget* Owner) : TContBasicForm(Owner) {
  // Create comes first, because the group and radio buttons of Surface are laid out and connected
  // below.
  Surface.Create(this, tsGeometry);
  rgFunctionSmallLarge = new QGroupBox(tsGeometry);
  auto* L = new QHBoxLayout(rgFunctionSmallLarge);
  rbSmall = new QRadioButton(U("Малые неровности"), rgFunctionSmallLarge);
  rbLarge = new QRadioButton(U("Большие неровности"), rgFunctionSmallLarge);
  L->addWidget(rbSmall);
  L->addWidget(rbLarge);
  rgFunctionSmallLarge->hide();
  GeometryLayout->addWidget(Surface.gbZContact);
  GeometryLayout->addWidget(rgFunctionSmallLarge);
  GeometryLayout->addStretch(1);
  // The clicked signal comes from the user's clicks and not from setChecked, so showing a contact
  // does not run these handlers.
  for (QRadioButton* R : {Surface.rbExpression, Surface.rbFunction})
    connect(R, &QRadioButton::clicked, this, [this] { rgFunctionTypeClick(); });
  for (QRadioButton* R : {rbSmall, rbLarge})
    connect(R, &QRadioButton::clicked, this, [this] { rgFunctionSmallLargeClick(); });
}

void TZContactForm::SetCurrentData(TBasicElement* Data) {
  TContBasicForm::SetCurrentData(Data);
  auto* C = dynamic_cast<TZContact*>(CurrentData);
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  (C->cftype == 1 ? rbLarge : rbSmall)->setChecked(true);
  Loading = Was;
  ShowFunctionControls();
  ShowBodyCaptions();
}

// Kept apart from SetCurrentData so that a change between expression and function can refresh the
// surface controls without loading the whole contact again.
void TZContactForm::ShowFunctionControls() {
  auto* C = dynamic_cast<TZContact*>(CurrentData);
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  Surface.Show(*C);
  Loading = Was;
}

void TZContactForm::rgFunctionTypeClick() {
  auto* C = dynamic_cast<TZContact*>(CurrentData);
  if (Loading || C == nullptr) return;
  // When ApplyType returns false, the form is neither marked modified nor redrawn.
  if (!TSurfaceControls::ApplyType(*C, Surface.rbFunction->isChecked() ? 1 : 0)) return;
  SetModified(true);
  ShowFunctionControls();
}

void TZContactForm::rgFunctionSmallLargeClick() {
  auto* C = dynamic_cast<TZContact*>(CurrentData);
  if (Loading || C == nullptr) return;
  // The size class is a display choice: the model is not marked changed.
  C->cftype = rbLarge->isChecked() ? 1 : 0;
}

void TZContactForm::edParGOExprExit(QObject* Sender) {
  SurfaceExpressionExit(dynamic_cast<TZContact*>(CurrentData), Sender);
}

void TZContactForm::edFunctionNameExit(QObject* Sender) {
  // The base handler runs only when the surface helper returns false for this Sender.
  if (!SurfaceFunctionNameExit(dynamic_cast<TZContact*>(CurrentData), Sender))
    TContBasicForm::edFunctionNameExit(Sender);
}

void TZContactForm::ShowBodyCaptions() {
  TContBasicForm::ShowBodyCaptions();
  if (Contact() == nullptr) return;
  Surface.gbZContact->setTitle(
      QString::fromStdString(FormatText(LoadString(676), {BodyCaption(2)})));
}

TZContactSphereForm::TZContactSphereForm(QWidget* Owner) : TZContactForm(Owner) {
  AddFirstBodySphere(this, [this](QWidget* P, const char* Name, int32_t Tag) {
    return NewEdit(P, Name, Tag, etAdvancedConst);
  });
}

void TZContactSphereForm::SetCurrentData(TBasicElement* Data) {
  TZContactForm::SetCurrentData(Data);
  auto* C = dynamic_cast<TContZSphere*>(CurrentData);
  if (C == nullptr) return;
  ShowFirstBodySphere(this, {&C->zsx, &C->zsy, &C->zsz, &C->zsr});
}

bool TZContactSphereForm::StoreText(int32_t Tag, const std::string& Text) {
  return StoreSphereText(dynamic_cast<TContZSphere*>(CurrentData), Tag, Text) ||
         TZContactForm::StoreText(Tag, Text);
}

void TZContactSphereForm::ShowBodyCaptions() {
  TZContactForm::ShowBodyCaptions();
  // As in the plane sphere form, the title is set for this exact class alone; a derived form has
  // to supply its own.
  if (Contact() == nullptr || typeid(*this) != typeid(TZContactSphereForm)) return;
  GBSphere->setTitle(QString::fromStdString(FormatText(LoadString(678), {BodyCaption(1)})));
}

// The list form.

TCFrcForm::TCFrcForm(QWidget* Owner) : TTwoBodyForm(Owner) {
  NamePrefix = "CFrc";
  ElementClass = [](TBasicElement* AOwner) { return new TContFrc(AOwner); };
  // The position in this table is the contact type, so the order must match TypeNames and the
  // count must equal FormTypes.
  ContactFormClasses = {
      [](TCFrcForm* F) -> TContBasicForm* { return new TcPlanePointForm(F); },
      [](TCFrcForm* F) -> TContBasicForm* { return new TcPlaneSphereForm(F); },
      [](TCFrcForm* F) -> TContBasicForm* { return new TcPlaneCircleForm(F); },
      [](TCFrcForm* F) -> TContBasicForm* { return new TContSphereSphereForm(F); },
      [](TCFrcForm* F) -> TContBasicForm* { return new TcZPointForm(F); },
      [](TCFrcForm* F) -> TContBasicForm* { return new TZContactSphereForm(F); }};
  // Items are added in type order, which lets cbElementTypeChange use the box index directly as
  // the contact's Kind.
  for (int32_t i = 0; i < FormTypes; ++i) cbElementType->addItem(U(TypeNames[i]));
  lbContactType = new QLabel(U("Тип контакта"), PanelData);
  lbContactType->setObjectName("lbContactType");
  lbNoForm = new QLabel(PanelForData);
  lbNoForm->setObjectName("lbNoForm");
  lbNoForm->setWordWrap(true);
  lbNoForm->hide();
  PanelForData->layout()->addWidget(lbNoForm);
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) {
    QWidget* Bodies = PanelData->findChild<QWidget*>("PanelBodies");
    // The label goes just above the bodies panel: with that panel at index 2, the label takes 2
    // and the panel moves to 3. Without the panel it goes to the top.
    const int At = Bodies != nullptr ? L->indexOf(Bodies) : -1;
    L->insertWidget(At >= 0 ? At : 0, lbContactType);
  }
  lbContactType->hide();
}

TContFrc* TCFrcForm::ContactForce() const { return dynamic_cast<TContFrc*>(CurrentData); }

TContBasicForm* TCFrcForm::ContactForm() const { return dynamic_cast<TContBasicForm*>(DetailForm); }

void TCFrcForm::SetCurrentData(TBasicElement* Element) {
  TTwoBodyForm::SetCurrentData(Element);
  lbContactType->setVisible(Element != nullptr);
}

void TCFrcForm::ShowExtraType(int32_t Type) {
  // Type 6 is appended to a box of six items and so lands at index 6, keeping index and type
  // equal. Showing type 2 afterwards removes it again, and a second contact of type 6 adds no
  // duplicate.
  const bool Extra = Type >= FormTypes && Type <= ContactType::ZCircle;
  const bool Has = cbElementType->count() > FormTypes;
  if (Extra && !Has) cbElementType->addItem(U(TypeNames[Type]));
  if (!Extra && Has) cbElementType->removeItem(FormTypes);
}

void TCFrcForm::SetElementType(int32_t Index) {
  // The previous type is read before the base call receives the new one. ShowExtraType also
  // precedes that call, so the box already has an item for type 6 by then.
  const int32_t Prev = ElementType;
  ShowExtraType(Index);
  TTwoBodyForm::SetElementType(Index);
  TContFrc* C = ContactForce();
  // Moving between contacts of one type keeps the detail form and only reloads it below. A new
  // type or a missing contact closes it, and the cleared pointer makes the code below build
  // another.
  if (DetailForm != nullptr && (Index != Prev || C == nullptr)) {
    DetailForm->FormClose();
    DetailForm = nullptr;
  }
  const bool HasForm = Index >= 0 && Index < int32_t(ContactFormClasses.size());
  if (C != nullptr) {
    // Merely showing a contact passes its own Kind, so SetKind is called just when the user has
    // chosen another type.
    if (C->Kind != Index) C->SetKind(Index);
    if (HasForm && C->Geometry) {
      if (DetailForm == nullptr) {
        TContBasicForm* F = ContactFormClasses[size_t(Index)](this);
        // The parent is set before LoadQuietly hands over the geometry, so it is known while the
        // form loads.
        F->ParentForm = this;
        PanelForData->layout()->addWidget(F->PanelData);
        F->PanelData->show();
        DetailForm = F;
      }
      DetailForm->LoadQuietly(C->Geometry.get());
    }
  }
  // A type without a form keeps its data as read; the label names it.
  const bool NoForm = C != nullptr && Index >= 0 && !HasForm;
  lbNoForm->setVisible(NoForm);
  if (NoForm)
    lbNoForm->setText(
        QString::fromStdString(FormatText(LoadString(893), {ContactTypeName(Index)})));
}

void TCFrcForm::cbElementTypeChange() {
  TContFrc* C = ContactForce();
  const int32_t Sel = cbElementType->currentIndex();
  // With no contact shown, the choice only switches the page's type; nothing is marked modified.
  if (C == nullptr) {
    SetElementType(Sel);
    return;
  }
  if (Sel == C->Kind) return;
  if (C->Geometry &&
      ShowMessageBox(LoadString(720), mtConfirmation, TMsgDlgButtons{mbYes, mbCancel}) != mrYes) {
    // After a refusal the box returns to the contact's own type, or to no selection when that type
    // has no item.
    cbElementType->setCurrentIndex(C->Kind < cbElementType->count() ? C->Kind : -1);
    return;
  }
  SetElementType(Sel);
  SetModified(true);
}

bool TCFrcForm::SelectBody(int32_t Tag, TBody* Body) { return TTwoBodyForm::SelectBody(Tag, Body); }

void TCFrcForm::cDataModified(QObject* Sender) {
  TTwoBodyForm::cDataModified(Sender);
  // The detail form's captions name the bodies, however they were chosen.
  if (DetailForm != nullptr && DetailForm->OnBodyChanged) DetailForm->OnBodyChanged();
}

void TCFrcForm::ElementPicked(TBasicElement* Element) {
  TTwoBodyForm::ElementPicked(Element);
  // The pick goes on only to a TcPlanePointForm; for another detail form, or none, the cast gives
  // null.
  if (auto* P = dynamic_cast<TcPlanePointForm*>(DetailForm)) P->ElementPicked(Element);
}
