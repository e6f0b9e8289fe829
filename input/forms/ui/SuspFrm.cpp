/*
 * Edits a vehicle suspension sub-model: its design type, five tire values, the coordinates of its
 * points and the bodies attached at its connections. TSuspensionCustomForm reads the suspension in
 * SetCurrentData and builds the geometry form that suits the type, whose two panels are placed on
 * tab pages of the outer form. Edits return through callbacks and cell signals, are compared with
 * the stored values and written only when they differ, followed by SetModified. Integer tags tie
 * the parts together: the tag of a shape is a point index and grid row from 0, the tag of a
 * TComboEdit is a connection number from 1. Loading and Applying keep cells filled by the program
 * from being taken for user edits.
 */
#include "input/forms/ui/SuspFrm.h"
#include "platform/QtText.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "apps/common/ui/ElemListFrm.h"
#include "elementbase/ReadUtil.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "input/forms/ui/InpWizrd.h"
#include "input/model_ext/VehicleSuspension.h"
#include "model/Body.h"
#include "model/VXObject.h"
#include "platform/Messages.h"

namespace {

// Gives the form in which two coordinate texts are compared, so " A1 " and "a1" count as equal.
// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of non-ASCII text can have where char is signed.
std::string LowerSuspFrm(std::string S) {
  S = TrimText(S);
  std::transform(S.begin(), S.end(), S.begin(),
                 [](unsigned char C) { return char(std::tolower(C)); });
  return S;
}

// The picture of a design: lines between the points (by their shapes) and
// a few fixed strokes for the chassis and the wheel.
class TSuspensionPicture : public QWidget {
 public:
  // The fixed size keeps the pixel coordinates of shapes, strokes and boxes in step; a layout that
  // stretched the picture would not move them.
  explicit TSuspensionPicture(QWidget* Parent) : QWidget(Parent) {
    setFixedSize(320, 240);
    setObjectName("Image1");
  }
  // Lines between two shapes, or between a shape and a fixed point.
  std::vector<std::pair<QWidget*, QWidget*>> Links;
  // The fixed ends are in the picture's own coordinates, the same ones the child shapes use for
  // their geometry. The widgets must not be null: paintEvent dereferences them without a test.
  std::vector<std::pair<QWidget*, QPoint>> Anchored;
  std::vector<QRect> Boxes;

 protected:
  // Line ends are taken from the current geometry of the shapes at each paint, so a shape and its
  // lines cannot drift apart. Qt paints child widgets after their parent, which leaves the point
  // markers on top of the line ends.
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.fillRect(rect(), Qt::white);
    P.setPen(QPen(Qt::darkGray, 6));
    P.drawLine(28, 20, 28, 220);  // the chassis
    P.setPen(QPen(Qt::black, 2));
    for (const QRect& R : Boxes) P.drawRoundedRect(R, 6, 6);
    auto Centre = [](QWidget* W) { return W->geometry().center(); };
    for (const auto& [A, B] : Links) P.drawLine(Centre(A), Centre(B));
    for (const auto& [A, At] : Anchored) P.drawLine(Centre(A), At);
  }
};

// The cast is unchecked; it holds because the TSuspGeomForm constructor makes Image1 a
// TSuspensionPicture.
TSuspensionPicture* PictureOf(QWidget* W) { return static_cast<TSuspensionPicture*>(W); }

}  // namespace

// Replaces the contents of the suspension with the standard model of Type. The type is set before
// the load, and the suspension's own lists and placement are brought up to date before those of
// the owner model. The size comes last because it is copied from the owner after the owner's lists
// were rebuilt; without a TVXSimpleObject as owner it is not set here.
void LoadSuspensionDesign(TVehicleSuspension* S, uint8_t Type) {
  S->SetSuspType(Type);
  S->LoadStandardModel();
  S->UpdateLists(true);
  S->UpdatePlacement();
  if (auto* Owner = dynamic_cast<TVXSimpleObject*>(S->Owner)) {
    Owner->UpdateLists(true);
    S->SetSize(Owner->Size);
  }
}

// ---------------------------------------------------------------------------
// TComboEdit

TComboEdit::TComboEdit(QWidget* Parent, int32_t Connection) : QWidget(Parent) {
  auto* L = new QHBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  Edit = new QLineEdit(this);
  Edit->setReadOnly(true);
  Button = new QToolButton(this);
  Button->setText(U("…"));
  L->addWidget(Edit, 1);
  L->addWidget(Button);
  // The connection number is kept as a dynamic property, and Connection() reads it back from
  // there.
  setProperty("Tag", Connection);
  // The handler is looked up at the moment of the click, so it may be installed or replaced after
  // construction; until then a click does nothing.
  connect(Button, &QToolButton::clicked, this, [this] {
    if (OnButtonClick) OnButtonClick(this);
  });
}

int32_t TComboEdit::Connection() const { return property("Tag").toInt(); }
void TComboEdit::SetText(const std::string& Text) { Edit->setText(Q(Text)); }
std::string TComboEdit::Text() const { return Edit->text().toStdString(); }

// ---------------------------------------------------------------------------
// TSuspGeomForm

TSuspGeomForm::TSuspGeomForm(QWidget* Owner) : TDataForm(Owner) {
  // Everything the user sees is built on two panels, PanelData and PanelForBodies, and not on the
  // form itself, so that the suspension form can put them on different pages.
  auto* L = new QVBoxLayout(PanelData);
  L->setContentsMargins(0, 0, 0, 0);
  PanelForPicture = new QWidget(PanelData);
  PanelForPicture->setObjectName("PanelForPicture");
  auto* PL = new QHBoxLayout(PanelForPicture);
  PL->setContentsMargins(0, 0, 0, 0);
  Image1 = new TSuspensionPicture(PanelForPicture);
  PL->addWidget(Image1);
  PL->addStretch(1);
  L->addWidget(PanelForPicture);
  sgSGeometry = new QTableWidget(0, 4, PanelData);
  sgSGeometry->setObjectName("sgSGeometry");
  sgSGeometry->setHorizontalHeaderLabels({Q(LoadString(631)), "X", "Y", "Z"});
  sgSGeometry->verticalHeader()->hide();
  L->addWidget(sgSGeometry, 1);
  // Every coordinate cell is a constant expression checked by the common
  // grid handling, which applies the edits after a passed check.
  ConstColumns = {1, 2, 3};
  // Enter in a cell's editor ends the edit before the grid sees the key: the
  // cell is checked, and applied, as soon as the edit changes it.
  connect(sgSGeometry, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    // Column 0 holds the point name and is not an expression. Loading is set while the grid is
    // filled, otherwise each filled cell would be checked and applied as an edit.
    if (Loading || Col < 1) return;
    ConstStringGridSetEditText(sgSGeometry, Col, Row);
    ConstStringGridVerifyCell(sgSGeometry);
  });
  BindConstGrid(sgSGeometry);
  sgSGeometry->installEventFilter(this);
  // Starts as a child of this form and moves to the attachment page when CreateGeometryForm adds
  // it to the layout there. AddEdit relies on the form layout installed here.
  PanelForBodies = new QWidget(this);
  PanelForBodies->setObjectName("PanelForBodies");
  new QFormLayout(PanelForBodies);
}

// Adding a panel to a page's layout makes the page its parent, so deleting this form would not
// take the panels along. They are deleted here, or the rows of the previous design would stay on
// the pages after a change of type.
TSuspGeomForm::~TSuspGeomForm() {
  // The panels live on the pages of the suspension form.
  if (PanelForBodies) delete PanelForBodies.data();
  if (PanelData) delete PanelData.data();
}

void TSuspGeomForm::SetCurrentData(TBasicElement* Element) {
  TDataForm::SetCurrentData(Element);
  // The coordinates are expressions over the suspension's identifiers.
  if (auto* S = dynamic_cast<TVXSimpleObject*>(Element)) Model = S;
}

// The second half of the edit path: once the base class has done its part, OnApply leads to
// ApplyGeometry of the suspension form, which writes the cells to the suspension.
void TSuspGeomForm::ApplyEdits() {
  TDataForm::ApplyEdits();
  if (OnApply) OnApply();
}

// Reaches only the edits that exist at the time of the call, so it must run after the constructor
// of the derived form has added them.
void TSuspGeomForm::SetBodyButtonHandler(const std::function<void(TComboEdit*)>& Handler) {
  for (TComboEdit* E : Edits) E->OnButtonClick = Handler;
}

void TSuspGeomForm::ShapeMouseDown(QObject* Shape) {
  if (OnPointClicked) OnPointClicked(Shape);
}

// Searches the picture's children for the tag. The isValid test matters for index 0: a widget
// without a tag would give toInt() == 0 and be mistaken for the first point. Returns null when no
// shape has the index, so shapes must be added before Links or Anchored refer to them.
QWidget* TSuspGeomForm::Shape(int32_t Index) const {
  for (QWidget* W : Image1->findChildren<QWidget*>())
    if (W->property("Tag").isValid() && W->property("Tag").toInt() == Index) return W;
  return nullptr;
}

// X and Y are the centre of the marker, which is 11 pixels wide and high. For X = 40 the rectangle
// runs from 35 to 45 and its centre is 40 again, exactly where paintEvent ends the lines.
void TSuspGeomForm::AddShape(const char* Name, int32_t Tag, int X, int Y) {
  auto* S = new QLabel(Image1);
  S->setObjectName(Name);
  S->setProperty("Tag", Tag);
  S->setGeometry(X - 5, Y - 5, 11, 11);
  S->setStyleSheet("background: #c03030; border: 1px solid black; border-radius: 5px;");
  S->setCursor(Qt::PointingHandCursor);
  S->installEventFilter(this);
}

// Edits keeps plain pointers for the handler and for ShowAttachedBodies; the widget itself belongs
// to PanelForBodies.
TComboEdit* TSuspGeomForm::AddEdit(const char* Name, int32_t Connection, const QString& Label) {
  auto* E = new TComboEdit(PanelForBodies, Connection);
  E->setObjectName(Name);
  static_cast<QFormLayout*>(PanelForBodies->layout())->addRow(Label, E);
  Edits.push_back(E);
  return E;
}

// A press on a point marker is consumed here. A key press in the grid is only reported to the
// common grid handling and then goes on to the base class, so normal navigation still works.
bool TSuspGeomForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress && Watched->property("Tag").isValid() &&
      Watched->parent() == Image1) {
    ShapeMouseDown(Watched);
    return true;
  }
  if (Watched == sgSGeometry && Event->type() == QEvent::KeyPress)
    ConstStringGridKeyDown(sgSGeometry, static_cast<QKeyEvent*>(Event)->key());
  return TDataForm::eventFilter(Watched, Event);
}

TDblWBGeometryForm::TDblWBGeometryForm(QWidget* Owner) : TSuspGeomForm(Owner) {
  // Arms from the chassis to the knuckle, the spring and the damper.
  const struct {
    const char* Name;
    int X, Y;
  } Points[] = {{"sU1", 40, 50},  {"sU2", 40, 80},   {"sU3", 220, 68}, {"sD1", 40, 160},
                {"sD2", 40, 195}, {"sD3", 230, 178}, {"sA", 150, 172}, {"sB", 110, 30},
                {"sC", 128, 168}, {"sD", 80, 34}};
  // The index becomes the tag, and SelectGeometryRow uses the tag as a grid row, so the table must
  // follow the point order of the suspension's geometry. Reordering it would make a click select
  // another point's row and would also change the lines below, which name the shapes by index.
  for (int32_t i = 0; i < 10; ++i) AddShape(Points[i].Name, i, Points[i].X, Points[i].Y);
  auto* P = PictureOf(Image1);
  P->Links = {{Shape(0), Shape(2)}, {Shape(1), Shape(2)}, {Shape(3), Shape(5)},
              {Shape(4), Shape(5)}, {Shape(2), Shape(5)}, {Shape(6), Shape(7)},
              {Shape(8), Shape(9)}};
  P->Boxes = {QRect(245, 40, 40, 170)};  // the wheel
  const struct {
    const char* Name;
    const char* Label;
  } Ends[] = {{"ceBoneUPLH", "Верхний рычаг, начало"},
              {"ceBoneUPRH", "Верхний рычаг, конец"},
              {"ceBoneDNLH", "Нижний рычаг, начало"},
              {"ceBoneDNRH", "Нижний рычаг, конец"},
              {"ceSpringUPLH", "Пружина, верх, начало"},
              {"ceSpringUPRH", "Пружина, верх, конец"},
              {"ceSpringDNLH", "Пружина, низ, начало"},
              {"ceSpringDNRH", "Пружина, низ, конец"},
              {"ceAbsorberUPLH", "Амортизатор, верх, начало"},
              {"ceAbsorberUPRH", "Амортизатор, верх, конец"},
              {"ceAbsorberDNLH", "Амортизатор, низ, начало"},
              {"ceAbsorberDNRH", "Амортизатор, низ, конец"}};
  // Connections count from 1 and the table from 0, hence c - 1. The number passed to
  // GetAttachedBody and SetAttachedBody follows from the position in the table, so the order of
  // the rows matters.
  for (int32_t c = 1; c <= 12; ++c) AddEdit(Ends[c - 1].Name, c, U(Ends[c - 1].Label));
}

TAxle4LinkGeometryForm::TAxle4LinkGeometryForm(QWidget* Owner) : TSuspGeomForm(Owner) {
  // Four links from the chassis to the axle, the spring and the damper.
  const struct {
    const char* Name;
    int X, Y;
  } Points[] = {{"sU1", 40, 55},  {"sU2", 40, 90}, {"sD1", 40, 160},     {"sD2", 40, 195},
                {"sA", 220, 128}, {"sB", 150, 34}, {"Shape1", 220, 148}, {"sD", 175, 40}};
  // The tags 0 to 7 are the rows of the coordinate grid, as in the other design.
  for (int32_t i = 0; i < 8; ++i) AddShape(Points[i].Name, i, Points[i].X, Points[i].Y);
  auto* P = PictureOf(Image1);
  // The four links have a point of their own only at the chassis end. Their other end is a fixed
  // pixel at x = 215, inside the axle box that spans 210 to 229.
  P->Anchored = {{Shape(0), QPoint(215, 70)},
                 {Shape(1), QPoint(215, 95)},
                 {Shape(2), QPoint(215, 165)},
                 {Shape(3), QPoint(215, 190)}};
  P->Links = {{Shape(4), Shape(5)}, {Shape(6), Shape(7)}};
  P->Boxes = {QRect(210, 40, 20, 170), QRect(245, 40, 40, 170)};  // the axle and a wheel
  const struct {
    const char* Name;
    const char* Label;
  } Ends[] = {{"ceSpringUPLH", "Верхняя тяга, начало"},  {"ceSpringUPRH", "Верхняя тяга, конец"},
              {"ComboEdit3", "Нижняя тяга, начало"},     {"ComboEdit4", "Нижняя тяга, конец"},
              {"ComboEdit1", "Пружина, начало"},         {"ComboEdit2", "Пружина, конец"},
              {"ceAbsorberUPLH", "Амортизатор, начало"}, {"ceAbsorberUPRH", "Амортизатор, конец"}};
  // The position decides the connection, not the object name: "ComboEdit3" is third and gets
  // connection 3, while "ComboEdit1" is fifth and gets connection 5.
  for (int32_t c = 1; c <= 8; ++c) AddEdit(Ends[c - 1].Name, c, U(Ends[c - 1].Label));
}

// ---------------------------------------------------------------------------
// TSubsCustomForm, TSuspensionCustomForm

TSubsCustomForm::TSubsCustomForm(QWidget* Owner) : TSingleSSForm(Owner) {
  tsGeometry = new QWidget;
  tsGeometry->setObjectName("tsGeometry");
  // The page needs a layout from the start, because CreateGeometryForm adds the panel of the
  // current design to it.
  new QVBoxLayout(tsGeometry);
  tsGeometry->layout()->setContentsMargins(0, 0, 0, 0);
  PageControl1->addTab(tsGeometry, U("Геометрия"));
}

TSuspensionCustomForm::TSuspensionCustomForm(QWidget* Owner) : TSubsCustomForm(Owner) {
  // General data: the type and the tire values.
  auto* L1 = static_cast<QVBoxLayout*>(TabSheet1->layout());
  auto* Type = new QFormLayout;
  cbSuspensionType = new QComboBox(TabSheet1);
  cbSuspensionType->setObjectName("cbSuspensionType");
  // The item index is used directly as the suspension type, both when the type is shown and when
  // one is picked, so the items must stay in the order of the type values.
  cbSuspensionType->addItem(Q(LoadString(60011)));
  cbSuspensionType->addItem(Q(LoadString(60012)));
  Type->addRow(U("Тип"), cbSuspensionType);
  L1->insertLayout(1, Type);
  sgGeometry = new QTableWidget(5, 2, TabSheet1);
  sgGeometry->setObjectName("sgGeometry");
  sgGeometry->horizontalHeader()->hide();
  sgGeometry->verticalHeader()->hide();
  sgGeometry->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < 5; ++r) {
    auto* Label = new QTableWidgetItem(Q(LoadString(60015 + r)));
    Label->setFlags(Label->flags() & ~Qt::ItemIsEditable);
    sgGeometry->setItem(r, 0, Label);
    // SetCurrentData writes to these items without a null test, so each row needs its value item
    // here. The row number is also the index given to TireParam and SetTireParam.
    sgGeometry->setItem(r, 1, new QTableWidgetItem);
  }
  sgGeometry->setColumnWidth(0, 200);
  sgGeometry->installEventFilter(this);
  // Enter in the cell's editor ends the edit before the grid sees the key:
  // the value the edit leaves in the cell is taken as Enter takes it.
  connect(sgGeometry, &QTableWidget::cellChanged, this, [this](int Row, int Col) {
    // Applying is set while a rejected value is being replaced by the stored one; without the test
    // that rewrite would enter ApplyTireCell again.
    if (Col == 1 && !Applying) ApplyTireCell(Row);
  });
  L1->insertWidget(2, sgGeometry);
  tsBodies = new QWidget;
  tsBodies->setObjectName("tsBodies");
  new QVBoxLayout(tsBodies);
  PageControl1->addTab(tsBodies, U("Крепления"));
  // Placement of a suspension by the sub-model form; no second shift.
  connect(cbSuspensionType, &QComboBox::activated, this, [this] { cbSuspensionTypeClick(); });
}

// The geometry form is deleted while the tab pages and the members its callbacks use still exist;
// its destructor takes its panels off the pages.
TSuspensionCustomForm::~TSuspensionCustomForm() {
  // The picker shows the candidate list: it goes first.
  delete Picker;
  delete GeometryForm;
  FreeElemList(CandidateBodies);
}

TVehicleSuspension* TSuspensionCustomForm::Suspension() const {
  return dynamic_cast<TVehicleSuspension*>(CurrentData);
}

// Lists the bodies of the window's model, or of Model when there is no window. The first entry is
// a text without a body; each other entry shows the name with "#" added, so a body named "Arm"
// appears as "Arm#", and carries the body as its object.
void TSuspensionCustomForm::BuildCandidateBodies() {
  FreeElemList(CandidateBodies);
  CandidateBodies = new TStringList;
  CandidateBodies->Add(LoadString(701));
  TVXSimpleObject* M = ModelWindow != nullptr ? ModelWindow->Model : Model;
  if (M == nullptr) return;
  for (int32_t i = 0; i < M->Bodies.Count(); ++i)
    if (auto* B = dynamic_cast<TBody*>(M->Bodies.Element(i)))
      CandidateBodies->Add(B->GetName() + "#", static_cast<TObject*>(B));
}

void TSuspensionCustomForm::SetCurrentData(TBasicElement* Element) {
  TSubsCustomForm::SetCurrentData(Element);
  TVehicleSuspension* S = Suspension();
  if (S == nullptr) return;
  // The list is built once and kept; cbSuspensionTypeClick rebuilds it when a new design is
  // loaded.
  if (CandidateBodies == nullptr) BuildCandidateBodies();
  // The previous state is restored at the end instead of false, so a call made while an outer load
  // is running does not end that load early.
  const bool Was = Loading;
  Loading = true;
  // A type above the last known one selects no item, which lets the placeholder text show, and
  // gets no geometry form.
  const bool Known = S->SuspType <= SuspensionType::LiveAxle4Link;
  cbSuspensionType->setCurrentIndex(Known ? S->SuspType : -1);
  cbSuspensionType->setPlaceholderText(Q(LoadString(110)));
  for (int r = 0; r < 5; ++r)
    sgGeometry->item(r, 1)->setText(Q(FormatGeneral(S->TireParam(r), 12)));
  cbSuspensionType->setToolTip(
      Q(LoadString(60013) + " \"" +
        (Known ? cbSuspensionType->itemText(S->SuspType).toStdString() : LoadString(110)) + "\""));
  // Must come before the grid is filled and the bodies are shown, since both go into controls that
  // this call creates anew.
  CreateGeometryForm();
  S->ApplyTireParams();
  if (S->Geometry && GeometryForm != nullptr) {
    QTableWidget* G = GeometryForm->sgSGeometry;
    const bool GWas = GeometryForm->Loading;
    // The geometry form has a Loading flag of its own, and its cellChanged handler tests that one;
    // the flag of this form would not stop it.
    GeometryForm->Loading = true;
    G->setRowCount(S->Geometry->PointCount());
    for (int32_t p = 0; p < S->Geometry->PointCount(); ++p) {
      auto* Name = new QTableWidgetItem(Q(S->Geometry->PointNames[size_t(p)]));
      Name->setFlags(Name->flags() & ~Qt::ItemIsEditable);
      G->setItem(p, 0, Name);
      for (int32_t c = 1; c <= 3; ++c)
        G->setItem(p, c, new QTableWidgetItem(Q(S->Geometry->GetCoordinate(p, c))));
    }
    GeometryForm->Loading = GWas;
  }
  ShowAttachedBodies();
  Loading = Was;
}

void TSuspensionCustomForm::CreateGeometryForm() {
  // The old form goes first, and the pointer is cleared at once, because a type without a design
  // form returns below and the other methods test for null.
  delete GeometryForm;
  GeometryForm = nullptr;
  TVehicleSuspension* S = Suspension();
  if (S == nullptr) return;
  if (S->SuspType == SuspensionType::DoubleWishbone)
    GeometryForm = new TDblWBGeometryForm(this);
  else if (S->SuspType == SuspensionType::LiveAxle4Link)
    GeometryForm = new TAxle4LinkGeometryForm(this);
  if (GeometryForm == nullptr) return;
  GeometryForm->ParentForm = this;
  GeometryForm->OnPointClicked = [this](QObject* Shape) { SelectGeometryRow(Shape); };
  GeometryForm->OnApply = [this] { ApplyGeometry(); };
  tsGeometry->layout()->addWidget(GeometryForm->PanelData);
  GeometryForm->LoadQuietly(S);
  tsBodies->layout()->addWidget(GeometryForm->PanelForBodies);
  GeometryForm->SetBodyButtonHandler([this](TComboEdit* E) { ceBodyButtonClick(E); });
}

void TSuspensionCustomForm::SelectGeometryRow(QObject* Shape) {
  if (GeometryForm == nullptr || Shape == nullptr) return;
  // The page is brought to the front first so that the grid is visible when it takes the focus.
  // The cell chosen is the X coordinate of the clicked point.
  PageControl1->setCurrentWidget(tsGeometry);
  GeometryForm->sgSGeometry->setFocus();
  GeometryForm->sgSGeometry->setCurrentCell(Shape->property("Tag").toInt(), 1);
}

// Walks through the whole grid instead of one cell and writes the coordinates that differ. Case
// and outer spaces do not count as a difference, and only a coordinate that SetCoordinate accepts
// marks the model as modified. Column 1 is X, 2 is Y and 3 is Z, matching the coordinate numbers
// of the geometry.
void TSuspensionCustomForm::ApplyGeometry() {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || !S->Geometry || GeometryForm == nullptr) return;
  QTableWidget* G = GeometryForm->sgSGeometry;
  bool Changed = false;
  for (int32_t p = 0; p < S->Geometry->PointCount() && p < G->rowCount(); ++p)
    for (int32_t c = 1; c <= 3; ++c) {
      QTableWidgetItem* I = G->item(p, c);
      const std::string T = I != nullptr ? I->text().toStdString() : std::string();
      if (LowerSuspFrm(T) == LowerSuspFrm(S->Geometry->GetCoordinate(p, c))) continue;
      if (S->Geometry->SetCoordinate(p, c, TrimText(T))) Changed = true;
    }
  if (!Changed) return;
  S->ApplyTireParams();
  SetModified(true);
}

void TSuspensionCustomForm::sgGeometryKeyDown(int Key) {
  if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || sgGeometry->currentColumn() != 1) return;
  ApplyTireCell(sgGeometry->currentRow());
}

// Reached both from cellChanged and from Enter in the grid. Text that is not a number is reported
// and replaced by the stored value; a number equal to the stored one returns without marking the
// model as modified.
void TSuspensionCustomForm::ApplyTireCell(int Row) {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || Loading || Row < 0 || Row >= sgGeometry->rowCount() ||
      sgGeometry->item(Row, 1) == nullptr)
    return;
  const std::string T = sgGeometry->item(Row, 1)->text().toStdString();
  int32_t Err = 0;
  const double V = ReadFloat(TrimText(T), Err);
  if (Err != 0) {
    // The value stays; the cell shows it again.
    ShowMessageBox(FormatText(LoadString(286), {T}), mtError, TMsgDlgButtons{mbOK});
    Applying = true;
    sgGeometry->item(Row, 1)->setText(Q(FormatGeneral(S->TireParam(Row), 12)));
    Applying = false;
    return;
  }
  if (V == S->TireParam(Row)) return;
  S->SetTireParam(Row, V);
  SetModified(true);
}

// Connected to activated, which Qt emits only for a choice by the user, so the index set in
// SetCurrentData does not load a design. Picking the current type again also emits it; the
// comparison with SuspType keeps that from replacing the user's data with the standard model.
void TSuspensionCustomForm::cbSuspensionTypeClick() {
  TVehicleSuspension* S = Suspension();
  const int32_t Type = cbSuspensionType->currentIndex();
  if (S == nullptr || Loading || Type < 0 || Type == S->SuspType) return;
  LoadSuspensionDesign(S, uint8_t(Type));
  SetCurrentData(S);
  SetModified(true);
  BuildCandidateBodies();
}

void TSuspensionCustomForm::ceBodyButtonClick(TComboEdit* Edit) {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || Edit == nullptr) return;
  if (CandidateBodies == nullptr) BuildCandidateBodies();
  // The picker is shown without waiting for an answer, so the connection is remembered here for
  // BodyChosen, which runs later.
  ChosenConnection = Edit->Connection();
  delete Picker;
  Picker = new TElemListFrm(this);
  // This form keeps the pointer and deletes the picker itself, on the next click or in the
  // destructor; a picker that freed itself on closing would leave Picker dangling.
  Picker->FreeOnClose = false;
  Picker->SetList(CandidateBodies);
  if (TBody* B = S->GetAttachedBody(ChosenConnection)) Picker->SelectData(static_cast<TObject*>(B));
  Picker->DropDownUnder(Edit);
  Picker->OnPick = [this](QTreeWidget* Tree, bool& Close) {
    BodyChosen(static_cast<TObject*>(TElemListFrm::NodeData(Tree->currentItem())));
    Close = true;
  };
  Picker->show();
}

// A choice that carries no body, such as the first entry of the list, leaves the attachment as it
// was. Choosing the body already attached only hides the picker and does not mark the model as
// modified.
void TSuspensionCustomForm::BodyChosen(TObject* Chosen) {
  TVehicleSuspension* S = Suspension();
  auto* B = dynamic_cast<TBody*>(Chosen);
  if (S == nullptr || B == nullptr) return;
  if (B != S->GetAttachedBody(ChosenConnection)) {
    S->SetAttachedBody(ChosenConnection, B);
    ShowAttachedBodies();
    SetModified(true);
  }
  if (Picker != nullptr) Picker->hide();
}

// Matches edits to attachments by connection number; a connection without a body shows an empty
// text.
void TSuspensionCustomForm::ShowAttachedBodies() {
  TVehicleSuspension* S = Suspension();
  if (S == nullptr || GeometryForm == nullptr) return;
  for (TComboEdit* E : GeometryForm->Edits) {
    TBody* B = S->GetAttachedBody(E->Connection());
    E->SetText(B != nullptr ? B->GetName() : std::string());
  }
}

// The key is passed on to the base class after the tire cell was handled, so the grid still
// receives it.
bool TSuspensionCustomForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgGeometry && Event->type() == QEvent::KeyPress)
    sgGeometryKeyDown(static_cast<QKeyEvent*>(Event)->key());
  return TSubsCustomForm::eventFilter(Watched, Event);
}
