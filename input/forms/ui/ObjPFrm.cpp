/*
 * Shows and edits the settings of the whole model: object type, gravity, size, scene image,
 * variable steps and the look of the animation window. ShowModelData fills the widgets from Model,
 * both when data is set and when the outer tab changes, while the handlers write single values
 * back and call SetModified where the model's data changed. Colours, axis intensity and selection
 * style go to the model and also to the live view when there is one. Filling keeps a refresh from
 * being taken as input by the slider. The drag flag belongs to the window alone.
 */
#include "input/forms/ui/ObjPFrm.h"
#include "platform/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "elementbase/ui/IdentFrm.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/ModelEdits.h"
#include "input/model_ext/SynthesisQueries.h"
#include "model/GraphicObject.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// The default colours and axes intensity of a view.
constexpr int32_t DefaultBackColor = 245 | (235 << 8) | (239 << 16);
constexpr int32_t DefaultGridColor = 255 << 16;

// Colours are packed with red in the low byte, then green, then blue. The default background
// unpacks to red 245, green 235, blue 239, and 255 << 16 is pure blue.
QColor ToQColorObjPFrm(int32_t C) { return QColor(C & 0xff, (C >> 8) & 0xff, (C >> 16) & 0xff); }
// The inverse packing; alpha is dropped, so a colour picked in the dialog is stored as opaque.
int32_t FromQColorObjPFrm(const QColor& C) { return C.red() | (C.green() << 8) | (C.blue() << 16); }

// A floating-point spin edit that shows its value without trailing zeros.
class TFloatSpinEdit : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  // Affects only the displayed text; the box still rounds its value to its own decimals. With 10
  // decimals the stock text of 1 would be a one followed by ten zeros.
  QString textFromValue(double Value) const override {
    return QString::fromStdString(FormatGeneral(Value, 10));
  }
};

// Each button's id is its position in Items. Handlers and ShowModelData use that id directly as
// the model's value, so reordering the items would change the meaning of stored models. Columns
// only chooses between one row and one column of buttons. The button group is a child of the box
// and is destroyed with it.
QGroupBox* RadioGroupObjPFrm(const QString& Title, const QStringList& Items, QButtonGroup*& Group,
                             QWidget* Parent, int Columns = 1) {
  auto* G = new QGroupBox(Title, Parent);
  auto* L = Columns > 1 ? static_cast<QLayout*>(new QHBoxLayout(G)) : new QVBoxLayout(G);
  Group = new QButtonGroup(G);
  for (int i = 0; i < Items.size(); ++i) {
    auto* R = new QRadioButton(Items[i], G);
    Group->addButton(R, i);
    L->addWidget(R);
  }
  return G;
}

}  // namespace

TObjParamForm::TObjParamForm(QWidget* Owner) : TDataForm(Owner) {
  ViewMode = 5;
  auto* Top = new QVBoxLayout(PanelData);
  Top->setContentsMargins(2, 2, 2, 2);
  PageControl1 = new QTabWidget(PanelData);
  Top->addWidget(PageControl1);
  // "Объект"
  auto* P1 = new QWidget;
  auto* L1 = new QVBoxLayout(P1);
  rgObjType =
      RadioGroupObjPFrm(U("Тип объекта"), {U("Общий"), U("Рельсовый экипаж")}, ObjTypeButtons, P1);
  L1->addWidget(rgObjType);
  auto* PathRow = new QHBoxLayout;
  PathRow->addWidget(new QLabel(U("Путь"), P1));
  lbObjectPath = new QLabel(P1);
  lbObjectPath->setObjectName("lbObjectPath");
  lbObjectPath->setWordWrap(true);
  PathRow->addWidget(lbObjectPath, 1);
  L1->addLayout(PathRow);
  auto* Grav = new QGroupBox(U("Направление силы тяжести"), P1);
  auto* GL = new QFormLayout(Grav);
  // Tags 1 to 3 stand for the gravity components at indices 0 to 2; edConstExprExit subtracts the
  // 1.
  TVxEdit** Edits[] = {&edGravityX, &edGravityY, &edGravityZ};
  const char* Labels[] = {"ex", "ey", "ez"};
  for (int i = 0; i < 3; ++i) {
    *Edits[i] = new TVxEdit(Grav);
    (*Edits[i])->SetExpressionType(etAdvancedConst);
    (*Edits[i])->setProperty("Tag", i + 1);
    GL->addRow(Labels[i], *Edits[i]);
    BindEdit(*Edits[i], TEditKind::Const);
  }
  L1->addWidget(Grav);
  rgEquationsType = RadioGroupObjPFrm(
      U("Тип уравнений движения"), {U("Нелинейные"), U("Линеаризуемые")}, EquationsTypeButtons, P1);
  // The group stays hidden, yet it is still filled and connected, so code that sets its state
  // needs no special case.
  rgEquationsType->setVisible(false);
  L1->addWidget(rgEquationsType);
  auto* Form1 = new QFormLayout;
  RxSpinEdit1 = new TFloatSpinEdit(P1);
  RxSpinEdit1->setDecimals(10);
  RxSpinEdit1->setRange(0, 1e20);
  RxSpinEdit1->setSingleStep(0.5);
  RxSpinEdit1->setValue(1);
  // The Tag of each spin box, 1 for size, 2 for the linear step and 3 for the angular step, picks
  // the case in SpinEditChanged.
  RxSpinEdit1->setProperty("Tag", 1);
  BindSpinEdit(RxSpinEdit1);
  Form1->addRow(U("Характерный размер"), RxSpinEdit1);
  comboGO = new QComboBox(P1);
  comboGO->setPlaceholderText(U("(нет)"));
  comboGO->setToolTip(QString::fromStdString(LoadString(90641)));
  BindComboBox(comboGO);
  Form1->addRow(U("Образ сцены "), comboGO);
  L1->addLayout(Form1);
  L1->addStretch(1);
  PageControl1->addTab(P1, U("Объект"));
  // "Настройки" / "Конструктор"
  auto* P2 = new QTabWidget;
  auto* P21 = new QWidget;
  auto* L21 = new QVBoxLayout(P21);
  auto* Inc = new QGroupBox(U("Шаг изменения переменных"), P21);
  auto* IL = new QFormLayout(Inc);
  seLinearIncrement = new QDoubleSpinBox(Inc);
  seLinearIncrement->setDecimals(3);
  seLinearIncrement->setRange(1e-5, 1e8);
  seLinearIncrement->setSingleStep(0.05);
  seLinearIncrement->setValue(0.05);
  seLinearIncrement->setProperty("Tag", 2);
  BindSpinEdit(seLinearIncrement);
  seAngleIncrement = new QDoubleSpinBox(Inc);
  seAngleIncrement->setDecimals(3);
  seAngleIncrement->setRange(1, 30);
  seAngleIncrement->setSingleStep(5);
  seAngleIncrement->setValue(5);
  seAngleIncrement->setProperty("Tag", 3);
  BindSpinEdit(seAngleIncrement);
  IL->addRow(U("линейные"), seLinearIncrement);
  IL->addRow(U("угловые"), seAngleIncrement);
  L21->addWidget(Inc);
  Button1 = new QPushButton(U("По умолчанию"), P21);
  L21->addWidget(Button1);
  L21->addStretch(1);
  P2->addTab(P21, U("Конструктор"));
  PageControl1->addTab(P2, U("Настройки"));
  // "Аним.окно"
  auto* P3 = new QWidget;
  auto* L3 = new QVBoxLayout(P3);
  rgSelection = RadioGroupObjPFrm(U("Стиль выделения элемента"), {U("Габаритами "), U("Контуром")},
                                  SelectionButtons, P3, 2);
  rgSelection->setToolTip(U("Стиль выделения активного элемента"));
  L3->addWidget(rgSelection);
  auto* Colors = new QGroupBox(U(" Цвета "), P3);
  auto* CL = new QFormLayout(Colors);
  shBackgroundColor = new QToolButton(Colors);
  shBackgroundColor->setToolTip(U("Выбор цвета фона"));
  shBackgroundColor->setFixedSize(40, 20);
  shGridColor = new QToolButton(Colors);
  shGridColor->setToolTip(U("Выбор цвета сетки"));
  shGridColor->setFixedSize(40, 20);
  tbAxeSaturation = new QSlider(Qt::Horizontal, Colors);
  tbAxeSaturation->setRange(0, 100);
  tbAxeSaturation->setValue(100);
  tbAxeSaturation->setToolTip(U("Интенсивность цвета осей"));
  sbSetDefaults = new QToolButton(Colors);
  sbSetDefaults->setText("...");
  sbSetDefaults->setToolTip(U("Установить значения по умолчанию"));
  puSetDefaults = new QMenu(sbSetDefaults);
  const char* Items[] = {"Фон", "Сетка", "Оси", "Все"};
  // The position in the menu is the Item that SetDefaultsClick receives; 3 stands for all of them.
  for (int i = 0; i < 4; ++i)
    connect(puSetDefaults->addAction(U(Items[i])), &QAction::triggered, this,
            [this, i] { SetDefaultsClick(i); });
  CL->addRow(shBackgroundColor, shGridColor);
  CL->addRow(tbAxeSaturation, sbSetDefaults);
  L3->addWidget(Colors);
  chkCanDrag = new QCheckBox(U("Перенос тел с помощью мыши"), P3);
  L3->addWidget(chkCanDrag);
  L3->addStretch(1);
  PageControl1->addTab(P3, U("Аним.окно"));

  // idClicked is sent for user clicks only, so the setChecked calls in ShowModelData do not come
  // back as type changes.
  connect(ObjTypeButtons, &QButtonGroup::idClicked, this, [this](int I) { rgObjTypeClick(I); });
  connect(EquationsTypeButtons, &QButtonGroup::idClicked, this,
          [this](int I) { rgEquationsTypeClick(I); });
  connect(SelectionButtons, &QButtonGroup::idClicked, this, [this](int I) { rgSelectionClick(I); });
  connect(comboGO, &QComboBox::activated, this, [this](int I) { comboGOChange(I); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(shBackgroundColor, &QToolButton::clicked, this, [this] { ShapeMouseDown(0); });
  connect(shGridColor, &QToolButton::clicked, this, [this] { ShapeMouseDown(1); });
  // Unlike the click signals, valueChanged also fires when code moves the slider, so the Filling
  // test is needed here.
  connect(tbAxeSaturation, &QSlider::valueChanged, this, [this](int P) {
    if (!Filling) tbAxeSaturationChange(P);
  });
  connect(sbSetDefaults, &QToolButton::clicked, this, [this] {
    puSetDefaults->popup(sbSetDefaults->mapToGlobal(QPoint(sbSetDefaults->width(), 0)));
  });
  connect(chkCanDrag, &QCheckBox::clicked, this, [this](bool C) { chkCanDragClick(C); });
  // Each change of the outer tab reloads all pages from the model, which picks up values changed
  // elsewhere in the meantime.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { ShowModelData(); });

  // Creation: the scene-image names, the can-drag box and the type group.
  PageControl1->setCurrentIndex(0);
  // The items follow the order of GraphicObjects, so an item's index is the SceneIndex kept in the
  // model. ShowModelData selects among these names but does not rebuild them.
  if (Model != nullptr)
    for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i)
      comboGO->addItem(QString::fromStdString(Model->GraphicObjects.Object(i)->GetName()));
  chkCanDrag->setVisible(true);
  rgObjType->setEnabled(true);
}

void TObjParamForm::SetCurrentData(TBasicElement* Data) {
  TDataForm::SetCurrentData(Data);
  ShowModelData();
}

void TObjParamForm::ShowColors() {
  auto Paint = [](QToolButton* B, int32_t C) {
    // The style sheet takes the colour as a hex name; the default background becomes #f5ebef.
    B->setStyleSheet(QString("background-color: %1").arg(ToQColorObjPFrm(C).name()));
  };
  if (Model == nullptr) return;
  Paint(shBackgroundColor, Model->BkgColor);
  Paint(shGridColor, Model->GridColor);
  // The slider holds whole numbers, so a saturation of 62.6 is shown as 63. During a refresh
  // Filling stops that rounded value from being written back to the model.
  tbAxeSaturation->setValue(int(std::lround(Model->AxesSaturation)));
}

// Does nothing without a model. Filling must be set before the first widget is touched and cleared
// after the last, since the slider is moved inside ShowColors.
void TObjParamForm::ShowModelData() {
  if (Model == nullptr) return;
  Filling = true;
  const QString Path = QString::fromStdString(Model->Dir + "/" + Model->GetName());
  lbObjectPath->setText(Path);
  lbObjectPath->setToolTip(Path);
  // button() returns null for an id with no button; the present selection then stays as it is.
  if (auto* B = ObjTypeButtons->button(Model->ObjectType)) B->setChecked(true);
  if (auto* B = SelectionButtons->button(Model->SelectionStyle)) B->setChecked(true);
  // An index beyond the combo's items is shown as no selection, while the value in the model is
  // kept.
  comboGO->setCurrentIndex(Model->SceneIndex < comboGO->count() ? Model->SceneIndex : -1);
  RxSpinEdit1->setValue(Model->Size);
  TVxEdit* Edits[] = {edGravityX, edGravityY, edGravityZ};
  for (int i = 0; i < 3; ++i) {
    Edits[i]->setText(QString::fromStdString(Model->Gravity[size_t(i)]));
    ShowValueHint(Edits[i]);
  }
  seAngleIncrement->setValue(Model->AngleIncrement);
  seLinearIncrement->setValue(Model->LinearIncrement);
  ShowColors();
  // A model with external subsystems is held to equation type 0, so this refresh can write to the
  // model. It has to happen before the equation button is checked further down.
  const bool Ext = HasExternalSubsystems(Model);
  rgEquationsType->setEnabled(!Ext);
  if (Ext) Model->EqType = 0;
  chkCanDrag->setEnabled(Model->ObjectType == 0);
  // Type 1 does not allow bodies to be dragged, so the window's flag is cleared before the box
  // reads it.
  if (Model->ObjectType == 1 && ModelWindow != nullptr) ModelWindow->CanDragBodies = false;
  chkCanDrag->setChecked(ModelWindow != nullptr && ModelWindow->CanDragBodies);
  if (auto* B = EquationsTypeButtons->button(Model->EqType)) B->setChecked(true);
  Filling = false;
}

void TObjParamForm::rgObjTypeClick(int32_t Index) {
  if (Model == nullptr || Index == Model->ObjectType) return;
  // Qt has already checked the clicked button by now. When the change is refused, the button of
  // the type still in force is checked again.
  if (!ChangeType(Model, uint8_t(Index))) {
    if (auto* B = ObjTypeButtons->button(Model->ObjectType)) B->setChecked(true);
    return;
  }
  // The identifier list can be absent; the branches below test for that before they use it.
  TIdentifierList* Ids = Model->Identifiers.get();
  if (Index == 1) {
    // A type 1 object relies on the identifier v0. An existing one is kept and only protected from
    // deletion; otherwise one is added and the identifier pane, if open, shows its current tab
    // again.
    if (TIdentifier* V0 = Ids ? Ids->FindByName("v0") : nullptr)
      V0->Deletable = false;
    else if (Ids != nullptr) {
      Ids->AddIdentifier("v0", false, 20, false, "");
      if (ModelWindow != nullptr && ModelWindow->IdentifierPane != nullptr)
        ModelWindow->IdentifierPane->ShowPage(ModelWindow->IdentifierPane->CurrentTab());
    }
    // Type 1 also forces equation type 0 and ends dragging, matching what ShowModelData enforces
    // on each refresh.
    Model->EqType = 0;
    if (ModelWindow != nullptr) ModelWindow->CanDragBodies = false;
  } else if (TIdentifier* V0 = Ids ? Ids->FindByName("v0") : nullptr) {
    // Back at type 0, v0 stays in the list and merely becomes deletable again.
    V0->Deletable = true;
  }
  chkCanDrag->setEnabled(Index == 0);
  SetModified(true);
}

void TObjParamForm::SpinEditChanged(QObject* Sender) {
  TDataForm::SpinEditChanged(Sender);
  auto* S = dynamic_cast<QDoubleSpinBox*>(Sender);
  if (Model == nullptr || S == nullptr) return;
  const double V = S->value();
  switch (S->property("Tag").toInt()) {
    case 1:
      // The small tolerance keeps rounding in the box from counting as a new size.
      if (std::fabs(V - Model->Size) > 1e-12) {
        // The box allows 0, but a size that small is unusable as a scale. The box is set to 1 and
        // this pass ends before it changes the model.
        if (V < 1e-20) {
          S->setValue(1);
          return;
        }
        // The linear step keeps its proportion to the size: going from size 2 to 5 turns a step of
        // 0.1 into 0.25. This must come before SetSize, because it divides by the old size.
        Model->LinearIncrement *= V / Model->Size;
        seLinearIncrement->setValue(Model->LinearIncrement);
        // The box shows three decimals, so the tooltip carries the step with more digits.
        seLinearIncrement->setToolTip(
            QString::fromStdString(FormatGeneral(Model->LinearIncrement, 7)));
        Model->SetSize(V);
        SetModified(true);
      }
      break;
    case 2:
      // Comparing with the model first means that a value the model already holds, such as one
      // just set by the size case, does not mark it modified again.
      if (V != Model->LinearIncrement) {
        Model->LinearIncrement = V;
        SetModified(true);
      }
      break;
    case 3:
      if (V != Model->AngleIncrement) {
        Model->AngleIncrement = V;
        SetModified(true);
      }
      break;
    default:
      break;
  }
}

void TObjParamForm::Button1Click() {
  if (Model == nullptr) return;
  seLinearIncrement->setValue(Model->LinearIncrement);
  seAngleIncrement->setValue(Model->AngleIncrement);
}

void TObjParamForm::edConstExprExit(QObject* Sender) {
  auto* E = dynamic_cast<TVxEdit*>(Sender);
  if (E == nullptr) return;
  // The result is kept in FLastCheckOk as well as acted on. Refused text never reaches the model,
  // because the function returns before the store.
  FLastCheckOk = CheckEditExpression(E->text().toStdString(), E->ExpressionType(), Model);
  if (FLastCheckOk) {
    ShowValueHint(E);
  } else {
    RefuseEdit(E);
    return;
  }
  const std::string T = E->text().toStdString();
  const int Tag = E->property("Tag").toInt();
  // The text must differ both from what was there on entry and from the stored component;
  // otherwise leaving the field would mark an unchanged model. The Tag bounds protect the index
  // into Gravity.
  if (Model != nullptr && T != EnterText && Tag >= 1 && Tag <= 3 &&
      T != Model->Gravity[size_t(Tag - 1)]) {
    Model->Gravity[size_t(Tag - 1)] = T;
    EnterText = T;
    SetModified(true);
  }
}

void TObjParamForm::rgEquationsTypeClick(int32_t Index) {
  if (Model == nullptr || Index == Model->EqType) return;
  Model->EqType = uint8_t(Index);
  // Choosing type 1 also resets Generation; going back to 0 leaves it alone.
  if (Index == 1) Model->Generation = 0;
  SetModified(true);
}

void TObjParamForm::rgSelectionClick(int32_t Index) {
  // The model is updated even when no view is open; the view only mirrors the style.
  if (Filling || Model == nullptr) return;
  Model->SetSelectionStyle(uint8_t(Index));
  if (ModelWindow != nullptr && ModelWindow->View != nullptr)
    ModelWindow->View->SetContourMode(uint8_t(Index));
  SetModified(true);
}

// Choosing the item already in force is ignored; otherwise the index is stored and the open window
// is repainted to show the new scene.
void TObjParamForm::comboGOChange(int32_t Index) {
  if (Model == nullptr || Index == Model->SceneIndex) return;
  Model->SceneIndex = Index;
  SetModified(true);
  if (Index == -1) comboGO->setPlaceholderText(QString::fromStdString(LoadString(722)));
  if (ModelWindow != nullptr) ModelWindow->RepaintModelView();
}

// Which is 0 for the background and anything else for the grid. The model is set first because
// ShowColors repaints the buttons from the model, not from the Color argument.
void TObjParamForm::SetShapeColor(int32_t Which, int32_t Color) {
  if (Model == nullptr) return;
  if (Which == 0)
    Model->SetBkgColor(Color);
  else
    Model->SetGridColor(Color);
  if (ModelWindow != nullptr && ModelWindow->View != nullptr) {
    if (Which == 0)
      ModelWindow->View->SetBackColor(Color);
    else
      ModelWindow->View->SetGridColor(Color);
  }
  ShowColors();
  // The colours are written with the model: a choice alone is kept on close.
  SetModified(true);
}

void TObjParamForm::ShapeMouseDown(int32_t Which) {
  if (Model == nullptr) return;
  QColorDialog Dialog(ToQColorObjPFrm(Which == 0 ? Model->BkgColor : Model->GridColor), this);
  Dialog.setOption(QColorDialog::DontUseNativeDialog);
  // Cancelling the dialog leaves both colours and the modified state untouched.
  if (Dialog.exec() == QDialog::Accepted && Dialog.selectedColor().isValid())
    SetShapeColor(Which, FromQColorObjPFrm(Dialog.selectedColor()));
}

void TObjParamForm::tbAxeSaturationChange(int32_t Position) {
  if (Model == nullptr) return;
  // The comparison needs the old value, so it comes before the store. A call with the value
  // already held, as when ShowColors moves the slider after a reset, marks nothing.
  if (float(Position) != Model->AxesSaturation) SetModified(true);
  Model->SetAxesSaturation(float(Position));
  if (ModelWindow != nullptr && ModelWindow->View != nullptr)
    ModelWindow->View->SetGridIntensity(float(Position));
}

void TObjParamForm::SetDefaultsClick(int32_t Item) {
  if (Model == nullptr) return;
  if (Item == 0 || Item == 3) SetShapeColor(0, DefaultBackColor);
  if (Item == 1 || Item == 3) SetShapeColor(1, DefaultGridColor);
  if (Item == 2 || Item == 3) {
    // The handler is called directly so that the model and view get 100 even if the slider already
    // stands there; ShowColors then brings the slider into line.
    tbAxeSaturationChange(100);
    ShowColors();
  }
}

// The flag lives in the window and not in the model, so there is nothing to save and SetModified
// is not called.
void TObjParamForm::chkCanDragClick(bool Checked) {
  if (ModelWindow != nullptr) ModelWindow->CanDragBodies = Checked;
}
