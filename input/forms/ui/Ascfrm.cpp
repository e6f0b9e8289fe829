/*
 * Shows a triangle mesh in two tables and lets the user change its smoothing angle. SetCurrentData
 * copies the element's parameters into the widgets and registers a handler for picks in the model
 * view, which leads to SelectPickedVertex. SpinEditChanged carries the angle back to the element.
 * Both directions reach the data through Params, and the Loading flag keeps a refill from being
 * taken for an edit.
 */
#include "input/forms/ui/Ascfrm.h"
#include "platform/QtText.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "graphics3d/elements/ElementFormat.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AnimationWindow.h"
#include "input/forms/ui/ViewPick.h"

namespace {

QTableWidgetItem* Cell(const std::string& Text) {
  return new QTableWidgetItem(QString::fromStdString(Text));
}

}  // namespace

TASCForm::TASCForm(TGrEForm* Editor) : TGEDetailForm(Editor) {
  // L is used unchecked below, so the panel must already have a QVBoxLayout.
  auto* L = qobject_cast<QVBoxLayout*>(PanelData->layout());
  auto* Top = new QHBoxLayout;
  Top->addWidget(new QLabel(U("Вершины"), PanelData));
  btnAdd = new QToolButton(PanelData);
  btnAdd->setText("+");
  btnDelete = new QToolButton(PanelData);
  btnDelete->setText("-");
  Top->addWidget(btnAdd);
  Top->addWidget(btnDelete);
  Top->addStretch(1);
  Top->addWidget(new QLabel(U("Угол сглаживания"), PanelData));
  seSmoothAngle = new QDoubleSpinBox(PanelData);
  seSmoothAngle->setRange(0, 180);
  seSmoothAngle->setSingleStep(10);
  BindSpinEdit(seSmoothAngle);
  Top->addWidget(seSmoothAngle);
  L->addLayout(Top);
  // Four columns hold a row number and three values. The built-in headers are hidden because
  // column 0 numbers the rows.
  PointGrid = new QTableWidget(0, 4, PanelData);
  PointGrid->setObjectName("PointGrid");
  PointGrid->horizontalHeader()->hide();
  PointGrid->verticalHeader()->hide();
  L->addWidget(PointGrid, 1);
  auto* Mid = new QHBoxLayout;
  Mid->addWidget(new QLabel(U("Треугольники"), PanelData));
  btnPolyAdd = new QToolButton(PanelData);
  btnPolyAdd->setText("+");
  btnPolyDelete = new QToolButton(PanelData);
  btnPolyDelete->setText("-");
  Mid->addWidget(btnPolyAdd);
  Mid->addWidget(btnPolyDelete);
  Mid->addStretch(1);
  L->addLayout(Mid);
  FaceGrid = new QTableWidget(0, 4, PanelData);
  FaceGrid->setObjectName("FaceGrid");
  FaceGrid->horizontalHeader()->hide();
  FaceGrid->verticalHeader()->hide();
  L->addWidget(FaceGrid, 1);
}

// The pick handler captures this form, so it must not outlive it.
TASCForm::~TASCForm() { ClearViewHandlers(this); }

// Gives null when no element is loaded, so callers test the result before use.
IAscRec* TASCForm::Params() const {
  return Element() != nullptr ? Element()->ParamsAs<IAscRec>() : nullptr;
}

void TASCForm::SetCurrentData(TBasicElement* Data) {
  TGEDetailForm::SetCurrentData(Data);
  IAscRec* P = Params();
  if (P == nullptr) return;
  // The old flag is restored rather than cleared, so a fill nested in another load leaves Loading
  // set. Without the flag, setValue would come back through SpinEditChanged as a user edit.
  const bool Was = Loading;
  Loading = true;
  seSmoothAngle->setValue(P->smoothing);
  FaceGrid->setRowCount(int(P->Triangles.size()));
  for (int r = 0; r < int(P->Triangles.size()); ++r) {
    // Row numbers start at 1, while the vertex indices beside them are printed as stored, with no
    // offset.
    FaceGrid->setItem(r, 0, Cell(std::to_string(r + 1)));
    for (int c = 0; c < 3; ++c)
      FaceGrid->setItem(r, c + 1, Cell(std::to_string(P->Triangles[size_t(r)][size_t(c)])));
  }
  FaceGrid->setVisible(!P->Triangles.empty());
  // A heading row, then one row per vertex.
  PointGrid->setRowCount(int(P->Vertices.size()) + 1);
  PointGrid->setItem(0, 0, Cell(""));
  // Columns 1 to 3 get X, Y and Z: for c = 2, 'X' + 1 is 'Y'.
  for (int c = 1; c <= 3; ++c) PointGrid->setItem(0, c, Cell(std::string(1, char('X' + c - 1))));
  for (int r = 0; r < int(P->Vertices.size()); ++r) {
    PointGrid->setItem(r + 1, 0, Cell(std::to_string(r + 1)));
    for (int c = 0; c < 3; ++c)
      PointGrid->setItem(r + 1, c + 1, Cell(GeneralText(P->Vertices[size_t(r)][c], 6)));
  }
  PointGrid->setVisible(!P->Vertices.empty());
  Loading = Was;
  // A vertex picked in the model window's view (the view's numbered single
  // point) selects its row.
  SetViewPickHandler(
      [this](TBasicElement* Point) {
        if (const auto* V = dynamic_cast<TSinglePoint*>(Point)) SelectPickedVertex(V->Index);
      },
      this);
}

void TASCForm::SpinEditChanged(QObject* Sender) {
  IAscRec* P = Params();
  // SpinCommit comes last, so it runs only for the angle box and outside loading.
  if (P == nullptr || Loading || Sender != seSmoothAngle || !SpinCommit(seSmoothAngle)) return;
  // An unchanged angle must not mark the data as modified.
  if (P->smoothing == seSmoothAngle->value()) return;
  P->smoothing = seSmoothAngle->value();
  SetModified(true);
}

void TASCForm::SelectPickedVertex(int32_t Number) {
  IAscRec* P = Params();
  if (P == nullptr || Number < 0 || Number >= int32_t(P->Vertices.size())) return;
  // The page is brought forward first, since isVisible below is false while the table sits on a
  // hidden tab.
  Editor()->pcGE->setCurrentWidget(Editor()->tsParameters);
  // Row 0 is the heading, so vertex 0 is on row 1 and vertex 7 on row 8.
  PointGrid->setCurrentCell(Number + 1, 1);
  if (PointGrid->isVisible() && PointGrid->isEnabled()) PointGrid->setFocus();
}
