/*
 * Draws the contact patches of a railway vehicle into off-screen images and shows them in rows,
 * one row per checked wheel with a box for each side. FormCreate builds the rows and registers a
 * run observer, so output steps of a run lead to RedrawPatches, which redraws the boxes through
 * DrawPatchBox and DrawContactPatch. MainPanelResize must have sized the images and set HalfWidth
 * before anything can appear, since both drawing scales derive from HalfWidth. ContactAreaWindow
 * and ContactPatchDetails are set when the form is built and cleared when it closes or is
 * destroyed.
 */
#include "railway/ui/ContactAreaForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/LangTable.h"
#include "model/PathCoordinate.h"
#include "railway/ContactPatch.h"
#include "railway/CreepForces.h"
#include "railway/RailVehicle.h"
#include "sim/binding/RunObservers.h"
#include "sim/solvers/RunState.h"

TContactAreaForm* ContactAreaWindow = nullptr;

namespace {

constexpr int32_t TextWheelset = 846;

// Two strokes from the tip back along the line, Length long, spread by
// Half on either side.
void ArrowHead(QPainter& P, QPointF From, QPointF Tip, double Length, double Half) {
  // From (0,0) to (10,0) with Length 5 and Half 2.5, Back is (5,0) and the strokes end at (5,-2.5)
  // and (5,2.5). A line of no length has no direction, so it gets no head.
  const double L = std::hypot(Tip.x() - From.x(), Tip.y() - From.y());
  if (L <= 0) return;
  const double Dx = (Tip.x() - From.x()) / L, Dy = (Tip.y() - From.y()) / L;
  const QPointF Back(Tip.x() - Length * Dx, Tip.y() - Length * Dy);
  P.drawLine(Tip, Back + QPointF(Half * Dy, -Half * Dx));
  P.drawLine(Tip, Back - QPointF(Half * Dy, -Half * Dx));
}

}  // namespace

void DrawContactPatch(QImage& Bitmap, const TContactPatch& Patch, int32_t Wheel, uint8_t ShowFlags,
                      double ForceScale, double GeoScale) {
  Bitmap.fill(Qt::white);
  // Filling comes before this test so that a picture outside a run turns blank instead of keeping
  // its last state. The image of a box is null until MainPanelResize has sized it.
  if (!RunState.Running || Bitmap.isNull()) return;
  const double G = GeoScale, F = ForceScale;
  const QPointF C(Bitmap.width() / 2, Bitmap.height() / 2);
  // A point (lateral, longitudinal) in metres: lateral to the right,
  // longitudinal downwards.
  auto At = [&](double U, double V) { return QPointF(C.x() + G * U, C.y() + G * V); };
  QPainter P(&Bitmap);
  P.setPen(Qt::black);
  // The caption as wide as the picture: the whole name shows.
  P.drawText(QRect(2, 0, Bitmap.width() - 2, P.fontMetrics().height() + 2),
             Qt::AlignLeft | Qt::AlignTop,
             QString::fromStdString(LoadString(TextWheelset) + " " + std::to_string(Wheel + 1)));
  if ((ShowFlags & PatchShow::Breakdown) && !Patch.ElementPositions.empty()) {
    P.setPen(Qt::NoPen);
    // All rectangles are painted before the first stress line, because a line can reach over
    // neighbouring elements and would be covered by theirs.
    for (size_t I = 0; I < Patch.ElementPositions.size(); ++I) {
      // The lengths and slip flags may be shorter than the positions: a missing length gives
      // height 0, a missing flag counts as adhesion.
      const double H = I < Patch.ElementLengths.size() ? Patch.ElementLengths[I] * G : 0;
      const double W = Patch.StripWidth * G;
      for (size_t K = 0; K < Patch.ElementPositions[I].size(); ++K) {
        const auto& E = Patch.ElementPositions[I][K];
        const bool Slip =
            I < Patch.SlipFlags.size() && K < Patch.SlipFlags[I].size() && Patch.SlipFlags[I][K];
        P.setBrush(Slip ? QColor(Qt::white) : QColor(192, 192, 192));
        const QPointF M = At(E[1], E[0]);
        P.drawRect(QRectF(M.x() - W / 2, M.y() - H / 2, W, H));
      }
    }
    P.setBrush(Qt::NoBrush);
    P.setPen(Qt::blue);
    for (size_t I = 0; I < Patch.ElementPositions.size(); ++I)
      for (size_t K = 0; K < Patch.ElementPositions[I].size(); ++K) {
        const auto& E = Patch.ElementPositions[I][K];
        const QPointF M = At(E[1], E[0]);
        P.drawEllipse(M, 1, 1);
        // An element without a stress keeps just its centre dot.
        if (I >= Patch.ElementStresses.size() || K >= Patch.ElementStresses[I].size()) continue;
        const auto& S = Patch.ElementStresses[I][K];
        // Component 1 goes to the right and component 0 downwards, the same swap as for the
        // element positions.
        const QPointF Tip(M.x() + F * S[1], M.y() + F * S[0]);
        P.drawLine(M, Tip);
        // The head is 5 pixels long, so a shorter line goes without one; its strokes would reach
        // back past the start.
        if (std::hypot(Tip.x() - M.x(), Tip.y() - M.y()) > 5) ArrowHead(P, M, Tip, 5, 2.5);
      }
  }
  if (ShowFlags & PatchShow::Patches) {
    P.setPen(Qt::black);
    P.setBrush(Qt::NoBrush);
    // The horizontal radius comes first, hence B, the lateral half axis, before A.
    P.drawEllipse(C, Patch.SemiAxisB * G, Patch.SemiAxisA * G);
  }
  QPen Red(Qt::red);
  Red.setWidth(3);
  P.setPen(Red);
  // The total force is drawn last and whatever the flags say, so it lies on top of the elements
  // and the ellipse.
  const QPointF Tip(C.x() + F * Patch.Fy, C.y() + F * Patch.Fx);
  P.drawLine(C, Tip);
  if (std::hypot(Tip.x() - C.x(), Tip.y() - C.y()) > 10) ArrowHead(P, C, Tip, 10, 5);
}

TPatchBox::TPatchBox(TContactAreaForm* Form, int32_t ATag, QWidget* Parent)
    : QWidget(Parent), Tag(ATag), FForm(Form) {}

// Draws the picture afresh before copying it to the screen, so an image just replaced by
// MainPanelResize is filled without a separate redraw. If the vehicle is gone, DrawPatchBox leaves
// the image alone and the last picture is shown.
void TPatchBox::paintEvent(QPaintEvent*) {
  FForm->DrawPatchBox(this);
  QPainter P(this);
  P.drawImage(0, 0, Bitmap);
}

TContactAreaForm::TContactAreaForm(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle("Пятна контакта");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* Main = new QHBoxLayout(this);
  MainPanel = new QWidget(this);
  MainPanel->setObjectName("MainPanel");
  MainPanel->setMinimumSize(200, 100);
  MainPanel->installEventFilter(this);
  Main->addWidget(MainPanel, 1);
  auto* Side = new QVBoxLayout();
  clbRWheels = new QListWidget(this);
  clbRWheels->setObjectName("clbRWheels");
  clbRWheels->setMaximumWidth(140);
  Side->addWidget(clbRWheels, 1);
  auto* Scales = new QGridLayout();
  seGeoScale = new QDoubleSpinBox(this);
  seGeoScale->setObjectName("seGeoScale");
  seGeoScale->setRange(0.1, 100);
  seGeoScale->setSingleStep(0.1);
  seGeoScale->setDecimals(1);
  seGeoScale->setValue(4);
  seFrcScale = new QSpinBox(this);
  seFrcScale->setObjectName("seFrcScale");
  seFrcScale->setRange(1, 100);
  seFrcScale->setSingleStep(5);
  seFrcScale->setValue(10);
  Scales->addWidget(new QLabel("см", this), 0, 0);
  Scales->addWidget(seGeoScale, 0, 1);
  Scales->addWidget(new QLabel("кН", this), 1, 0);
  Scales->addWidget(seFrcScale, 1, 1);
  Side->addLayout(Scales);
  cbContArea = new QCheckBox("пятна", this);
  cbContArea->setObjectName("cbContArea");
  cbCreepForce = new QCheckBox("разбивку", this);
  cbCreepForce->setObjectName("cbCreepForce");
  cbMueller = new QCheckBox("по Мюллеру", this);
  cbMueller->setObjectName("cbMueller");
  // The clicked signal comes from the user's clicks and not from setChecked, so code that sets a
  // box must call cbContAreaClick itself.
  for (QCheckBox* B : {cbContArea, cbCreepForce, cbMueller}) {
    B->setChecked(true);
    Side->addWidget(B);
    connect(B, &QCheckBox::clicked, this, [this] { cbContAreaClick(); });
  }
  cbMueller->hide();
  ExitButton = new QPushButton("Закрыть", this);
  ExitButton->setObjectName("ExitButton");
  Side->addWidget(ExitButton);
  Main->addLayout(Side);
  connect(ExitButton, &QPushButton::clicked, this, [this] { ExitButtonClick(); });
  connect(clbRWheels, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* It) { clbRWheelsClick(clbRWheels->row(It)); });
  connect(seGeoScale, &QDoubleSpinBox::valueChanged, this, [this] { RedrawPatches(); });
  connect(seFrcScale, &QSpinBox::valueChanged, this, [this] { RedrawPatches(); });
  // Comes last because it fills the list and hangs the rows on MainPanel, which must exist by
  // then.
  FormCreate();
}

TContactAreaForm::~TContactAreaForm() {
  // The observer's callbacks hold this form's address, so they must go before the form does.
  if (FObserver >= 0) RemoveRunObserver(FObserver);
  // Deletion follows some time after closing, and a new window may have registered itself
  // meanwhile; the comparison keeps the old one from clearing its pointer.
  if (ContactAreaWindow == this) {
    ContactAreaWindow = nullptr;
    ContactPatchDetails = false;
  }
}

void TContactAreaForm::FormCreate() {
  ShowFlags = PatchShow::Patches | PatchShow::Breakdown;
  GeoScale = ForceScale = 0;
  clbRWheels->clear();
  ContactAreaWindow = this;
  ContactPatchDetails = true;
  if (IsRailwayModel && RailVehicle) {
    WheelCount = RailVehicle->WheelCount();
    // Keeps itemChanged from reaching clbRWheelsClick while Rows is still being filled.
    QSignalBlocker B(clbRWheels);
    for (int32_t I = 0; I < WheelCount; ++I) {
      auto* It = new QListWidgetItem(
          QString::fromStdString(LoadString(TextWheelset) + " " + std::to_string(I + 1)));
      It->setFlags(It->flags() | Qt::ItemIsUserCheckable);
      It->setCheckState(Qt::Checked);
      // Inserting at the top reverses the order: of four wheels, item 0 shows wheel 4 and item 3
      // wheel 1, while Rows stays in wheel order.
      clbRWheels->insertItem(0, It);
      TRow R;
      R.Panel = new QWidget(MainPanel);
      R.RightPanel = new QWidget(R.Panel);
      R.LeftPanel = new QWidget(R.Panel);
      R.Side1 = new TPatchBox(this, I * 256 + 1, R.RightPanel);
      R.Side2 = new TPatchBox(this, I * 256 + 2, R.LeftPanel);
      Rows.push_back(R);
    }
  }
  // Rows of about square patch boxes (half the width each), at most 600 high.
  resize(std::max(width(), 500), std::clamp(250 * WheelCount, 250, 600));
  TRunObserver O;
  O.Output = [this](double) { RedrawPatches(); };
  // Whether this last redraw shows the patches or blanks them depends on RunState.Running at that
  // moment, which DrawContactPatch tests.
  O.End = [this](int32_t) {
    RedrawPatches();
    return 0;
  };
  FObserver = AddRunObserver(O);
}

void TContactAreaForm::MainPanelResize() {
  int32_t Checked = 0;
  for (int32_t I = 0; I < clbRWheels->count(); ++I)
    Checked += clbRWheels->item(I)->checkState() == Qt::Checked;
  // Prevents a division by zero below. Panels keep their visibility on this path, so
  // clbRWheelsClick has to hide the last one itself.
  if (Checked == 0) return;
  // With a height of 600 and three wheels checked, rows are 200 high and start at 400, 200 and 0.
  // J counts checked wheels alone, so unchecked ones leave no gap and the lowest wheel sits at the
  // bottom, as in the list.
  RowHeight = MainPanel->height() / Checked;
  HalfWidth = MainPanel->width() / 2;
  int32_t J = 0;
  for (int32_t W = 0; W < int32_t(Rows.size()); ++W) {
    TRow& R = Rows[size_t(W)];
    // Item k shows wheel count - k.
    const QListWidgetItem* It = clbRWheels->item(WheelCount - 1 - W);
    const bool On = It != nullptr && It->checkState() == Qt::Checked;
    R.Panel->setVisible(On);
    if (!On) continue;
    R.Panel->setGeometry(0, MainPanel->height() - (J + 1) * RowHeight, MainPanel->width(),
                         RowHeight);
    // With an odd width the left panel takes the extra pixel: 401 gives 201 on the left and 200 on
    // the right.
    R.RightPanel->setGeometry(MainPanel->width() - HalfWidth, 0, HalfWidth, RowHeight);
    R.LeftPanel->setGeometry(0, 0, MainPanel->width() - HalfWidth, RowHeight);
    for (TPatchBox* B : {R.Side1, R.Side2}) {
      B->setGeometry(0, 0, B->parentWidget()->width(), RowHeight);
      B->Bitmap = QImage(HalfWidth, RowHeight, QImage::Format_RGB32);
      B->Bitmap.fill(Qt::white);
    }
    ++J;
  }
}

void TContactAreaForm::clbRWheelsClick(int32_t Item) {
  const int32_t W = WheelCount - 1 - Item;
  // Set here and not left to MainPanelResize, which returns early once no wheel is checked.
  if (W >= 0 && W < int32_t(Rows.size()))
    Rows[size_t(W)].Panel->setVisible(clbRWheels->item(Item)->checkState() == Qt::Checked);
  MainPanelResize();
}

void TContactAreaForm::cbContAreaClick() {
  ShowFlags = (cbContArea->isChecked() ? PatchShow::Patches : 0) |
              (cbCreepForce->isChecked() ? PatchShow::Breakdown : 0);
  RedrawPatches();
}

void TContactAreaForm::RedrawPatches() {
  if (!IsRailwayModel || !RailVehicle) return;
  for (int32_t W = 0; W < int32_t(Rows.size()); ++W) {
    const QListWidgetItem* It = clbRWheels->item(WheelCount - 1 - W);
    if (It == nullptr || It->checkState() != Qt::Checked) continue;
    for (TPatchBox* B : {Rows[size_t(W)].Side1, Rows[size_t(W)].Side2}) {
      DrawPatchBox(B);
      B->update();
    }
  }
}

void TContactAreaForm::DrawPatchBox(TPatchBox* Box) {
  if (!IsRailwayModel || !RailVehicle) return;
  // The spin value is the number of centimetres across a picture: HalfWidth 200 and value 4 give
  // 200 / 0.04 = 5000 pixels per metre.
  GeoScale = HalfWidth / (seGeoScale->value() * 0.01);
  // With HalfWidth 200 and value 10 this is 0.02 pixels per newton, so 5 kN reaches 100 pixels,
  // from the centre to the edge.
  ForceScale = HalfWidth / (seFrcScale->value() * 1000.0);
  // Tag 514 gives wheel index 2 and side 2, whose patch is Patches[1].
  const int32_t Wheel = Box->Tag / 256, Side = Box->Tag % 256;
  const TIntRailWheel* W = RailVehicle->Wheels.GetWheel(Wheel);
  if (W == nullptr || (Side != 1 && Side != 2)) return;
  DrawContactPatch(Box->Bitmap, W->Patches[size_t(Side - 1)], Wheel, ShowFlags, ForceScale,
                   GeoScale);
}

void TContactAreaForm::closeEvent(QCloseEvent* Event) {
  if (CloseCallback) CloseCallback(this);
  // Cleared already at closing, so that OpenContactAreaWindow makes a new window instead of
  // raising one that awaits deletion.
  if (ContactAreaWindow == this) {
    ContactAreaWindow = nullptr;
    ContactPatchDetails = false;
  }
  QWidget::closeEvent(Event);
}

bool TContactAreaForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The panel has its new size by the time the event arrives. The event is passed on, so the panel
  // still handles it.
  if (Watched == MainPanel && Event->type() == QEvent::Resize) MainPanelResize();
  return QWidget::eventFilter(Watched, Event);
}

TContactAreaForm* OpenContactAreaWindow(bool& Created) {
  Created = ContactAreaWindow == nullptr;
  if (!Created) {
    ContactAreaWindow->raise();
    ContactAreaWindow->activateWindow();
    return ContactAreaWindow;
  }
  // The constructor stores the form in ContactAreaWindow, so the next call finds it.
  return new TContactAreaForm();
}
