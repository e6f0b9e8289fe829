/*
 * Edits the graphic elements of one graphic object: their kind, shape parameters, colours,
 * placement and material. The object's own list owns the elements, and the form shows them through
 * a non-owning list kept in step by callbacks. Selecting an element runs SetCurrentData, which
 * raises Loading, fills the controls and lets ShowKind create the detail form for that kind. User
 * changes go the other way: a handler checks Loading, writes the element's field and calls
 * SetModified, which rebuilds the mesh before passing the change to the list form. Code that fills
 * controls must hold Loading, or the controls' signals count as edits.
 */
#include "input/forms/ui/Geform.h"
#include "platform/QtText.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/LangTable.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/elements/Material.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/Ascfrm.h"
#include "input/forms/ui/BoxFrm.h"
#include "input/forms/ui/Cylfrm.h"
#include "input/forms/ui/Eldfrm.h"
#include "input/forms/ui/Ellfrm.h"
#include "input/forms/ui/GE_GO.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/forms/ui/ParGOFrm.h"
#include "input/forms/ui/Polyfrm.h"
#include "input/forms/ui/Profile.h"
#include "input/forms/ui/Sprfrm.h"
#include "input/forms/ui/ZGoForm.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// The position in this array is the element's Kind, so the order must match DetailFormClasses:
// Kind 2 is the box caption here and TBoxForm there. Kind 10 has a detail form but no caption
// here, so the combo box cannot offer it and ElementCaption names it "ASC".
const char* const KindCaptions[] = {"Полиэдр",       "Эллипс", "Параллелепипед",  "Винтовая линия",
                                    "Эллипсоид",     "Конус",  "Параметрический", "Профильный",
                                    "Z-поверхность", "ГО"};

// Channels are clamped to 0..1 before scaling, so an out-of-range material value still gives a
// valid colour: 0.91 becomes 232, 1.4 becomes 255. The fourth component is not carried over.
QColor ToQColor(const TGLColor& C) {
  auto c = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return QColor(c(C[0]), c(C[1]), c(C[2]));
}

// Writes three channels and leaves C[3] as it was, so picking a colour keeps the component that
// QColor does not bring back here. Going through 8 bits is lossy: 0.91 shown as 232 returns as
// about 0.9098.
void FromQColor(TGLColor& C, const QColor& Q) {
  C[0] = float(Q.red()) / 255;
  C[1] = float(Q.green()) / 255;
  C[2] = float(Q.blue()) / 255;
}

}  // namespace

// Fills Page with a shift group, a rotation group and a second shift group, and hands the created
// widgets back through the pointers in C. The caller's fields are therefore valid only after this
// returns. Edits are bound to Form, while axis choices go to OnAxis with a zero-based row.
QGroupBox* BuildPlacementPage(TDataForm* Form, QWidget* Page, const TPlacementControls& C,
                              std::function<void(int32_t)> OnAxis) {
  auto* PL = new QVBoxLayout(Page);
  auto ShiftGroup = [&](const char* Title, int32_t FirstTag, const std::array<TVxEdit**, 3>& T) {
    auto* G = new QGroupBox(U(Title), Page);
    auto* F = new QFormLayout(G);
    for (int i = 0; i < 3; ++i) {
      auto* E = new TVxEdit(G);
      E->SetExpressionType(etAdvancedConst);
      // The first group gets tags 1 to 3 and the group after the rotation 4 to 6, so one exit
      // handler can tell all six edits apart.
      E->setProperty("Tag", FirstTag + i);
      Form->BindEdit(E, TDataForm::TEditKind::Const);
      F->addRow(QString(QChar('x' + i)), E);
      *T[size_t(i)] = E;
    }
    PL->addWidget(G);
  };
  ShiftGroup("Сдвиг", 1, C.Shift);
  auto* Turn = new QGroupBox(U("Поворот"), Page);
  auto* TL = new QGridLayout(Turn);
  for (int32_t i = 0; i < 3; ++i) {
    auto* A = new QComboBox(Turn);
    A->addItems({"X", "Y", "Z"});
    auto* S = new QDoubleSpinBox(Turn);
    // Decimals come before the range because QDoubleSpinBox rounds its limits and value to the
    // current number of decimals.
    S->setDecimals(8);
    S->setRange(-1e6, 1e6);
    S->setSingleStep(10);
    // Angle tags count from 1 whereas OnAxis below receives the row from 0; SpinEditChanged and
    // cbRot1Change each rely on their own base.
    S->setProperty("Tag", i + 1);
    Form->BindSpinEdit(S);
    TL->addWidget(A, i, 0);
    TL->addWidget(S, i, 1);
    *C.Axes[size_t(i)] = A;
    *C.Angles[size_t(i)] = S;
    // QComboBox::activated fires for user choices only, so setting the index from code while an
    // element is being shown does not come back through OnAxis.
    QObject::connect(A, &QComboBox::activated, Form, [OnAxis, i] { OnAxis(i); });
  }
  PL->addWidget(Turn);
  ShiftGroup("Сдвиг после поворота", 4, C.ShiftAfter);
  PL->addStretch(1);
  return Turn;
}

// Indexed by the same number as StdNames in the constructor, so both tables must keep one order
// and length: entry 3, {0.72, 0.45, 0.2}, is the fourth menu line.
const std::array<std::array<float, 4>, 14> TGrEForm::StdColors = {{{0.91f, 0.76f, 0.65f, 1},
                                                                   {0.65f, 0.5f, 0.39f, 1},
                                                                   {0.52f, 0.37f, 0.26f, 1},
                                                                   {0.72f, 0.45f, 0.2f, 1},
                                                                   {0.55f, 0.47f, 0.14f, 1},
                                                                   {0.9f, 0.91f, 0.98f, 1},
                                                                   {0.81f, 0.71f, 0.23f, 1},
                                                                   {0.85f, 0.85f, 0.1f, 1},
                                                                   {0.85f, 0.85f, 0.95f, 1},
                                                                   {0.82f, 0.57f, 0.46f, 1},
                                                                   {0.71f, 0.65f, 0.26f, 1},
                                                                   {1, 0.11f, 0.68f, 1},
                                                                   {0.52f, 0.39f, 0.39f, 1},
                                                                   {0.13f, 0.37f, 0.31f, 1}}};

// Keeps the exact colour in the "Colour" property besides painting it, because PanelColorClick
// reads its starting colour from there and not from the style sheet.
void PaintColorPanel(QPushButton* Panel, const QColor& Colour) {
  Panel->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(Colour.name()));
  Panel->setProperty("Colour", Colour);
}

// ------------------------------------------------------------ TGEDetailForm

TGEDetailForm::TGEDetailForm(TGrEForm* Editor) : TDataForm(Editor), FEditor(Editor) {
  ParentForm = Editor;
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
}

// Null when nothing is current or when the current data is not a graphic element; callers must
// check.
TGraphicElement* TGEDetailForm::Element() const {
  return dynamic_cast<TGraphicElement*>(CurrentData);
}

// Takes the text of an edit into the string that TextOfTag gives for its tag. False means that the
// sender is no expression edit or that its expression was refused. True means the text is
// acceptable, even if nothing was stored.
bool TGEDetailForm::CommitExpression(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return false;
  if (!AcceptEditExpression(E)) return false;
  ShowValueHint(E);
  const std::string T = E->text().toStdString();
  std::string* Dest = TextOfTag(E->property("Tag").toInt());
  // Nothing is written while loading, without an element, for a tag with no string behind it, or
  // when the text equals what it was on entry or what is already stored. Leaving an untouched
  // field thus does not mark the model modified.
  if (Loading || Element() == nullptr || Dest == nullptr || T == EnterText || *Dest == T)
    return true;
  *Dest = T;
  // The stored text becomes the new entry text, so committing the same edit again counts as no
  // change.
  EnterText = T;
  SetModified(true);
  return true;
}

// Returns the form layout in which Box, or the form's own panel if Box is null, takes labelled
// rows. An existing form layout is reused. Inside a box layout a new one is appended on each call,
// so a null Box yields a fresh block of rows every time, and callers should keep the result for
// rows that belong together.
QFormLayout* TGEDetailForm::Rows(QWidget* Box) {
  QWidget* W = Box != nullptr ? Box : PanelData.data();
  if (auto* F = qobject_cast<QFormLayout*>(W->layout())) return F;
  auto* F = new QFormLayout;
  if (auto* V = qobject_cast<QBoxLayout*>(W->layout()))
    V->addLayout(F);
  else
    W->setLayout(F);
  return F;
}

// L must already be installed on a widget, as Rows ensures, because the edit takes its parent from
// the layout. The expression kind also selects how the edit is bound; kinds other than the two
// named below are bound as constants.
TVxEdit* TGEDetailForm::AddEdit(QFormLayout* L, const char* Label, int32_t Tag,
                                TExpressionType Kind, const char* Hint) {
  auto* E = new TVxEdit(L->parentWidget());
  E->SetExpressionType(Kind);
  E->setProperty("Tag", Tag);
  if (Hint != nullptr) E->setToolTip(U(Hint));
  BindEdit(E, Kind == etParGoExpression   ? TEditKind::ParGO
              : Kind == etCurveExpression ? TEditKind::Curve
                                          : TEditKind::Const);
  L->addRow(U(Label), E);
  return E;
}

QSpinBox* TGEDetailForm::AddCount(QFormLayout* L, const char* Label, int32_t Min, int32_t Max,
                                  int32_t Step, int32_t Tag) {
  auto* S = new QSpinBox(L->parentWidget());
  S->setRange(Min, Max);
  S->setSingleStep(Step);
  S->setProperty("Tag", Tag);
  BindSpinEdit(S);
  // Connected after the range is set: a minimum above zero moves the initial value, and that
  // signal would otherwise reach SpinEditChanged during construction.
  connect(S, &QSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
  L->addRow(U(Label), S);
  return S;
}

QDoubleSpinBox* TGEDetailForm::AddReal(QFormLayout* L, const char* Label, double Min, double Max,
                                       double Step, int32_t Decimals, int32_t Tag) {
  auto* S = new QDoubleSpinBox(L->parentWidget());
  // As in the placement page, decimals are set first so that Min and Max are not rounded to the
  // default precision. A step or limit of 0.001 needs at least three decimals.
  S->setDecimals(Decimals);
  S->setRange(Min, Max);
  S->setSingleStep(Step);
  S->setProperty("Tag", Tag);
  BindSpinEdit(S);
  connect(S, &QDoubleSpinBox::valueChanged, this, [this, S] { SpinEditChanged(S); });
  L->addRow(U(Label), S);
  return S;
}

void TGEDetailForm::ShowSizes(const std::array<TVxEdit*, 3>& Edits,
                              const std::array<std::string, 3>& Sizes) {
  for (size_t k = 0; k < 3; ++k) ShowText(Edits[k], Sizes[k]);
}

// Copies the raw texts without checking them, so the expressions have to be accepted beforehand,
// for example through CommitExpression.
void TGEDetailForm::ReadSizes(const std::array<TVxEdit*, 3>& Edits,
                              std::array<std::string, 3>& Sizes) {
  for (size_t k = 0; k < 3; ++k) Sizes[k] = Edits[k]->text().toStdString();
}

// Maps tags 1 to 3 to entries 0 to 2, so tag 2 gives (*Sizes)[1]. A null array or another tag
// gives null, which CommitExpression takes as nothing to store.
std::string* TGEDetailForm::SizeOfTag(std::array<std::string, 3>* Sizes, int32_t Tag) {
  return Sizes != nullptr && Tag >= 1 && Tag <= 3 ? &(*Sizes)[size_t(Tag - 1)] : nullptr;
}

// Raises Loading so that the new text is not taken for an edit, then restores the former value
// instead of clearing it, since the call may be nested in a longer load.
void TGEDetailForm::ShowText(TVxEdit* E, const std::string& Text) {
  const bool Was = Loading;
  Loading = true;
  E->setText(QString::fromStdString(Text));
  ShowValueHint(E);
  Loading = Was;
}

// ----------------------------------------------------------------- TGrEForm

TGrEForm::TGrEForm(QWidget* Owner) : TDataListForm(Owner) {
  NamePrefix = "GE";
  NameCheck = false;
  // The elements belong to GraphicObject->Elements. If this list owned them too, clearing it would
  // free elements the object still holds.
  ElementList.OwnsObjects = false;
  // One factory for each Kind, looked up by index in ShowKind. A new kind needs its entry at the
  // matching position.
  DetailFormClasses = {[](TGrEForm* E) -> TGEDetailForm* { return new TPolyForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TEllForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TBoxForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TSprForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TEldForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TCylForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TParGEForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TProfileForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TZGoParForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TGeGoForm(E); },
                       [](TGrEForm* E) -> TGEDetailForm* { return new TASCForm(E); }};
  ElementClass = [](TBasicElement* AOwner) { return new TGraphicElement(AOwner); };
  // The list is a view of the object's elements: what the list form adds
  // or deletes, the object gains or loses (and frees).
  OnElementAdded = [this](TBasicElement* E, bool) {
    // The object's container takes over the raw pointer here, so the element must not be deleted
    // by anyone else afterwards. Without an object nothing is recorded.
    if (GraphicObject != nullptr)
      GraphicObject->Elements.emplace_back(static_cast<TGraphicElement*>(E));
  };
  OnElementRemoved = [this](TBasicElement* E, bool) {
    if (GraphicObject == nullptr) return;
    auto& V = GraphicObject->Elements;
    for (auto It = V.begin(); It != V.end(); ++It)
      if (It->get() == E) {
        // Erasing the entry destroys the element, so E is dangling from here on. The loop must
        // stop at once too, as It is no longer valid.
        V.erase(It);
        break;
      }
  };
  ColorDialog = [this](QColor& C) {
    // Qt's own dialog, so that it opens the same way on every desktop.
    QColorDialog Dialog(C, this);
    Dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (Dialog.exec() != QDialog::Accepted || !Dialog.selectedColor().isValid()) return false;
    C = Dialog.selectedColor();
    return true;
  };

  auto* Top = new QHBoxLayout;
  cbGEType = new QComboBox(PanelData);
  cbGEType->setObjectName("cbGEType");
  cbGEType->setToolTip(U("Выбор типа графического элемента"));
  for (const char* K : KindCaptions) cbGEType->addItem(U(K));
  cbGEType->hide();
  Top->addWidget(cbGEType);
  Top->addStretch(1);
  pcGE = new QTabWidget(PanelData);
  pcGE->setObjectName("pcGE");
  pcGE->hide();
  // The type box and the tabs go into fixed positions of the list form's panel, so a change to the
  // order of widgets there moves them.
  if (auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout())) {
    L->insertLayout(2, Top);
    L->insertWidget(3, pcGE, 1);
  }

  // Parameters: the detail form's panel.
  tsParameters = new QWidget;
  new QVBoxLayout(tsParameters);
  tsParameters->layout()->setContentsMargins(0, 0, 0, 0);
  pcGE->addTab(tsParameters, U("Параметры"));

  // Colours.
  tsColors = new QWidget;
  auto* CL = new QGridLayout(tsColors);
  const char* PanelNames[] = {"Диффузный", "Зеркальный", "Излучение", "Фоновый"};
  QPushButton** Panels[] = {&PanelDiffuse, &PanelSpecular, &PanelEmissive, &PanelAmbient};
  for (int i = 0; i < 4; ++i) {
    auto* P = new QPushButton(tsColors);
    P->setObjectName(QString("Panel%1").arg(i + 1));
    // Tags 1 to 4 stand for diffuse, specular, emissive and ambient. PanelColorClick and
    // miAssignToAllClick both depend on this numbering, and tag 5 below continues it for the
    // shininess bar.
    P->setProperty("Tag", i + 1);
    P->setMinimumWidth(60);
    // The filter catches the right button, which opens the "assign to all" menu; the left button
    // arrives as an ordinary click.
    P->installEventFilter(this);
    CL->addWidget(new QLabel(U(PanelNames[i]), tsColors), i, 0);
    CL->addWidget(P, i, 1);
    *Panels[i] = P;
    connect(P, &QPushButton::clicked, this, [this, i] { PanelColorClick(i + 1); });
  }
  BitBtn1 = new QToolButton(tsColors);
  BitBtn1->setText(U("Стандартные..."));
  puStdColors = new QMenu(this);
  const char* StdNames[] = {"Светлое дерево", "Среднее дерево", "Темное дерево", "Медь",
                            "Бронза",         "Серебро",        "Темное золото", "Светлое золото",
                            "Кварц",          "Полевой шпат",   "Латунь",        "Ярко розовый",
                            "Грязно розовый", "Защитный"};
  for (int t = 0; t < 14; ++t)
    puStdColors->addAction(U(StdNames[t]), this, [this, t] { StdColor(t); });
  connect(BitBtn1, &QToolButton::clicked, this, [this] { puStdColors->popup(QCursor::pos()); });
  CL->addWidget(BitBtn1, 4, 1);
  ScrollBarShininess = new QScrollBar(Qt::Horizontal, tsColors);
  ScrollBarShininess->setRange(0, 127);
  ScrollBarShininess->setValue(10);
  ScrollBarShininess->setProperty("Tag", 5);
  ScrollBarShininess->installEventFilter(this);
  CL->addWidget(new QLabel(U("Блеск"), tsColors), 5, 0);
  CL->addWidget(ScrollBarShininess, 5, 1);
  Label9 = new QLabel(U("Непрозрачность"), tsColors);
  ScrollBarTransparency = new QScrollBar(Qt::Horizontal, tsColors);
  ScrollBarTransparency->setRange(0, 100);
  LabelTransValue = new QLabel(tsColors);
  for (QWidget* W : {static_cast<QWidget*>(Label9), static_cast<QWidget*>(ScrollBarTransparency),
                     static_cast<QWidget*>(LabelTransValue)})
    W->hide();
  CL->addWidget(Label9, 6, 0);
  CL->addWidget(ScrollBarTransparency, 6, 1);
  CL->addWidget(LabelTransValue, 6, 2);
  chkWired = new QCheckBox(U("Проволочный"), tsColors);
  CL->addWidget(chkWired, 7, 0);
  seLineWidth = new QSpinBox(tsColors);
  seLineWidth->setRange(1, 20);
  CL->addWidget(seLineWidth, 7, 1);
  rgVisibleSide = new QGroupBox(U("Видимая сторона"), tsColors);
  auto* VL = new QHBoxLayout(rgVisibleSide);
  auto* VG = new QButtonGroup(rgVisibleSide);
  const char* Sides[] = {"Обе", "Передняя", "Задняя"};
  for (int i = 0; i < 3; ++i) {
    rgVisibleSideItems[size_t(i)] = new QRadioButton(U(Sides[i]), rgVisibleSide);
    // The button ids equal the VisibleSide values written by rgVisibleSideClick, so the order of
    // the captions is part of the data's meaning.
    VG->addButton(rgVisibleSideItems[size_t(i)], i);
    VL->addWidget(rgVisibleSideItems[size_t(i)]);
  }
  CL->addWidget(rgVisibleSide, 8, 0, 1, 3);
  CL->setRowStretch(9, 1);
  pcGE->addTab(tsColors, U("Цвета"));
  puAssignToAll = new QMenu(this);
  puAssignToAll->addAction(U("Назначить всем ГЕ"), this, [this] { miAssignToAllClick(); });

  // Position.
  tsPosition = new QWidget;
  BuildPlacementPage(this, tsPosition,
                     {{&edTranslX, &edTranslY, &edTranslZ},
                      {&edTranslX2, &edTranslY2, &edTranslZ2},
                      {&cbRot1, &cbRot2, &cbRot3},
                      {&seAngle1, &seAngle2, &seAngle3}},
                     [this](int32_t I) { cbRot1Change(I); });
  QComboBox* const Rots[] = {cbRot1, cbRot2, cbRot3};
  for (int i = 0; i < 3; ++i) Rots[i]->setProperty("Tag", i);
  pcGE->addTab(tsPosition, U("Положение ГЭ"));

  // Material: mass mode and density.
  tsMaterial = new QWidget;
  auto* ML = new QGridLayout(tsMaterial);
  rbSolid = new QRadioButton(U("Сплошной (объёмный)"), tsMaterial);
  rbFlat = new QRadioButton(U("Полый, толщина (мм)"), tsMaterial);
  rbWired = new QRadioButton(U("Каркас, сечение мм^2"), tsMaterial);
  auto* MG = new QButtonGroup(tsMaterial);
  // Ids 0, 1 and 2 are the SolidType values of the element and also the numbers used in
  // SetMassModes.
  MG->addButton(rbSolid, 0);
  MG->addButton(rbFlat, 1);
  MG->addButton(rbWired, 2);
  auto Real = [&](QWidget* P) {
    auto* S = new QDoubleSpinBox(P);
    S->setDecimals(4);
    S->setRange(0, 1e9);
    return S;
  };
  ceWidth = Real(tsMaterial);
  ceSection = Real(tsMaterial);
  ceDensity = Real(tsMaterial);
  cbMaterial = new QComboBox(tsMaterial);
  cbMaterial->addItems({U("(неизвестный)"), U("Сталь"), U("Дерево")});
  ML->addWidget(rbSolid, 0, 0);
  ML->addWidget(rbFlat, 1, 0);
  ML->addWidget(ceWidth, 1, 1);
  ML->addWidget(rbWired, 2, 0);
  ML->addWidget(ceSection, 2, 1);
  ML->addWidget(new QLabel(U("Плотность, кг/м^3"), tsMaterial), 3, 0);
  ML->addWidget(ceDensity, 3, 1);
  ML->addWidget(cbMaterial, 4, 1);
  ML->setRowStretch(5, 1);
  pcGE->addTab(tsMaterial, U("Материал"));

  // Textures: a file field nothing reads; its tab stays hidden.
  tsTexture = new QWidget;
  feTexture = new QLineEdit(tsTexture);
  new QVBoxLayout(tsTexture);
  tsTexture->layout()->addWidget(feTexture);
  pcGE->addTab(tsTexture, U("Текстуры"));
  pcGE->setTabVisible(pcGE->indexOf(tsTexture), false);

  // The handlers are connected last, so the initial ranges and values set above do not reach them.
  // The valueChanged and toggled signals also fire when code sets a control, which is why their
  // handlers test Loading; activated and idClicked report user actions only.
  connect(cbGEType, &QComboBox::activated, this, [this] { cbGETypeChange(); });
  connect(VG, &QButtonGroup::idClicked, this, [this](int Id) { rgVisibleSideClick(Id); });
  connect(ScrollBarShininess, &QScrollBar::valueChanged, this,
          [this] { ScrollBarShininessChange(); });
  connect(ScrollBarTransparency, &QScrollBar::valueChanged, this,
          [this] { ScrollBarTransparencyChange(); });
  connect(chkWired, &QCheckBox::toggled, this, [this] { chkWiredClick(); });
  connect(seLineWidth, &QSpinBox::valueChanged, this, [this] { seLineWidthChange(); });
  connect(MG, &QButtonGroup::idClicked, this, [this](int Id) { MassModeClick(Id); });
  connect(ceWidth, &QDoubleSpinBox::valueChanged, this, [this] { ceWidthChange(); });
  connect(ceSection, &QDoubleSpinBox::valueChanged, this, [this] { ceSectionChange(); });
  connect(ceDensity, &QDoubleSpinBox::valueChanged, this, [this] { ceDensityChange(); });
  connect(cbMaterial, &QComboBox::activated, this, [this] { cbMaterialChange(); });
}

TGrEForm::~TGrEForm() {
  // Raised first so that a SetModified call during teardown does not rebuild a mesh.
  Closing = true;
  // The view's element picks go back to the model window.
  if (auto* V = dynamic_cast<TAnimationWindow*>(GetModelView())) V->ClearOnElementPick(this);
  if (DetailForm != nullptr) {
    // Deleted in the destructor's body, while the editor's own fields that the detail form may
    // reach through its FEditor pointer still exist.
    delete DetailForm;
    DetailForm = nullptr;
  }
}

TGraphicElement* TGrEForm::Element() const { return dynamic_cast<TGraphicElement*>(CurrentData); }

// Shows the elements of Object, or an empty list for null. The pointers are borrowed, so Object
// must outlive its display here or be replaced by another call first.
void TGrEForm::SetGraphicObject(TInpGraphicObject* Object) {
  GraphicObject = Object;
  // The list form keeps the list it shows: a new view of the elements goes
  // through an empty list.
  TDataListForm::SetElementList(nullptr);
  ElementList.Clear();
  ElementList.CurrentIndex = -1;
  if (Object == nullptr) return;
  for (auto& E : Object->Elements) ElementList.Add(E.get());
  // A graphic element clicked in the model window's view becomes current.
  if (auto* V = dynamic_cast<TAnimationWindow*>(GetModelView()))
    V->SetOnElementPick([this](TBasicElement* E) { SelectPickedElement(E); }, this);
  // The current index is set before the list is handed over, so the list form finds the first
  // element already selected, or -1 when the object has none.
  ElementList.CurrentIndex = ElementList.Count() > 0 ? 0 : -1;
  SetElementList(&ElementList);
}

// Besides returning the caption, this renames the element to it, so calling it merely for display
// still changes the element's name. A negative kind gets a message string, and a kind beyond the
// combo box gets "ASC".
std::string TGrEForm::ElementCaption(TGraphicElement* E) const {
  std::string C;
  if (E->Kind < 0)
    C = LoadString(722);
  else if (E->Kind >= cbGEType->count())
    C = "ASC";
  else
    C = cbGEType->itemText(E->Kind).toStdString();
  // Graphic elements bear the caption of their kind.
  E->SetName(C);
  return C;
}

// Switches the editor to Kind, -1 meaning no element. When the kind differs from the one shown,
// the old detail form is dropped and a new one is created on demand; otherwise the existing form
// just loads the current element. The current element is also given this kind, so callers pass its
// own kind unless a conversion is wanted.
void TGrEForm::ShowKind(int32_t Kind) {
  if (Kind != ShownKind) {
    if (DetailForm != nullptr) {
      DetailForm->Closing = true;
      delete DetailForm;
      DetailForm = nullptr;
      // Brings the colour and material tabs back in case the departing detail form had hidden
      // them.
      ShowAppearanceTabs(true);
    }
    // Forgetting the old modes makes the next SetMassModes call take effect; otherwise an equal
    // set from the new detail form would be skipped as unchanged.
    AllowedMassModes.clear();
    ShownKind = Kind;
  }
  cbGEType->setCurrentIndex(Kind >= 0 && Kind < cbGEType->count() ? Kind : -1);
  pcGE->setVisible(Kind >= 0);
  TGraphicElement* E = Element();
  if (E != nullptr) {
    const bool Changed = E->Kind != Kind;
    E->SetKind(Kind);
    if (E->Kind >= 0) {
      if (Changed || DetailForm == nullptr) {
        // The detail form is reused while elements of one kind are browsed. Its panel is moved to
        // the parameters tab, and the rest of the form stays unseen.
        if (DetailForm == nullptr && DetailFormClasses[size_t(E->Kind)]) {
          TGEDetailForm* F = DetailFormClasses[size_t(E->Kind)](this);
          DetailForm = F;
          tsParameters->layout()->addWidget(F->PanelData);
        }
      }
      if (DetailForm != nullptr) DetailForm->LoadQuietly(E);
      const int32_t Tab = tcDataList->currentIndex();
      if (Tab >= 0) tcDataList->setTabText(Tab, QString::fromStdString(ElementCaption(E)));
      ShowPlacement();
      if (!E->Mesh && Loading) {
        // An element shown without its mesh gets it; the model is as it was.
        E->BuildMesh();
      } else if (!E->Mesh) {
        // Reached when the user changes the kind, as Loading is off then. SetModified builds the
        // missing mesh and records the change.
        SetModified(true);
      }
    }
  } else {
    cbGEType->setVisible(false);
    lbName->setVisible(false);
    if (ShownKind == -1) cbGEType->setPlaceholderText(QString::fromStdString(LoadString(723)));
  }
  if (Kind >= 0 && DetailForm != nullptr) DetailForm->HideData(false);
}

void TGrEForm::cbGETypeChange() {
  TGraphicElement* E = Element();
  const int32_t Chosen = cbGEType->currentIndex();
  // QComboBox::activated also fires when the same entry is picked again, which must not count as a
  // change of kind.
  if (E == nullptr || Chosen == ShownKind) return;
  if (E->HasParams()) {
    if (ShowMessageBox(LoadString(720), mtConfirmation, {mbYes, mbCancel}) != mrYes) {
      // A refusal puts the former kind back in the box; nothing in the element has been touched by
      // then.
      cbGEType->setCurrentIndex(ShownKind);
      return;
    }
  }
  ShowKind(Chosen);
  SetModified(true);
  // Reloads the controls from the element, since the new kind may come with other values than
  // those on show.
  SetCurrentData(E);
}

void TGrEForm::ShowPlacement() {
  TGraphicElement* E = Element();
  if (E == nullptr) return;
  const bool Was = Loading;
  Loading = true;
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  QDoubleSpinBox* A[] = {seAngle1, seAngle2, seAngle3};
  for (size_t k = 0; k < 3; ++k) {
    // Axes are stored as 1 to 3 and shown as 0 to 2, so 3 selects Z. A stored value outside that
    // range is shown as the nearest axis without changing the element.
    R[k]->setCurrentIndex(std::clamp(E->Axis[k] - 1, 0, 2));
    A[k]->setValue(E->Angle[k]);
  }
  TVxEdit* T[] = {edTranslX, edTranslY, edTranslZ, edTranslX2, edTranslY2, edTranslZ2};
  for (size_t k = 0; k < 6; ++k) {
    T[k]->setText(QString::fromStdString(k < 3 ? E->Shift[k] : E->Shift2[k - 3]));
    ShowValueHint(T[k]);
  }
  Loading = Was;
}

void TGrEForm::ShowColours() {
  TGraphicElement* E = Element();
  if (E == nullptr) return;
  PaintColorPanel(PanelDiffuse, ToQColor(E->Material.Diffuse));
  PaintColorPanel(PanelSpecular, ToQColor(E->Material.Specular));
  PaintColorPanel(PanelEmissive, ToQColor(E->Material.Emission));
  PaintColorPanel(PanelAmbient, ToQColor(E->Material.Ambient));
}

// Setting the radio buttons from code does not emit idClicked, so this does not run MassModeClick.
// Thickness can be edited only in mode 1 and the section only in mode 2.
void TGrEForm::ShowMassMode() {
  TGraphicElement* E = Element();
  if (E == nullptr) return;
  rbSolid->setChecked(E->SolidType == 0);
  rbFlat->setChecked(E->SolidType == 1);
  rbWired->setChecked(E->SolidType == 2);
  ceWidth->setEnabled(E->SolidType == 1);
  ceSection->setEnabled(E->SolidType == 2);
}

// Loads Data into every tab; null or a foreign type empties the editor. The base call comes first
// because Element() reads CurrentData. Everything is filled under Loading, so ShowKind builds a
// missing mesh without marking the model modified.
void TGrEForm::SetCurrentData(TBasicElement* Data) {
  TDataListForm::SetCurrentData(Data);
  TGraphicElement* E = Element();
  const bool Was = Loading;
  Loading = true;
  if (E != nullptr) {
    cbGEType->setVisible(true);
    lbName->setVisible(true);
    ShowKind(E->Kind);
    ShowColours();
    ScrollBarShininess->setValue(E->Material.Shininess);
    ScrollBarTransparency->setValue(int(std::lround(E->Material.Alpha * 100)));
    LabelTransValue->setText(QString::number(ScrollBarTransparency->value()));
    chkWired->setChecked(E->Wired);
    seLineWidth->setValue(E->Width);
    // A value above 2 selects the last button, which keeps the index inside the three items.
    rgVisibleSideItems[std::min<size_t>(E->VisibleSide, 2)]->setChecked(true);
    ceWidth->setValue(E->SurfaceWidth);
    ceSection->setValue(E->WireSection);
    ceDensity->setValue(E->Density);
    // The material is derived from the density: 7800 shows as entry 1, 780 as entry 2 and 50 as
    // unknown. The bounds are exclusive, so exactly 5000 still gives entry 2 and exactly 100 gives
    // unknown.
    cbMaterial->setCurrentIndex(E->Density > 5000 ? 1 : E->Density > 100 ? 2 : 0);
    ShowMassMode();
  } else {
    ShowKind(-1);
  }
  Loading = Was;
  if (Elements != nullptr) {
    const int32_t Index = E != nullptr ? Elements->IndexOf(E) : -1;
    Elements->CurrentIndex = Index;
    // The model view is repainted only when the selection moves away from an element shown
    // earlier, so the first display after opening causes no repaint here.
    if (Index != LastShownIndex && LastShownIndex >= 0 && ModelWindow != nullptr)
      ModelWindow->RepaintModelView();
    LastShownIndex = Index;
  }
}

// Undoes the hiding that ShowKind does when there is no element.
void TGrEForm::UpdateList() {
  cbGEType->setVisible(true);
  lbName->setVisible(true);
}

bool TGrEForm::SaveToElement(TBasicElement* Data) {
  // With no kind shown there are no parameters to store, which counts as success so that the
  // caller can go on.
  if (ShownKind == -1 || DetailForm == nullptr) return true;
  return DetailForm->SaveToElement(Data);
}

// The mesh is derived from the element's fields, so it is rebuilt before the base class passes the
// change on. Handlers therefore write the field first and call this afterwards. Clearing the flag,
// loading and closing leave the mesh alone.
void TGrEForm::SetModified(bool Value) {
  TGraphicElement* E = Element();
  if (Value && E != nullptr && E->Kind != -1 && !Closing && !Loading) {
    E->FreeMesh();
    E->BuildMesh();
  }
  TDataListForm::SetModified(Value);
}

void TGrEForm::SetElementList(TOOList* List) {
  TDataListForm::SetElementList(List);
  // Bounded by both counts, as the tabs and the list need not be equally long.
  for (int32_t i = 0; List != nullptr && i < List->Count() && i < tcDataList->count(); ++i)
    if (auto* E = dynamic_cast<TGraphicElement*>(ElementAt(i)))
      tcDataList->setTabText(i, QString::fromStdString(ElementCaption(E)));
}

// Enables just the mass modes that the current shape allows, given as SolidType numbers. An empty
// set disables all three buttons but leaves the element's mode as it is.
void TGrEForm::SetMassModes(const std::set<int32_t>& Modes) {
  if (Modes == AllowedMassModes) return;
  AllowedMassModes = Modes;
  rbSolid->setEnabled(Modes.count(0) != 0);
  rbFlat->setEnabled(Modes.count(1) != 0);
  rbWired->setEnabled(Modes.count(2) != 0);
  TGraphicElement* E = Element();
  // An element being shown keeps the mode it has: opening a form changes
  // nothing. A change of its shape that rules its mode out takes the first
  // mode the shape allows.
  if (E == nullptr || Loading || Modes.empty() || Modes.count(E->SolidType) != 0) return;
  // The set is ordered, so this is the lowest allowed mode: an element in mode 0 whose shape now
  // allows {1, 2} becomes 1.
  E->SolidType = uint8_t(*Modes.begin());
  ShowMassMode();
  const bool Was = Loading;
  Loading = false;
  SetModified(true);
  Loading = Was;
}

void TGrEForm::ShowAppearanceTabs(bool Visible) {
  pcGE->setTabVisible(pcGE->indexOf(tsColors), Visible);
  pcGE->setTabVisible(pcGE->indexOf(tsMaterial), Visible);
  // The textures' tab carries no behaviour and stays hidden.
}

void TGrEForm::SelectPickedElement(TBasicElement* E) {
  // Picking the element already shown does nothing, so fields being edited are not reloaded.
  if (E == nullptr || E == CurrentData || Elements == nullptr) return;
  const int32_t I = Elements->IndexOf(E);
  if (I < 0) return;
  const bool Was = Loading;
  // Loading covers the tab change as well, so moving the selection is not taken for an edit.
  Loading = true;
  SelectElementAt(I);
  SetCurrentData(E);
  Loading = Was;
}

void TGrEForm::edConstExprExit(QObject* Sender) {
  TGraphicElement* G = Element();
  // Without an element both shift arrays are passed as null, so ShiftPairExit receives no place to
  // store the text.
  ShiftPairExit(Sender, G != nullptr ? &G->Shift : nullptr, G != nullptr ? &G->Shift2 : nullptr);
}

void TGrEForm::SpinEditChanged(QObject* Sender) {
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  TGraphicElement* G = Element();
  if (S == nullptr || G == nullptr || Loading || !SpinCommit(S)) return;
  const int32_t Tag = S->property("Tag").toInt();
  if (Tag < 1 || Tag > 3) return;
  const size_t k = size_t(Tag - 1);
  if (G->Angle[k] == S->value()) return;
  G->Angle[k] = S->value();
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  // The axis on show is stored along with the angle. If the element held an axis outside 1 to 3,
  // the clamped one the user sees becomes the real one here.
  G->Axis[k] = R[k]->currentIndex() + 1;
  SetModified(true);
}

// Tag is the row counted from 0, and the stored axis counts from 1: choosing Y in the first row
// sets Axis[0] to 2.
void TGrEForm::cbRot1Change(int32_t Tag) {
  TGraphicElement* G = Element();
  QComboBox* R[] = {cbRot1, cbRot2, cbRot3};
  if (G == nullptr || Loading || Tag < 0 || Tag > 2) return;
  const int32_t Axis = R[Tag]->currentIndex() + 1;
  if (G->Axis[size_t(Tag)] == Axis) return;
  G->Axis[size_t(Tag)] = Axis;
  SetModified(true);
}

void TGrEForm::rgVisibleSideClick(int32_t Item) {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || Item < 0 || Item > 2 || G->VisibleSide == Item) return;
  G->VisibleSide = uint8_t(Item);
  SetModified(true);
}

// Edits one of the four material colours, chosen by tags 1 to 4. The element and the panel change
// only when the dialog is accepted.
void TGrEForm::PanelColorClick(int32_t Tag) {
  TGraphicElement* G = Element();
  QPushButton* P[] = {PanelDiffuse, PanelSpecular, PanelEmissive, PanelAmbient};
  if (G == nullptr || Loading || Tag < 1 || Tag > 4) return;
  QColor C = P[Tag - 1]->property("Colour").value<QColor>();
  ColorDialogCAC = C;
  if (!ColorDialog || !ColorDialog(C)) return;
  ColorDialogCAC = C;
  TGLColor* Dest[] = {&G->Material.Diffuse, &G->Material.Specular, &G->Material.Emission,
                      &G->Material.Ambient};
  FromQColor(*Dest[Tag - 1], C);
  PaintColorPanel(P[Tag - 1], C);
  SetModified(true);
}

// Sets diffuse and specular to the same table entry and leaves emission and ambient alone. The
// panels are repainted here because SetModified does not refresh them.
void TGrEForm::StdColor(int32_t Tag) {
  TGraphicElement* G = Element();
  if (G == nullptr || Tag < 0 || Tag >= int32_t(StdColors.size())) return;
  const auto& C = StdColors[size_t(Tag)];
  SetGLColor4(G->Material.Diffuse, C[0], C[1], C[2], C[3]);
  SetGLColor4(G->Material.Specular, C[0], C[1], C[2], C[3]);
  ShowColours();
  SetModified(true);
}

void TGrEForm::ScrollBarShininessChange() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || G->Material.Shininess == ScrollBarShininess->value()) return;
  G->Material.Shininess = ScrollBarShininess->value();
  SetModified(true);
}

void TGrEForm::ScrollBarTransparencyChange() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading) return;
  LabelTransValue->setText(QString::number(ScrollBarTransparency->value()));
  // The bar counts in percent, so 35 is passed on as 0.35; SetCurrentData does the reverse with
  // rounding.
  G->Material.SetAlpha(float(ScrollBarTransparency->value()) / 100);
  SetModified(true);
}

void TGrEForm::chkWiredClick() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || G->Wired == chkWired->isChecked()) return;
  G->SetWired(chkWired->isChecked());
  SetModified(true);
}

void TGrEForm::seLineWidthChange() {
  TGraphicElement* G = Element();
  if (seLineWidth->value() < 1) seLineWidth->setValue(1);
  if (G == nullptr || Loading || G->Width == seLineWidth->value()) return;
  G->Width = seLineWidth->value();
  SetModified(true);
}

void TGrEForm::MassModeClick(int32_t Mode) {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || Mode < 0 || Mode > 2) return;
  if (G->SolidType != Mode) {
    G->SolidType = uint8_t(Mode);
    SetModified(true);
  }
  // Reloads even when the mode is unchanged, which brings the radio buttons and the enabled state
  // of the thickness and section fields in line with the element.
  SetCurrentData(G);
}

void TGrEForm::ceWidthChange() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || G->SurfaceWidth == ceWidth->value()) return;
  G->SurfaceWidth = ceWidth->value();
  SetModified(true);
}

void TGrEForm::ceSectionChange() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || G->WireSection == ceSection->value()) return;
  G->WireSection = ceSection->value();
  SetModified(true);
}

void TGrEForm::ceDensityChange() {
  TGraphicElement* G = Element();
  if (G == nullptr || Loading || G->Density == ceDensity->value()) return;
  G->Density = ceDensity->value();
  SetModified(true);
}

void TGrEForm::cbMaterialChange() {
  const int I = cbMaterial->currentIndex();
  // Setting the density normally triggers ceDensityChange by signal, and the call at the end then
  // finds equal values and returns. Entry 0 leaves the density untouched.
  if (I == 1) ceDensity->setValue(7800);
  if (I == 2) ceDensity->setValue(780);
  ceDensityChange();
}

void TGrEForm::PanelColorMouseDown(int32_t Tag, const QPoint& Global) {
  // With one element or none there is nothing to spread a property to, so no menu appears.
  if (Elements == nullptr || Elements->Count() <= 1) return;
  // popup returns at once, so the property is remembered here until the menu entry is chosen.
  AssignProperty = Tag;
  puAssignToAll->popup(Global);
}

void TGrEForm::miAssignToAllClick() {
  if (Elements == nullptr) return;
  for (int32_t i = 0; i < Elements->Count(); ++i) {
    auto* G = dynamic_cast<TGraphicElement*>(ElementAt(i));
    if (G == nullptr) continue;
    switch (AssignProperty) {
      case 1:
        FromQColor(G->Material.Diffuse, ColorDialogCAC);
        break;
      case 2:
        FromQColor(G->Material.Specular, ColorDialogCAC);
        break;
      case 3:
        FromQColor(G->Material.Emission, ColorDialogCAC);
        break;
      case 4:
        FromQColor(G->Material.Ambient, ColorDialogCAC);
        break;
      case 5:
        G->Material.Shininess = ScrollBarShininess->value();
        break;
      default:
        // An unknown property ends the whole operation before any element is changed or the model
        // marked modified.
        return;
    }
    // Every element's mesh is rebuilt here, whereas this form's SetModified would rebuild only the
    // current one.
    G->FreeMesh();
    G->BuildMesh();
  }
  ShowColours();
  // The base version is called on purpose: the form's own would build the current element's mesh a
  // second time.
  TDataListForm::SetModified(true);
}

bool TGrEForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress) {
    // The cast is valid only because the event type has been checked just above.
    auto* M = static_cast<QMouseEvent*>(Event);
    const int32_t Tag = Watched->property("Tag").toInt();
    if (M->button() == Qt::RightButton &&
        (Watched == PanelDiffuse || Watched == PanelSpecular || Watched == PanelEmissive ||
         Watched == PanelAmbient || Watched == ScrollBarShininess)) {
      PanelColorMouseDown(Tag, M->globalPosition().toPoint());
      // Returning true consumes the press, so the watched control does not handle it as well.
      return true;
    }
  }
  return TDataListForm::eventFilter(Watched, Event);
}
