/*
 * Edits the parameters of a contact: TContBasicForm holds the friction, stiffness and damping
 * fields, and TContPlaneForm adds a point and a normal. On leaving a field, an exit handler checks
 * the text, compares it with EnterText and passes it with the field's Tag to StoreText or
 * StoreNumber, whose result decides on the modified mark. Loading is set while fields are filled,
 * so that no handler writes back. The surface handlers at the end do the same for a
 * TSurfaceFunction given by the caller.
 */
#include "input/forms/ui/cFrcBsc.h"
#include "platform/QtText.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/BiBdFrm.h"
#include "input/forms/ui/cFrcPlan.h"
#include "model/Body.h"
#include "model/Contacts.h"

namespace {}  // namespace

TContBasicForm::TContBasicForm(QWidget* Owner) : TDataForm(Owner) {
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(PanelData);
  PageControl1->setObjectName("PageControl1");
  L->addWidget(PageControl1);
  tsParams = new QWidget;
  ParamsLayout = new QVBoxLayout(tsParams);
  tsGeometry = new QWidget;
  GeometryLayout = new QVBoxLayout(tsGeometry);
  PageControl1->addTab(tsParams, U("Параметры"));
  PageControl1->addTab(tsGeometry, U("Геометрия"));
  auto* F = new QFormLayout;
  // One row per field; the address of the member lets the loop below fill it in.
  const struct {
    TVxEdit** Edit;
    const char *Name, *Label, *Hint;
  } Rows[] = {
      {&edF, "edF",
       "Коэф. трения скольжения:", "Коэффициент трения f в режиме скольжения:\r\nсила трения F=fN"},
      {&edF0, "edF0",
       "Коэф. трения покоя:", "Коэффициент трения f0 в режиме сцепления:\r\nсила трения F<=f0*N"},
      {&edC, "edC", "Контактная жесткость (Н/м):",
       "Условный коэффициент жесткости в контакте\r\nИспользуется для расчета нормальной "
       "реакции N"},
      {&edD, "edD", "Коэф. демпфирования (Нс/м):",
       "Условный коэффициент демпфирования в контакте.\r\nИспользуется для расчета нормальной "
       "реакции N"}};
  // Tags run from 1 in row order, and StoreText relies on that order: edF is 1, edF0 is 2, edC is
  // 3, edD is 4. A new row needs a matching entry there and in SetCurrentData.
  int32_t Tag = 1;
  for (const auto& R : Rows) {
    *R.Edit = NewEdit(tsParams, R.Name, Tag++, etAdvancedConst, R.Hint);
    F->addRow(U(R.Label), *R.Edit);
  }
  ParamsLayout->addLayout(F);
  // Keeps the captions in step when a body is changed outside this form.
  OnBodyChanged = [this] { ShowBodyCaptions(); };
}

// Creates a field ready for use. Kind sets the expression type and also the binding: etNumeric
// binds as Numeric, other kinds as Const. Hint may be null, which leaves the field without a
// tooltip.
TVxEdit* TContBasicForm::NewEdit(QWidget* Parent, const char* Name, int32_t Tag,
                                 TExpressionType Kind, const char* Hint) {
  auto* E = new TVxEdit(Parent);
  E->setObjectName(Name);
  E->setProperty("Tag", Tag);
  E->SetExpressionType(Kind);
  if (Hint != nullptr) E->setToolTip(U(Hint));
  BindEdit(E, Kind == etNumeric ? TEditKind::Numeric : TEditKind::Const);
  return E;
}

TBasicContact* TContBasicForm::Contact() const { return dynamic_cast<TBasicContact*>(CurrentData); }

TContFrc* TContBasicForm::Force() const {
  TBasicContact* C = Contact();
  return C != nullptr ? C->Force : nullptr;
}

TTwoBodyForm* TContBasicForm::OwnerList() const { return dynamic_cast<TTwoBodyForm*>(ParentForm); }

// Gives the name to show for body 1 or 2; a Which other than 1 means body 2. Without a body it is
// a text from the language table. With an owner list the text of its body field is taken, so both
// places show the same name; otherwise the body's own name serves.
std::string TContBasicForm::BodyCaption(int32_t Which) const {
  TContFrc* F = Force();
  TBody* B = F == nullptr ? nullptr : (Which == 1 ? F->Body1 : F->GetBody2());
  if (B == nullptr) return LoadString(Which == 1 ? 671 : 672);
  TTwoBodyForm* O = OwnerList();
  if (O == nullptr) return B->GetName();
  return (Which == 1 ? O->ceBody1 : O->ceBody2)->text().toStdString();
}

void TContBasicForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  TBasicContact* C = Contact();
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TVxEdit* E[] = {edF, edF0, edC, edD};
  // Same order as the fields in E, since both are walked with one index.
  const std::string* T[] = {&C->f, &C->f0, &C->cstiff, &C->cdiss};
  for (int i = 0; i < 4; ++i) {
    E[i]->setText(QString::fromStdString(*T[i]));
    ShowValueHint(E[i]);
  }
  Loading = Was;
}

// Writes Text to the parameter with this Tag, so tag 3 sets cstiff. It needs a current contact,
// which edConstExprExit checks before the call. False means the tag is not known here and nothing
// was stored.
bool TContBasicForm::StoreText(int32_t Tag, const std::string& Text) {
  TBasicContact* C = Contact();
  std::string* T[] = {&C->f, &C->f0, &C->cstiff, &C->cdiss};
  if (Tag < 1 || Tag > 4) return false;
  *T[Tag - 1] = Text;
  return true;
}

// The basic parameters are all texts, so no number is taken here and the caller does not mark the
// form modified.
bool TContBasicForm::StoreNumber(int32_t Tag, double Value) {
  (void)Tag;
  (void)Value;
  return false;
}

void TContBasicForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  const std::string T = E->text().toStdString();
  if (!CheckEditExpression(T, E->ExpressionType(), Model)) {
    // While this form or its parent is closing, a wrong text is cleared instead of being handed to
    // RejectEdit.
    if (Closing || (ParentForm != nullptr && ParentForm->Closing))
      E->clear();
    else
      RejectEdit(E);
    return;
  }
  ShowValueHint(E);
  if (Loading || Contact() == nullptr || T == EnterText) return;
  // EnterText moves on only after a successful store, so it stays equal to the last text the
  // contact took.
  if (StoreText(E->property("Tag").toInt(), T)) {
    EnterText = T;
    SetModified(true);
  }
}

void TContBasicForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  // Spaces at the ends are ignored for the check and the reading, while EnterText is compared with
  // the text as typed.
  const std::string T = E->text().trimmed().toStdString();
  if (!CheckEditExpression(T, 5, Model)) {
    RejectEdit(E);
    return;
  }
  if (Loading || Contact() == nullptr || E->text().toStdString() == EnterText) return;
  int32_t Err = 0;
  const double V = ReadFloat(T, Err);
  // A text that passes the check but cannot be read as a number is not stored, and EnterText keeps
  // its old value.
  if (Err != 0) return;
  EnterText = E->text().toStdString();
  if (StoreNumber(E->property("Tag").toInt(), V)) SetModified(true);
}

TContPlaneForm::TContPlaneForm(QWidget* Owner) : TContBasicForm(Owner) {
  gbPlane = new QGroupBox(U("Плоскость (второе тело)"), tsGeometry);
  gbPlane->setObjectName("gbPlane");
  auto* G = new QFormLayout(gbPlane);
  auto* P = new QHBoxLayout;
  auto* N = new QHBoxLayout;
  TVxEdit** PE[] = {&edX, &edY, &edZ};
  TVxEdit** NE[] = {&edEx, &edEy, &edEz};
  const char* PN[] = {"edX", "edY", "edZ"};
  const char* NN[] = {"edEx", "edEy", "edEz"};
  // Point fields get tags 11 to 13, clear of the coefficients' 1 to 4 because both go through
  // StoreText. The normal's tags 1 to 3 may overlap them, since those fields are bound as Numeric
  // and handled in edNumericExprExit.
  for (int i = 0; i < 3; ++i) {
    *PE[i] = NewEdit(gbPlane, PN[i], 11 + i, etAdvancedConst);
    *NE[i] = NewEdit(gbPlane, NN[i], 1 + i, etNumeric);
    P->addWidget(*PE[i]);
    N->addWidget(*NE[i]);
  }
  G->addRow(U("Точка:"), P);
  G->addRow(U("Внешняя нормаль:"), N);
  GeometryLayout->addStretch(1);
  GeometryLayout->addWidget(gbPlane);
}

TPlaneContact* TContPlaneForm::Plane() const { return dynamic_cast<TPlaneContact*>(CurrentData); }

void TContPlaneForm::ShowNormal() {
  TPlaneContact* C = Plane();
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TVxEdit* NE[] = {edEx, edEy, edEz};
  // Components of the normal count from 1, the array from 0.
  for (int i = 0; i < 3; ++i)
    NE[i]->setText(QString::fromStdString(FormatGeneral(C->Normal.Comp(i + 1), 4)));
  Loading = Was;
}

void TContPlaneForm::SetCurrentData(TBasicElement* Data) {
  TContBasicForm::SetCurrentData(Data);
  TPlaneContact* C = Plane();
  if (C == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  TVxEdit* PE[] = {edX, edY, edZ};
  for (int i = 0; i < 3; ++i) {
    PE[i]->setText(QString::fromStdString(C->GetPointText(i + 1)));
    ShowValueHint(PE[i]);
  }
  // ShowNormal saves and restores Loading itself, so the flag is still set when it returns here.
  ShowNormal();
  Loading = Was;
  // The plane's title contains the name of body 2, which may differ from one contact to the next.
  ShowBodyCaptions();
}

bool TContPlaneForm::StoreText(int32_t Tag, const std::string& Text) {
  if (Tag >= 11 && Tag <= 13) {
    // Tag 12 becomes component 2 of the point. Plane() is not tested here: these tags exist on
    // this form alone, whose contacts are expected to be planes.
    Plane()->SetPointText(Tag - 10, Text);
    return true;
  }
  return TContBasicForm::StoreText(Tag, Text);
}

void TContPlaneForm::edNumericExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  const int32_t Tag = E != nullptr ? E->property("Tag").toInt() : 0;
  TPlaneContact* C = Plane();
  // Handles the three normal fields of a plane contact; other senders go to the basic handler.
  if (E == nullptr || Tag < 1 || Tag > 3 || C == nullptr) {
    TContBasicForm::edNumericExprExit(Sender);
    return;
  }
  if (!CheckEditExpression(E->text().trimmed().toStdString(), 5, Model)) {
    RejectEdit(E);
    return;
  }
  if (Loading || E->text().toStdString() == EnterText) return;
  // The normal is written from all three fields at once.
  TVxEdit* NE[] = {edEx, edEy, edEz};
  for (int i = 0; i < 3; ++i) {
    int32_t Err = 0;
    const double V = ReadFloat(NE[i]->text().trimmed().toStdString(), Err);
    // A field that does not read as a number leaves its component of the normal unchanged.
    if (Err == 0) C->SetNormalComponent(i + 1, V);
  }
  EnterText = E->text().toStdString();
  SetModified(true);
}

void TContPlaneForm::ShowBodyCaptions() {
  TContBasicForm::ShowBodyCaptions();
  if (Contact() == nullptr) return;
  gbPlane->setTitle(QString::fromStdString(FormatText(LoadString(675), {BodyCaption(2)})));
}

// Stores the text of a surface expression in F. The text is checked before F is looked at, so a
// wrong expression is rejected even without a function or during loading.
void TContBasicForm::SurfaceExpressionExit(TSurfaceFunction* F, QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return;
  const std::string T = E->text().toStdString();
  if (!CheckEditExpression(T, 3, Model)) {
    RejectEdit(E);
    return;
  }
  if (Loading || F == nullptr || T == EnterText) return;
  F->FunctionText = T;
  EnterText = T;
  SetModified(true);
}

// Returns false just for a text that is no function name, leaving the response to the caller. A
// sender that is no edit field, a null F, loading and an unchanged name all count as true, though
// nothing is stored.
bool TContBasicForm::SurfaceFunctionNameExit(TSurfaceFunction* F, QObject* Sender) {
  auto* E = dynamic_cast<QLineEdit*>(Sender);
  if (E == nullptr) return true;
  const std::string T = E->text().toStdString();
  if (!TSurfaceControls::IsFunctionName(T)) return false;
  if (Loading || F == nullptr || T == F->FunctionText) return true;
  F->FunctionText = T;
  SetModified(true);
  return true;
}
