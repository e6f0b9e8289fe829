/*
 * Edits a parametric surface held in an IParRec: three expressions in p1 and p2, their bounds and
 * point counts, and the flags that close the ends. SetCurrentData fills the widgets from the
 * record with Loading raised. The handlers write one changed value back to the live record and
 * call SetModified only when it differs. A choice from the standard shapes replaces the whole
 * record, then has the expressions tested so that identifiers the model lacks are created and
 * given starting values. The range functions take plain references instead of a record, so another
 * form can use them with its own fields.
 */
#include "input/forms/ui/ParGOFrm.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "elementbase/ReaderChecks.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "input/forms/ui/InpWizrd.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// Lids sets the end direction to p2 and turns on all three closing flags, so such a shape arrives
// fully closed. Without it those four fields keep what a new IParRec holds.
IParRec Shape(const char* x, const char* y, const char* z, double a, double b, int32_t n, double c,
              double d, int32_t m, bool Lids = false) {
  IParRec r;
  r.x = x;
  r.y = y;
  r.z = z;
  r.p1min = a;
  r.p1max = b;
  r.np1 = n;
  r.p2min = c;
  r.p2max = d;
  r.np2 = m;
  if (Lids) r.LidsP2 = r.Lid1 = r.Lid2 = r.Bottom = 1;
  return r;
}

const double Pi = std::numbers::pi;

// Sum of the mdeg-th powers of the absolute coordinates of a unit direction. With mdeg = 2 it is 1
// everywhere, which gives a plain sphere; other degrees make it vary with the direction.
const char* const Mol = "(abs(cos(p1)*cos(p2))^mdeg+abs(cos(p1)*sin(p2))^mdeg+abs(sin(p1))^mdeg)";

// Starting value of an identifier used by the standard shapes, with the LoadString number of its
// comment.
struct TStdIdent {
  const char* Name;
  double Value;
  int32_t Text;
};
// Names must be in lower case here, because only the created name is lowered before the
// comparison. A new shape that brings its own identifiers needs entries here, or they keep the
// value they were created with.
const TStdIdent StdIdents[] = {
    {"aellipsoid", 0.1, 619}, {"bellipsoid", 0.2, 620}, {"cellipsoid", 0.3, 621},
    {"aplane", 0.1, 622},     {"bplane", 0.2, 623},     {"rmintorus", 0.2, 625},
    {"rmaxtorus", 0.5, 602},  {"rgear", 0.1, 604},      {"ntooth", 30, 615},
    {"htooth", 0.015, 616},   {"zgear", 6, 606},        {"wgear", 0.02, 603},
    {"hgear", 0.02, 605},     {"rfm", 0.5, 607},        {"rfp", 0.3, 608},
    {"rfa", 1, 609},          {"mdeg", 3.5, 610},       {"agear", 0.25, 613},
    {"bgear", 0.2, 614},      {"tgear", 1, 617}};

// Changes only the letters A to Z; bytes of other characters pass through untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

// Built once, at the first call. The order matters: the constructor fills cbStandardGO from this
// list and cbStandardGOChange uses the item number as the index.
const std::vector<std::pair<const char*, IParRec>>& TParGEForm::StandardShapes() {
  static const std::string M = Mol;
  static const std::string MolX = M + "*cos(p1)*cos(p2)", MolY = M + "*cos(p1)*sin(p2)",
                           MolZ = M + "*sin(p1)";
  // The power -1/mdeg scales each direction until |x|^mdeg + |y|^mdeg + |z|^mdeg = 1. With mdeg =
  // 3.5, p1 = 0 and p2 = Pi/4 the sum is about 0.595, the factor about 1.16, and x = y = 0.82
  // instead of the sphere's 0.71.
  static const std::string CubeX = M + "^(-1/mdeg)*cos(p1)*cos(p2)",
                           CubeY = M + "^(-1/mdeg)*cos(p1)*sin(p2)",
                           CubeZ = M + "^(-1/mdeg)*sin(p1)";
  // Some numbers depend on each other. The spring climbs 0.03183 * 10 * Pi, about 1, over its five
  // turns. In the gear, 0.000001 keeps the divisor from being zero when rgear is 0. The elliptical
  // wheel is shifted by sqrt(agear^2-bgear^2), which is 0.15 for 0.25 and 0.2, putting the origin
  // at a focus; agear must not be smaller than bgear.
  static const std::vector<std::pair<const char*, IParRec>> Shapes = {
      {"Плоскость", Shape("aplane*p1", "bplane*p2", "", -0.5, 0.5, 2, -0.5, 0.5, 2)},
      {"Эллипсоид", Shape("aellipsoid*cos(p1)*cos(p2)", "bellipsoid*cos(p1)*sin(p2)",
                          "cellipsoid*sin(p1)", -Pi / 2, Pi / 2, 10, 0, 2 * Pi, 20)},
      {"Кольцо", Shape("p1*sin(p2)", "p1*cos(p2)", "0", 0.5, 1, 5, 0, 2 * Pi, 20)},
      {"Тор",
       Shape("(rmaxtorus+rmintorus*cos(p1))*cos(p2)", "(rmaxtorus+rmintorus*cos(p1))*sin(p2)",
             "rmintorus*sin(p1)", 0, 2 * Pi, 15, 0, 2 * Pi, 25)},
      {"Конус",
       Shape("0.3*(1-0.2*p1)*cos(p2)", "0.5*(1-0.2*p1)*sin(p2)", "p1", 0, 1, 5, 0, 2 * Pi, 20)},
      {"Параболоид", Shape("p1*cos(p2)", "p1*sin(p2)", "0.8*p1*p1", 0, 1, 10, 0, 2 * Pi, 20)},
      {"Пружина", Shape("(0.2+0.02*cos(p1))*cos(p2)", "(0.2+0.02*cos(p1))*sin(p2)",
                        "0.02*sin(p1)+0.03183*p2", 0, 2 * Pi, 5, 0, 10 * Pi, 100)},
      {"Рог", Shape("(1+0.3*cos(p1))*cos(p2)+1", "(1+0.3*sin(p1))*cos(p2)+1", "sin(p2)", 0, 2 * Pi,
                    15, 1.7, Pi, 15)},
      {"Молекула", Shape(MolX.c_str(), MolY.c_str(), MolZ.c_str(), -1.57, 1.57, 30, 0, 6.2831, 30)},
      {"\"Сферокуб\"",
       Shape(CubeX.c_str(), CubeY.c_str(), CubeZ.c_str(), -1.57, 1.57, 30, 0, 6.2831, 30)},
      {"Шестерня",
       Shape("p2*wgear",
             "(1-p2*wgear/(rgear+0.000001)*tgear)*(rgear+hgear*0.5*cos(zgear*p1))*sin(p1)",
             "(1-p2*wgear/(rgear+0.000001)*tgear)*(rgear+hgear*0.5*cos(zgear*p1))*cos(p1)", 0,
             6.2831, 55, -0.5, 0.5, 2, true)},
      {"Эллиптич. колесо",
       Shape("p2*wgear",
             "agear*cos(p1)+sqrt(agear^2-bgear^2)+htooth*sin(p1*ntooth)*bgear*cos(p1)/"
             "sqrt((bgear*cos(p1))^2+(agear*sin(p1))^2)",
             "bgear*sin(p1)+htooth*sin(p1*ntooth)*agear*sin(p1)/"
             "sqrt((bgear*cos(p1))^2+(agear*sin(p1))^2)",
             0, 6.2831, 200, -0.5, 0.5, 2, true)}};
  return Shapes;
}

// Parent must already have a layout. The Tag given to each field is what CommitRange later uses to
// find the value it belongs to.
TParRangeFields AddRangeFields(TGEDetailForm* F, QWidget* Parent,
                               const std::function<QFormLayout*(QWidget*)>& Rows) {
  auto* G = new QGroupBox(U("Область изменения параметров"), Parent);
  Parent->layout()->addWidget(G);
  QFormLayout* L = Rows(G);
  TParRangeFields R;
  auto Real = [&](const char* Label, int32_t Tag) {
    auto* S = new QDoubleSpinBox(G);
    // A bound is shown rounded to four places, Pi/2 as 1.5708. The record keeps the exact number
    // until that very field is edited.
    S->setDecimals(4);
    S->setRange(-1e9, 1e9);
    S->setSingleStep(0.2);
    S->setProperty("Tag", Tag);
    S->setToolTip(QString::fromStdString(LoadString(611)));
    F->BindSpinEdit(S);
    QObject::connect(S, &QDoubleSpinBox::valueChanged, F, [F, S] { F->SpinEditChanged(S); });
    L->addRow(U(Label), S);
    return S;
  };
  auto Count = [&](const char* Label, int32_t Tag) {
    auto* S = new QSpinBox(G);
    S->setRange(0, 500);
    S->setSingleStep(5);
    // Set before the signal is connected, so building the form does not reach SpinEditChanged.
    S->setValue(10);
    S->setProperty("Tag", Tag);
    S->setToolTip(QString::fromStdString(LoadString(612)));
    F->BindSpinEdit(S);
    QObject::connect(S, &QSpinBox::valueChanged, F, [F, S] { F->SpinEditChanged(S); });
    L->addRow(U(Label), S);
    return S;
  };
  R.seP1Min = Real("p1 min", 1);
  R.seP1Max = Real("p1 max", 2);
  R.seNP1 = Count("np1", 3);
  R.seP2Min = Real("p2 min", 4);
  R.seP2Max = Real("p2 max", 5);
  R.seNP2 = Count("np2", 6);
  return R;
}

// Writes only the value of the field that sent the signal, so rounding in the other fields never
// reaches the record. Among the real fields, a tag other than 1, 2 or 4 means p2max; among the
// counts, one other than 3 means np2. A sender of neither kind changes nothing and gives false.
bool CommitRange(const TParRangeFields& R, QObject* Sender, double& p1min, double& p1max,
                 int32_t& np1, double& p2min, double& p2max, int32_t& np2) {
  bool Changed = false;
  if (auto* D = dynamic_cast<QDoubleSpinBox*>(Sender)) {
    const int32_t Tag = D->property("Tag").toInt();
    double* Dest = Tag == 1 ? &p1min : Tag == 2 ? &p1max : Tag == 4 ? &p2min : &p2max;
    if (*Dest != D->value()) {
      *Dest = D->value();
      Changed = true;
    }
  } else if (auto* S = dynamic_cast<QSpinBox*>(Sender)) {
    int32_t& Dest = S->property("Tag").toInt() == 3 ? np1 : np2;
    // Taken from the text of the field; toInt gives 0 for text that is not a number.
    const int32_t V = S->text().toInt();
    if (Dest != V) {
      Dest = V;
      Changed = true;
    }
  }
  // A count field shows the stored count.
  for (auto [S, N] : {std::pair{R.seNP1, np1}, std::pair{R.seNP2, np2}}) {
    // Signals are held back so that setValue does not call SpinEditChanged again from within the
    // commit. The earlier blocking state is put back, not simply switched off.
    const bool Was = S->blockSignals(true);
    if (S->value() != N) S->setValue(N);
    S->blockSignals(Was);
  }
  return Changed;
}

// Fills the six fields without raising their signals. A value outside a field's limits is shown
// clamped, a count of 600 as 500, while the caller's number stays as it is.
void ShowRange(const TParRangeFields& R, double p1min, double p1max, int32_t np1, double p2min,
               double p2max, int32_t np2) {
  for (auto [S, V] : {std::pair{R.seP1Min, p1min}, std::pair{R.seP1Max, p1max},
                      std::pair{R.seP2Min, p2min}, std::pair{R.seP2Max, p2max}}) {
    const bool Was = S->blockSignals(true);
    S->setValue(V);
    S->blockSignals(Was);
  }
  for (auto [S, N] : {std::pair{R.seNP1, np1}, std::pair{R.seNP2, np2}}) {
    const bool Was = S->blockSignals(true);
    S->setValue(N);
    S->blockSignals(Was);
  }
}

// The check boxes, radio buttons and shape list are connected to signals that Qt sends for user
// actions only, so setChecked during loading does not call their handlers. The range fields use
// valueChanged, which setValue also sends, and therefore need blocking.
TParGEForm::TParGEForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  auto* Eq = new QGroupBox(U("Уравнение"), PanelData);
  PanelData->layout()->addWidget(Eq);
  QFormLayout* EL = Rows(Eq);
  const std::string Hint = LoadString(770);
  edX = AddEdit(EL, "x=", 1, etParGoExpression);
  edY = AddEdit(EL, "y=", 2, etParGoExpression);
  edZ = AddEdit(EL, "z=", 3, etParGoExpression);
  for (TVxEdit* E : {edX, edY, edZ}) E->setToolTip(QString::fromStdString(Hint));
  Range = AddRangeFields(this, PanelData, [this](QWidget* W) { return Rows(W); });
  gbClosing = new QGroupBox(U("Замыкание"), PanelData);
  PanelData->layout()->addWidget(gbClosing);
  auto* CL = new QVBoxLayout(gbClosing);
  auto* Lids = new QGroupBox(U("Торцы"), gbClosing);
  auto* LL = new QHBoxLayout(Lids);
  rgLidsP1 = new QRadioButton("p1=const", Lids);
  rgLidsP2 = new QRadioButton("p2=const", Lids);
  LL->addWidget(rgLidsP1);
  LL->addWidget(rgLidsP2);
  auto* LG = new QButtonGroup(Lids);
  // The ids 0 and 1 are the Item that rgLidsClick compares with LidsP2.
  LG->addButton(rgLidsP1, 0);
  LG->addButton(rgLidsP2, 1);
  CL->addWidget(Lids);
  auto* Add = new QGroupBox(U("Добавить"), gbClosing);
  auto* AL = new QVBoxLayout(Add);
  cbShowLid1 = new QCheckBox(U("Торец P=Pmin"), Add);
  cbShowLid2 = new QCheckBox(U("Торец P=Pmax"), Add);
  cbShowBottom = new QCheckBox(U("Дно (крышку)"), Add);
  for (QCheckBox* B : {cbShowLid1, cbShowLid2, cbShowBottom}) {
    AL->addWidget(B);
    connect(B, &QCheckBox::clicked, this, [this, B] { cbShowLidClick(B); });
  }
  CL->addWidget(Add);
  cbClosed = new QCheckBox(U("Замкнуть"), gbClosing);
  CL->addWidget(cbClosed);
  cbStandardGO = new QComboBox(PanelData);
  for (const auto& S : StandardShapes()) cbStandardGO->addItem(U(S.first));
  // No shape is preselected, since the record does not say which one it came from; the placeholder
  // is shown instead.
  cbStandardGO->setCurrentIndex(-1);
  cbStandardGO->setPlaceholderText(U("Стандартные"));
  PanelData->layout()->addWidget(cbStandardGO);
  connect(LG, &QButtonGroup::idClicked, this, [this](int Id) { rgLidsClick(Id); });
  connect(cbClosed, &QCheckBox::clicked, this, [this] { cbClosedClick(); });
  // activated also comes when the same item is chosen again, so a shape that has been edited can
  // be reset to its standard form.
  connect(cbStandardGO, &QComboBox::activated, this, [this](int I) { cbStandardGOChange(I); });
}

// Null when no element is current; callers must test it before use.
IParRec* TParGEForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IParRec>() : nullptr;
}

void TParGEForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IParRec* P = Params();
  if (P == nullptr) return;
  // The earlier value is restored at the end, so a load nested in another does not lower the outer
  // one's flag.
  const bool Was = Loading;
  Loading = true;
  ShowText(edX, P->x);
  ShowText(edY, P->y);
  ShowText(edZ, P->z);
  ShowRange(Range, P->p1min, P->p1max, P->np1, P->p2min, P->p2max, P->np2);
  (P->LidsP2 ? rgLidsP2 : rgLidsP1)->setChecked(true);
  cbShowLid1->setChecked(P->Lid1 != 0);
  cbShowLid2->setChecked(P->Lid2 != 0);
  cbShowBottom->setChecked(P->Bottom != 0);
  // Closed is not stored; it is worked out from the three flags. Mass mode 0 is offered only when
  // all of them are set, otherwise just mode 1.
  const bool Closed = P->Lid1 && P->Lid2 && P->Bottom;
  cbClosed->setChecked(Closed);
  Loading = Was;
  Editor()->SetMassModes(Closed ? std::set<int32_t>{0, 1} : std::set<int32_t>{1});
  UpdateClosingGroup();
}

// The tags are those given to edX, edY and edZ. The pointer leads into the live record, so writing
// through it changes the element; any other tag gives null.
std::string* TParGEForm::TextOfTag(int32_t Tag) {
  IParRec* P = Params();
  if (P == nullptr) return nullptr;
  return Tag == 1 ? &P->x : Tag == 2 ? &P->y : Tag == 3 ? &P->z : nullptr;
}

void TParGEForm::edParGOExprExit(QObject* Sender) {
  CommitExpression(Sender);
  if (IParRec* P = Params())
    ShowRange(Range, P->p1min, P->p1max, P->np1, P->p2min, P->p2max, P->np2);
  UpdateClosingGroup();
}

// Changes made while loading are ignored. The closing group is refreshed after each edit because a
// count may have crossed the limit that hides it.
void TParGEForm::SpinEditChanged(QObject* Sender) {
  IParRec* P = Params();
  if (P == nullptr || Loading) return;
  if (CommitRange(Range, Sender, P->p1min, P->p1max, P->np1, P->p2min, P->p2max, P->np2))
    SetModified(true);
  UpdateClosingGroup();
}

// Closing is offered only when both counts are at least 2; 10 by 1 hides the group. Hiding leaves
// the stored flags as they were.
void TParGEForm::UpdateClosingGroup() {
  IParRec* P = Params();
  gbClosing->setVisible(P != nullptr && P->np1 > 1 && P->np2 > 1);
}

void TParGEForm::rgLidsClick(int32_t Item) {
  IParRec* P = Params();
  if (P == nullptr || Loading || (P->LidsP2 != 0) == (Item == 1)) return;
  P->LidsP2 = Item == 1 ? 1 : 0;
  SetModified(true);
}

// Flag refers to the record's own byte. The form is loaded again after a change because cbClosed
// and the mass modes depend on all three flags together.
void TParGEForm::cbShowLidClick(QCheckBox* Box) {
  IParRec* P = Params();
  if (P == nullptr || Loading) return;
  uint8_t& Flag = Box == cbShowLid1 ? P->Lid1 : Box == cbShowLid2 ? P->Lid2 : P->Bottom;
  if ((Flag != 0) == Box->isChecked()) return;
  Flag = Box->isChecked() ? 1 : 0;
  SetModified(true);
  LoadQuietly(CurrentData);
}

// Sets or clears the three flags as one. With only Lid1 set, ticking the box sets the other two as
// well.
void TParGEForm::cbClosedClick() {
  IParRec* P = Params();
  if (P == nullptr || Loading) return;
  const bool All = P->Lid1 && P->Lid2 && P->Bottom;
  if (cbClosed->isChecked()) {
    if (All) return;
    P->Lid1 = P->Lid2 = P->Bottom = 1;
  } else {
    if (!All) return;
    P->Lid1 = P->Lid2 = P->Bottom = 0;
  }
  SetModified(true);
  LoadQuietly(CurrentData);
}

// Touches only names listed in Created, so an identifier the model already had keeps its value and
// comment. Matching ignores case, but the lookup uses the name as it was created.
void TParGEForm::InitStandardIdentifiers(TVXSimpleObject* M,
                                         const std::vector<std::string>& Created) {
  if (M == nullptr || !M->Identifiers) return;
  for (const auto& Name : Created)
    for (const auto& S : StdIdents)
      if (Lower(Name) == S.Name)
        if (TIdentifier* Id = M->Identifiers->FindByName(Name)) {
          Id->SetValue(S.Value);
          Id->Comment = LoadString(S.Text);
        }
}

void TParGEForm::RenameIdentifier(const std::string& OldName, const std::string& NewName) {
  if (TGraphicElement* E = Element()) E->ReplaceIdent(OldName, NewName);
}

// Replaces expressions, ranges, counts and closing flags together, so nothing of the former
// surface remains. New identifiers get their values before the model window asks about them, so
// the user starts from the standard ones.
void TParGEForm::cbStandardGOChange(int32_t Item) {
  IParRec* P = Params();
  const auto& Shapes = StandardShapes();
  if (P == nullptr || Item < 0 || Item >= int32_t(Shapes.size())) return;
  *P = Shapes[size_t(Item)].second;
  // The test of the expressions creates the identifiers the model lacks.
  std::vector<std::string> Created;
  if (Model != nullptr && Model->Identifiers) {
    TIdentifierList& Ids = *Model->Identifiers;
    // AutoItems may already hold entries; only those added from this position on count as created
    // by this shape. For the plane in a model with neither name they are aplane and bplane, and
    // its empty z is skipped.
    const int32_t Before = Ids.AutoItems.Count();
    for (const std::string* T : {&P->x, &P->y, &P->z}) {
      int32_t Pos = 0;
      if (!T->empty()) CheckExpression(*T, 3, Model, true, Pos);
    }
    for (int32_t i = Before; i < Ids.AutoItems.Count(); ++i)
      Created.push_back(static_cast<TIdentifier*>(Ids.AutoItems.Get(i))->Name);
  }
  if (!Created.empty()) {
    std::string Names;
    for (const auto& N : Created) Names += (Names.empty() ? "" : ", ") + N;
    std::string Msg = LoadString(624);
    if (const auto At = Msg.find("%s"); At != std::string::npos) Msg.replace(At, 2, Names);
    ShowMessageBox(Msg, mtInformation, {mbOK});
    InitStandardIdentifiers(Model, Created);
    if (ModelWindow != nullptr)
      // The names may be changed there; a changed one is renamed in the
      // element's expressions too.
      ModelWindow->AskNewIdentifierValues(
          true, 1, [this](const std::string& OldName, const std::string& NewName) {
            RenameIdentifier(OldName, NewName);
          });
    else if (Model->Identifiers)
      Model->Identifiers->AutoItems.Clear();
  }
  LoadQuietly(CurrentData);
  SetModified(true);
}
