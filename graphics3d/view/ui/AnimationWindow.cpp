/*
 * Runs a 3D scene window: its tool panel and menus, the camera, the drawing of objects, points,
 * joints and vectors, and picking by mouse. The window holds the camera matrix, scale and grid
 * state and copies them into View, which does the projection and the GL work. Changes end in
 * FormPaint, which merely requests a repaint; the paint box then calls PaintFrame, which prepares
 * the view and runs DrawScene. PickAt runs the same DrawScene in GL feedback mode through a
 * narrowed view, so drawing code must set pick names before it emits geometry.
 */
#include "graphics3d/view/ui/AnimationWindow.h"

#include "graphics3d/elements/ElementMath.h"

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "foundation/ui/FileDialogs.h"
#include "graphics3d/elements/GraphicElement.h"
#include "graphics3d/view/ui/AminWindParForm.h"
#include "model/BiLink.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Points.h"
#include "model/VXObject.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/ui/FlowLayout.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

// Said in place of the scene when the display has no OpenGL.
constexpr int32_t TextNoScene = 90580;
// "Не удается создать файл %s".
constexpr int32_t TextCannotCreateFile = 398;
const char* const SettingsKey = "\\Software\\Tarnex Software\\VX\\3.0\\AnimationWindows";
// Open windows in order of creation. The pointers are not owned: the constructor adds a window,
// and LeaveWindowList or the destructor takes it out.
std::vector<TAnimationWindow*> WindowList;

using ElementMath::MulMM;
using ElementMath::MulMTV;
using ElementMath::MulMV;

// In feedback mode GL rasterizes nothing, so a pick pass has no need of material changes.
void ApplyUnlessFeedback(const TObjectView& V, const TMaterial& M) {
  if (!V.FeedbackMode) M.Apply();
}

}  // namespace

// One value for the whole program; DoCameraAction passes it to the camera command as PercentMove.
int32_t AnWinPercentCameraMove = 2;
// Counted in floats and shared by the windows. PickAt doubles it when a scene overflows the buffer
// and the larger size stays for later picks: 100000, 200000, 400000, 800000; the next doubling
// passes the 1000000 limit and drops it to 10000.
int32_t TAnimationWindow::FeedbackBufferSize = 100000;

void LoadAnimationWindowSettings() {
  AnWinPercentCameraMove =
      TRegistryStore::Default().ReadInteger(SettingsKey, "AnWinPercentCameraMove", 2);
}

void SaveAnimationWindowSettings() {
  TRegistryStore::Default().WriteInteger(SettingsKey, "AnWinPercentCameraMove",
                                         AnWinPercentCameraMove);
}

// The ten images are built once, on the first call, and then shared. The index picks the shape and
// colour by k % 5 and the fill by k < 5: image 2 is a filled blue triangle and image 7 is the same
// triangle in outline. The cross has no area to fill, so images 3 and 8 look alike.
const std::vector<QImage>& MarkerImages() {
  static const std::vector<QImage> Images = [] {
    std::vector<QImage> v;
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::magenta, Qt::darkCyan};
    for (int k = 0; k < 10; ++k) {
      QImage img(16, 16, QImage::Format_RGB32);
      img.fill(Qt::white);
      QPainter p(&img);
      p.setPen(QPen(colours[k % 5], 2));
      p.setBrush(k < 5 ? QBrush(colours[k % 5]) : QBrush());
      switch (k % 5) {
        case 0:
          p.drawEllipse(3, 3, 10, 10);
          break;
        case 1:
          p.drawRect(3, 3, 10, 10);
          break;
        case 2:
          p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 13), QPoint(2, 13)}));
          break;
        case 3:
          p.drawLine(3, 3, 13, 13);
          p.drawLine(13, 3, 3, 13);
          break;
        default:
          p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 8), QPoint(8, 14), QPoint(2, 8)}));
      }
      p.end();
      v.push_back(img);
    }
    return v;
  }();
  return Images;
}

// Converts an image into the RGBA signed bytes that DrawPoint hands to glDrawPixels as GL_BYTE.
// The top left pixel gives the key colour, and pixels of that colour become transparent; for the
// markers this is the white background, and also the white inside of an outlined shape. An empty
// image gives an empty vector.
std::vector<int8_t> IconPixelsOf(const QImage& Image) {
  const QImage img = Image.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  std::vector<int8_t> px(size_t(w) * size_t(h) * 4);
  if (w == 0 || h == 0) return px;
  const QRgb key = img.pixel(0, 0);
  size_t k = 0;
  // glDrawPixels builds an image from its lowest row upwards while QImage counts rows from the
  // top, so the rows go out in reverse.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = img.pixel(x, y);
      // GL_BYTE is signed with 127 as full intensity, so 0..255 is halved: 255 becomes 127 and 128
      // becomes 64. Without the halving, values above 127 would turn negative.
      px[k++] = int8_t(qRed(c) / 2);
      px[k++] = int8_t(qGreen(c) / 2);
      px[k++] = int8_t(qBlue(c) / 2);
      px[k++] = int8_t(c == key ? 0 : 127);
    }
  return px;
}

TSinglePoint& SinglePoint() {
  static TSinglePoint P;
  return P;
}

const std::vector<TAnimationWindow*>& OpenAnimationWindows() { return WindowList; }

// The destructor erases the window again; when it has already left, remove finds nothing and the
// list stays as it is.
void TAnimationWindow::LeaveWindowList() {
  WindowList.erase(std::remove(WindowList.begin(), WindowList.end(), this), WindowList.end());
}

void RedrawAnimationWindows() {
  for (TAnimationWindow* W : WindowList) W->FormPaint();
}

// --- life and painting ----------------------------------------------------------

TAnimationWindow::TAnimationWindow(QWidget* Parent) : QWidget(Parent) {
  View = std::make_unique<TObjectView>();
  View->Owner = this;
  PanelTools = new QWidget(this);
  // The buttons go on in a second row in a narrow window.
  auto* tools = new TFlowLayout(PanelTools);
  tools->setContentsMargins(2, 2, 2, 2);
  auto button = [&](const char* Text, int Tag) {
    auto* b = new QToolButton(PanelTools);
    b->setText(QString::fromUtf8(Text));
    b->setProperty("tag", Tag);
    b->setFocusPolicy(Qt::NoFocus);
    tools->addWidget(b);
    return b;
  };
  // The tag is the camera command sent by the left button, and tag + 1 is its opposite, sent by
  // the right one. The tags must therefore stay odd and in step with the ca constants.
  btnLeftRight = button("↔", 1);
  btnUpDown = button("↕", 3);
  btnZoom = button("±", 5);
  btnRotX = button("X", 7);
  btnRotY = button("Y", 9);
  BtnRotZ = button("Z", 11);
  btnReset = button("R", 20);
  btnGraphSwitch = button("▣", 0);
  btnZoomPoint = button("(+)", 0);
  btnZoomPoint->setCheckable(true);
  btnCopy = button("Копировать", 0);
  PopupCopy = new QMenu(this);
  connect(PopupCopy->addAction(QString::fromUtf8("В буфер обмена")), &QAction::triggered, this,
          [this] { CopyToClipboard(); });
  connect(PopupCopy->addAction(QString::fromUtf8("В файл...")), &QAction::triggered, this,
          [this] { CopyToChosenFile(); });
  connect(btnCopy, &QToolButton::clicked, this, [this] { PopupCopy->popup(QCursor::pos()); });
  // A checkable button toggles on each click, so the mark is set again here: a second click leaves
  // the mode on. A click in the scene or Escape ends it.
  connect(btnZoomPoint, &QToolButton::clicked, this, [this] {
    ZoomPointMode = true;
    btnZoomPoint->setChecked(true);
    SetPaintBoxCursor(1012);
  });
  // Qt's pressed and released signals cover the left button; the event filter adds the right one.
  // Both start and stop the same timer.
  for (QToolButton* b : {btnLeftRight, btnUpDown, btnZoom, btnRotX, btnRotY, BtnRotZ}) {
    connect(b, &QToolButton::pressed, this,
            [this, b] { ToolButtonDown(b, false, QGuiApplication::keyboardModifiers()); });
    connect(b, &QToolButton::released, this, [this] { ToolButtonUp(); });
    b->installEventFilter(this);  // the right button runs the opposite command
  }
  connect(btnReset, &QToolButton::clicked, this, [this] { RunCameraCommand(caReset); });
  connect(btnGraphSwitch, &QToolButton::clicked, this, [this] {
    Solid = 1 - Solid;
    FormPaint();
  });
  // Without OpenGL a label takes the place of the drawing surface, and methods that need PaintBox
  // have to allow for a null pointer.
  if (TGLPaintBox::Available()) {
    PaintBox = new TGLPaintBox(this);
    PaintBox->setCursor(Qt::CrossCursor);
    PaintBox->installEventFilter(this);
    PaintBox->OnPaint = [this] { PaintFrame(); };
    PaintBox->OnResize = [this](int, int) { FormResize(); };
  } else {
    NoSceneLabel = new QLabel(QString::fromStdString(LoadString(TextNoScene)), this);
    NoSceneLabel->setObjectName("NoSceneLabel");
    NoSceneLabel->setAlignment(Qt::AlignCenter);
    NoSceneLabel->setWordWrap(true);
    NoSceneLabel->setMinimumSize(100, 100);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PanelTools);
  layout->addWidget(SceneWidget(), 1);
  StatusBar = new QStatusBar(this);
  StatusBar->hide();
  layout->addWidget(StatusBar);
  OwnerForm = this;
  // CheckSurface tests this member to learn whether the paint box still exists, because a host
  // form may destroy it before the window ends.
  FPaintBoxAlive = PaintBox;
  View->Control = PaintBox;
  Timer1 = new QTimer(this);
  // While a tool button is held, the timer repeats the current camera command every 15 ms.
  Timer1->setInterval(15);
  connect(Timer1, &QTimer::timeout, this, [this] { DoCameraAction(); });
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose);  // closing frees the window
  WindowList.push_back(this);

  PopupMenu = new QMenu(this);
  miView = PopupMenu->addMenu(QString::fromUtf8("Вид"));
  auto* views = new QActionGroup(this);
  const char* viewNames[] = {"Спереди", "Сзади", "Справа", "Слева", "Сверху", "Снизу", "Общий вид"};
  for (int tag = 1; tag <= 7; ++tag) {
    QAction* a = miView->addAction(QString::fromUtf8(viewNames[tag - 1]));
    a->setCheckable(true);
    views->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { CameraView(tag); });
    ViewItems[size_t(tag - 1)] = a;
  }
  QMenu* grid = PopupMenu->addMenu(QString::fromUtf8("Сетка"));
  auto* grids = new QActionGroup(this);
  const char* gridNames[] = {"Нет", "X-Y", "Y-Z", "X-Z"};
  for (int tag = 0; tag <= 3; ++tag) {
    QAction* a = grid->addAction(QString::fromUtf8(gridNames[tag]));
    a->setCheckable(true);
    grids->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { SetStandardGrid(tag); });
    GridItems[size_t(tag)] = a;
  }
  itAxes = PopupMenu->addAction(QString::fromUtf8("Оси координат"));
  itAxes->setCheckable(true);
  itAxes->setChecked(true);
  // Qt has already toggled the action when triggered arrives, so On is the wanted state and not
  // the old one.
  connect(itAxes, &QAction::triggered, this, [this](bool On) {
    if (On == ShowAxes) return;
    SetShowAxes(On);
    FormPaint();
  });
  connect(PopupMenu->addAction(QString::fromUtf8("Параметры окна...")), &QAction::triggered, this,
          [this] { SetAWndParams(); });
  QMenu* style = PopupMenu->addMenu(QString::fromUtf8("Выделение"));
  miSelectionStyle = style;
  sItemGabarites = style->addAction(QString::fromUtf8("Габариты"));
  sItemContour = style->addAction(QString::fromUtf8("Контур"));
  for (int tag : {0, 1}) {
    QAction* a = tag == 0 ? sItemGabarites : sItemContour;
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, tag] { SetContourMode(uint8_t(tag)); });
  }
  miSmoothing = PopupMenu->addAction(QString::fromUtf8("Сглаживание"));
  miSmoothing->setCheckable(true);
  miSmoothing->setChecked(true);
  connect(miSmoothing, &QAction::triggered, this, [this] {
    SetSmoothing(!GetSmoothing());
    miSmoothing->setChecked(GetSmoothing());
    FormPaint();
  });
  itProjection = PopupMenu->addAction(QString::fromUtf8("Перспектива"));
  itProjection->setCheckable(true);
  connect(itProjection, &QAction::triggered, this, [this] {
    View->SetProjection(View->Projection == prPerspective ? prOrthographic : prPerspective);
    itProjection->setChecked(View->Projection == prPerspective);
    FormPaint();
  });
  connect(PopupMenu->addAction(QString::fromUtf8("Цвет фона")), &QAction::triggered, this, [this] {
    // A colour value keeps red in its lowest byte, then green, then blue: 0xEFEBF5 is red 0xF5,
    // green 0xEB, blue 0xEF. The sum below packs the chosen colour the same way.
    const QColor c = QColorDialog::getColor(
        QColor(BackColor & 0xFF, (BackColor >> 8) & 0xFF, (BackColor >> 16) & 0xFF), this);
    if (!c.isValid()) return;
    SetBackColor(c.red() + 256 * c.green() + 65536 * c.blue());
    FormResize();
  });
  connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });

  for (const QImage& img : MarkerImages()) IconPixels.push_back(IconPixelsOf(img));
  // The setters below call FormPaint, which does nothing while UpdateCount is above zero, so the
  // defaults go in without a repaint for each of them.
  BeginUpdate();
  SetCharacteristicSize(1);
  GridStep = CharacteristicSize / 2;
  for (TMaterial* M : {&GridMaterial, &AxesMaterial}) {
    M->Ambient = M->Diffuse = M->Specular = M->Emission = TGLColor{0, 0, 0, 1};
  }
  SetGridColor(0xFF0000);
  AxesSaturation = 100;
  SetBackColor(0xEFEBF5);
  EndUpdate();
}

// The order matters. The window leaves the list first, so that a redraw of the open windows
// started by OnClose no longer reaches it; OnClose still finds the view and the controls alive.
// CheckSurface then drops a paint box that died with its host, before View->Control is used.
TAnimationWindow::~TAnimationWindow() {
  WindowList.erase(std::remove(WindowList.begin(), WindowList.end(), this), WindowList.end());
  if (OnClose) OnClose(this);
  CheckSurface();
  if (FHost && View) {
    // The paint box goes with the host container below: the view lets go of
    // it first, so that its own end never reaches a deleted control.
    if (View->Control && View->Control->context()) View->Control->doneCurrent();
    View->Control = nullptr;
  }
  delete FHost.data();  // the controls moved to a host form go with the window
  // A view that belongs to someone else is released from the unique_ptr, which would otherwise
  // delete it.
  if (!OwnsView) (void)View.release();
}

// Returns null when the paint box has been destroyed and there was no label in its place, so
// callers must test the result.
QWidget* TAnimationWindow::SceneWidget() const {
  if (PaintBox != nullptr) return PaintBox;
  return NoSceneLabel;
}

// Clears the window's and the view's raw pointers once the paint box is gone. Methods that may run
// after a host form has closed call this before they touch PaintBox.
void TAnimationWindow::CheckSurface() {
  if (FPaintBoxAlive) return;
  PaintBox = nullptr;
  if (View) View->Control = nullptr;
}

void TAnimationWindow::FormPaint() {
  CheckSurface();
  if (UpdateCount > 0 || !PaintBox) return;
  PaintBox->update();
}

// Leaves the camera rotation out on purpose of its callers: BeginScene comes through here too, and
// during a pick the view holds a camera turned towards the pixel, which a copy of CameraMatrix
// would overwrite.
void TAnimationWindow::SyncView() {
  View->CharacteristicSize = CharacteristicSize;
  View->SceneOrigin = SceneOrigin;
}

void TAnimationWindow::PaintFrame() {
  if (UpdateCount > 0 || !View) return;
  SyncView();
  View->CameraRotation = CameraMatrix;
  if (View->PrepareFrame()) DrawScene();
}

bool TAnimationWindow::BeginScene() {
  SyncView();
  return View->BeginScene();
}

// A feedback pass is not counted as a frame and gets no cross. The cross is drawn last because it
// inverts the pixels already on the screen.
void TAnimationWindow::EndScene() {
  if (View->FrameOk && !View->FeedbackMode) {
    ++FramesDrawn;
    if (CrossCursor.Visible) DrawCrossCursor();
  }
  View->EndScene();
}

// Uses its own pixel projection and puts back the attributes and both matrices afterwards, so the
// scene's GL state is unchanged. Style 1 runs the lines across the whole viewport; other styles
// reach 6 pixels each way, so x = 100 covers columns 94 to 106.
void TAnimationWindow::DrawCrossCursor() {
  const auto vp = View->Viewport;
  const double W = vp[2], H = vp[3];
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, W, H, 0, -1, 1);  // pixels from the top left
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  // XOR with ones inverts the colour bits, and alpha 0 leaves the stored alpha as it was.
  glColor4f(1, 1, 1, 0);
  // Pixel by pixel, so that every pixel of the cross is inverted once.
  glPointSize(1);
  glDisable(GL_POINT_SMOOTH);
  const int x = CrossCursor.X, y = CrossCursor.Y;
  const int dx = CrossCursor.Style == 1 ? int(W) : 6, dy = CrossCursor.Style == 1 ? int(H) : 6;
  glBegin(GL_POINTS);
  // The range is cut to the columns 0..W-1, and the added 0.5 puts each point on a pixel centre.
  for (int i = std::max(0, x - dx); i <= std::min(int(W) - 1, x + dx); ++i)
    glVertex2d(i + 0.5, y + 0.5);
  // The horizontal line has already inverted the centre pixel; a second point there would turn it
  // back to the old colour.
  for (int j = std::max(0, y - dy); j <= std::min(int(H) - 1, y + dy); ++j)
    if (j != y) glVertex2d(x + 0.5, j + 0.5);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void TAnimationWindow::ShowCrossCursor(int X, int Y, int Style) {
  CrossCursor.Visible = true;
  CrossCursor.X = X;
  CrossCursor.Y = Y;
  CrossCursor.Style = Style;
  FormPaint();
}

void TAnimationWindow::HideCrossCursor() {
  if (!CrossCursor.Visible) return;
  CrossCursor.Visible = false;
  FormPaint();
}

void TAnimationWindow::CopyToClipboard() { QApplication::clipboard()->setImage(Grab()); }

// Returns false when the file can't be written and also when there is no drawing surface, since
// Grab then gives a null image, which QImage refuses to save.
bool TAnimationWindow::CopyToFile(const QString& Path) {
  return Grab().convertToFormat(QImage::Format_RGB32).save(Path, "BMP");
}

void TAnimationWindow::CopyToChosenFile() {
  // The system's save dialog: the model's folder and name, ".bmp" added to a
  // bare name, the question before an existing file is replaced.
  std::string Dir = ModelsFolder + "/" + CurrentModelName, Name = CurrentModelName;
  if (!SaveFileDialog(Dir, Name, "*.bmp", 0)) return;
  // After the dialog, Dir and Name hold the user's choice in place of the suggestion passed in.
  const std::string File = (std::filesystem::path(Dir) / Name).string();
  if (!CopyToFile(QString::fromStdString(File)))
    ShowMessageBox(FormatText(LoadString(TextCannotCreateFile), {File}), mtError,
                   TMsgDlgButtons{mbOK});
}

void TAnimationWindow::FormResize() {
  CheckSurface();
  if (!View || !PaintBox) return;
  // Widget sizes are in logical pixels and the GL viewport is in device pixels: a width of 400 at
  // a ratio of 1.5 gives 600.
  const qreal r = PaintBox->devicePixelRatioF();
  View->SetViewport(0, 0, int32_t(PaintBox->width() * r), int32_t(PaintBox->height() * r));
}

QImage TAnimationWindow::Grab() {
  CheckSurface();
  if (!PaintBox) return {};
  FormResize();
  return PaintBox->grabFramebuffer();
}

void TAnimationWindow::keyPressEvent(QKeyEvent* Event) {
  FormKeyDown(Event->key(), Event->modifiers());
}

void TAnimationWindow::keyReleaseEvent(QKeyEvent* Event) { FormKeyUp(Event->modifiers()); }

void TAnimationWindow::SetPaintBoxCursor(int32_t Id) {
  // The id is kept even without a paint box, because the key handlers read it to tell whether a
  // mouse mode (1009 to 1011) is active. Ids without a case, 0 among them, show the cross.
  PaintBoxCursor = Id;
  if (!PaintBox) return;
  switch (Id) {
    case 1009:
      PaintBox->setCursor(Qt::SizeAllCursor);
      break;
    case 1010:
      PaintBox->setCursor(Qt::OpenHandCursor);
      break;
    case 1011:
      PaintBox->setCursor(Qt::SizeVerCursor);
      break;
    case 1012:
      PaintBox->setCursor(Qt::PointingHandCursor);
      break;
    default:
      PaintBox->setCursor(Qt::CrossCursor);
  }
}

// Only the mouse-mode cursors follow the modifiers; the zoom-point cursor 1012 and the plain cross
// stay. Mods must hold the keys still down, and Ctrl wins over Shift.
void TAnimationWindow::FormKeyUp(Qt::KeyboardModifiers Mods) {
  if (PaintBoxCursor < 1009 || PaintBoxCursor > 1011) return;
  if (Mods.testFlag(Qt::ControlModifier))
    SetPaintBoxCursor(1009);
  else if (Mods.testFlag(Qt::ShiftModifier))
    SetPaintBoxCursor(1011);
  else
    SetPaintBoxCursor(RotateMode ? 1010 : 1009);
}

// Passing null makes the window its own owner and ends there. Passing another form colours both
// widgets like the scene background and moves the controls into a new container on that form.
void TAnimationWindow::SetOwnerForm(QWidget* Form) {
  OwnerForm = Form ? Form : this;
  View->Control = PaintBox;
  if (!Form) return;
  SetBackColor(BackColor);
  TGLColor C;
  ColorToGLColor(C, BackColor);
  for (QWidget* W : {Form, static_cast<QWidget*>(this)}) {
    QPalette P = W->palette();
    P.setColor(QPalette::Window, QColor::fromRgbF(C[0], C[1], C[2]));
    W->setPalette(P);
  }
  if (Form == this) return;
  // Hosted in another form: the tool panel, the drawing surface and the
  // status bar move there, one under the other.
  auto* host = new QWidget(Form);
  // addWidget makes the controls children of this container, so they now live and die with the
  // form. The destructor uses FHost to delete them if the window goes first.
  FHost = host;
  auto* l = new QVBoxLayout(host);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(PanelTools);
  if (QWidget* Scene = SceneWidget()) l->addWidget(Scene, 1);
  l->addWidget(StatusBar);
  StatusBar->show();
  // A form with a layout manages the container itself; otherwise the container takes the form's
  // present rectangle.
  if (Form->layout())
    Form->layout()->addWidget(host);
  else
    host->setGeometry(Form->rect());
  host->show();
}

void TAnimationWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
}

// Keys, the parameters dialog and SetViewState change these settings without touching the menu, so
// the marks are renewed each time it opens.
void TAnimationWindow::PopupMenuPopup() {
  sItemGabarites->setChecked(ContourMode == 0);
  sItemContour->setChecked(ContourMode != 0);
  itProjection->setChecked(View->Projection == prPerspective);
  miSmoothing->setChecked(GetSmoothing());
  itAxes->setChecked(ShowAxes);
  if (GridPlane >= 0 && GridPlane <= 3) GridItems[size_t(GridPlane)]->setChecked(true);
}

// --- setters ----------------------------------------------------------------------

void TAnimationWindow::SetCharacteristicSize(double Size) {
  CharacteristicSize = Size;
  if (View) View->CharacteristicSize = Size;
}

void TAnimationWindow::SetContourMode(uint8_t Mode) {
  if (Mode == ContourMode) return;
  ContourMode = Mode;
  FormPaint();
}

void TAnimationWindow::SetGridIntensity(float Percent) {
  // The percentage acts on the colours of the axes, not on the grid lines: DrawGrid reads it when
  // it mixes the axis colours.
  AxesSaturation = Percent;
  FormPaint();
}

void TAnimationWindow::SetGridColor(TColorValue Color) {
  GridColor = Color;
  // The colour goes into the emission, which GL adds whatever the lights do; the constructor made
  // the other components black, so the grid looks the same from any side.
  ColorToGLColor(GridMaterial.Emission, Color);
  FormPaint();
}

void TAnimationWindow::SetBackColor(TColorValue Color) {
  BackColor = Color;
  if (!View) return;
  View->SetBackColor(Color);
  FormPaint();
}

void TAnimationWindow::SetAxisLength(int32_t Axis, double Fraction) {
  // Axes are numbered from 1 and other numbers are ignored. There is no repaint here, so the
  // caller ends a group of changes with FormPaint.
  if (Axis >= 1 && Axis <= 3) AxisLengths[size_t(Axis - 1)] = Fraction;
}

void TAnimationWindow::SetGridPlane(int32_t Plane) {
  if (Plane == GridPlane) return;
  GridPlane = Plane;
  FormPaint();
}

void TAnimationWindow::SetGridFrame(TGridPlaneRec* Frame) {
  // The pointer is stored, not the record, so the frame must outlive its use here. The search
  // compares addresses: the second record of GridFrames gives GridPlane 2, while a frame from
  // elsewhere, or null, leaves GridPlane as it was.
  GridFrame = Frame;
  if (GridFrames && Frame) {
    for (size_t i = 0; i < GridFrames->size() && i < 3; ++i)
      if (&(*GridFrames)[i] == Frame) GridPlane = int32_t(i) + 1;
  }
  FormPaint();
}

void TAnimationWindow::SetSmoothing(bool Flag) {
  if (View) View->Smoothing = Flag;
}

void TAnimationWindow::SetFieldOfViewAndRepaint(double Degrees) {
  View->SetFieldOfView(Degrees);
  FormPaint();
}

void TAnimationWindow::GetViewState(TAnimationViewRec& Rec) const {
  Rec.Camera = CameraMatrix;
  Rec.Projection = View->Projection;
  Rec.Target = View->Target;
  Rec.BackColor = View->BackColor;
  Rec.CharacteristicSize = CharacteristicSize;
  Rec.GridFrame = GridFrame;
  Rec.ShowAxes = ShowAxes ? 1 : 0;
}

void TAnimationWindow::SetViewState(const TAnimationViewRec& Rec) {
  BeginUpdate();
  CameraMatrix = Rec.Camera;
  // The target must follow the projection, because setting the projection mode of a TViewGeometry
  // resets the target.
  View->SetProjection(Rec.Projection);
  View->Target = Rec.Target;
  View->SetBackColor(Rec.BackColor);
  SetCharacteristicSize(Rec.CharacteristicSize);
  SetGridFrame(Rec.GridFrame);
  SetShowAxes(Rec.ShowAxes != 0);
  EndUpdate();
}

// --- camera -----------------------------------------------------------------------

void TAnimationWindow::RunCameraCommand(int32_t Command) {
  // Runs a single step and clears the command. ToolButtonDown instead leaves CameraAction set, so
  // that the timer can repeat it.
  CameraAction = Command;
  DoCameraAction();
  CameraAction = 0;
}

// Gathers the window's camera settings into a TCameraState, lets ApplyCameraCommand change them
// together with the view, and copies back the three fields that are kept: matrix, grid step and
// axis lengths. The projection is loaded again only when the command returns true. Buttons, keys
// and mouse steps all come through here.
void TAnimationWindow::DoCameraAction() {
  CrossCursor.Visible = false;
  TCameraState cam;
  cam.CameraMatrix = CameraMatrix;
  cam.FineStep = FineStep;
  cam.WorldAxisRotation = WorldAxisRotation;
  cam.CharacteristicSize = CharacteristicSize;
  cam.GridStep = GridStep;
  cam.AxisLengths = AxisLengths;
  cam.PercentMove = AnWinPercentCameraMove;
  if (ApplyCameraCommand(cam, *View, CameraAction)) View->ApplyProjection();
  CameraMatrix = cam.CameraMatrix;
  GridStep = cam.GridStep;
  AxisLengths = cam.AxisLengths;
  FormPaint();
}

void TAnimationWindow::ToolButtonDown(QToolButton* Button, bool Right, Qt::KeyboardModifiers Mods) {
  const int tag = Button->property("tag").toInt();
  CameraAction = Right ? tag + 1 : tag;
  // A QToolButton shows itself pressed for the left button only, so a right press sets the look by
  // hand; ToolButtonUp clears it.
  if (Right) Button->setDown(true);
  WorldAxisRotation = Mods.testFlag(Qt::ShiftModifier);
  FineStep = Mods.testFlag(Qt::ControlModifier);
  Timer1->start();
}

void TAnimationWindow::ToolButtonUp() {
  Timer1->stop();
  CameraAction = 0;
  for (QToolButton* b : {btnLeftRight, btnUpDown, btnZoom, btnRotX, btnRotY, BtnRotZ})
    b->setDown(false);
}

void TAnimationWindow::FormKeyDown(int Key, Qt::KeyboardModifiers Mods) {
  // Drops the keypad flag, which would otherwise make the exact comparison with Shift fail.
  const Qt::KeyboardModifiers mods =
      Mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool shiftOnly = mods == Qt::ShiftModifier;
  // The mouse-mode cursor follows the modifier keys (set directly).
  if (PaintBoxCursor >= 1009 && PaintBoxCursor <= 1011) {
    const bool ctrl = mods.testFlag(Qt::ControlModifier), shift = mods.testFlag(Qt::ShiftModifier),
               alt = mods.testFlag(Qt::AltModifier);
    // The order of the tests decides for combinations: Ctrl+Shift turns when RotateMode is on,
    // Alt+Shift comes next, and then Ctrl goes before Shift.
    if (ctrl && shift && RotateMode)
      SetPaintBoxCursor(1010);
    else if (alt && shift)
      SetPaintBoxCursor(1012);
    else if (ctrl)
      SetPaintBoxCursor(1009);
    else if (shift)
      SetPaintBoxCursor(1011);
    else
      SetPaintBoxCursor(RotateMode ? 1010 : 1009);
  }
  int32_t cmd = 0;
  switch (Key) {
    case Qt::Key_Escape:
      ZoomPointMode = false;
      if (btnZoomPoint) btnZoomPoint->setChecked(false);
      SetPaintBoxCursor(0);
      return;
    // A modifier pressed alone changes the cursor above but must not move the camera.
    case Qt::Key_Shift:
    case Qt::Key_Control:
      return;
    case Qt::Key_Left:
      cmd = caLeft;
      break;
    case Qt::Key_Right:
      cmd = caRight;
      break;
    case Qt::Key_Up:
      cmd = caUp;
      break;
    case Qt::Key_Down:
      cmd = caDown;
      break;
    case Qt::Key_Plus:
      cmd = caZoomIn;
      break;
    case Qt::Key_Minus:
      cmd = caZoomOut;
      break;
    case Qt::Key_X:
      cmd = shiftOnly ? caRotXMinus : caRotXPlus;
      break;
    case Qt::Key_Y:
      cmd = shiftOnly ? caRotYMinus : caRotYPlus;
      break;
    case Qt::Key_Z:
      // Ctrl+Z is left without a camera command, unlike Ctrl+X and Ctrl+Y, which still turn the
      // view.
      if (mods.testFlag(Qt::ControlModifier)) return;
      cmd = shiftOnly ? caRotZMinus : caRotZPlus;
      break;
    case Qt::Key_R:
      cmd = caReset;
      break;
    default:
      return;
  }
  RunCameraCommand(cmd);
}

// Returns true when the key is a view setting, even if its value can't be read; in that case Err
// is set and the old value stays. False tells the caller that the key belongs to something else. A
// key such as "a23" writes row 2, column 3 of the camera matrix.
bool TAnimationWindow::ReadViewKey(const std::string& Key, const std::string& V, int32_t& Err) {
  if (Key.size() == 3 && Key[0] == 'a' && Key[1] >= '1' && Key[1] <= '3' && Key[2] >= '1' &&
      Key[2] <= '3') {
    const double X = ReadFloat(V, Err);
    if (Err == 0) CameraMatrix(Key[1] - '0', Key[2] - '0') = X;
  } else if (Key == "tpx" || Key == "tpy" || Key == "tpz") {
    const double X = ReadFloat(V, Err);
    // The last letter gives the index: 'x' is 0, 'y' is 1 and 'z' is 2.
    if (Err == 0 && View) View->Target[Key[2] - 'x'] = X;
  } else if (Key == "persvective" || Key == "perspective") {
    // Any value: only the orthographic projection is written.
    if (View) View->SetProjection(prOrthographic);
  } else if (Key == "clipleft") {
    const double X = ReadFloat(V, Err);
    // The left edge is normally negative while the view keeps a half width, so -3 is stored as 3.
    if (Err == 0 && View) View->OrthoHalfWidth = std::fabs(X);
  } else if (Key == "bgcolor") {
    const int32_t C = ReadInt(V, Err);
    if (Err == 0) SetBackColor(TColorValue(C));
  } else {
    return false;
  }
  return true;
}

void TAnimationWindow::CameraView(int32_t Tag) {
  CameraMatrix = StandardViewMatrix(Tag);
  FormPaint();
}

void TAnimationWindow::SetStandardGrid(int32_t Tag) {
  GridPlane = Tag;
  // The frame is looked up only for a tag that GridFrames covers; tag 0 means no grid and clears
  // the pointer.
  GridFrame = (GridFrames && Tag >= 1 && size_t(Tag) <= GridFrames->size())
                  ? &(*GridFrames)[size_t(Tag - 1)]
                  : nullptr;
  FormPaint();
}

// Finds the turn M that brings the viewing axis onto the ray through a pixel, with Y counted from
// the top, and the target that belongs to the turned camera. ZoomTowards goes there in ten steps;
// PickAt uses M alone and works out a target of its own.
void TAnimationWindow::TurnTowardsPixel(double X, double Y, TMatrix3& M, TVector3& Goal) const {
  const double W = View->Viewport[2], H = View->Viewport[3];
  const double t = std::tan(View->FieldOfView / 2 * std::numbers::pi / 180);
  // Depth of the scene origin in front of the eye. The vector v reaches the plane at that depth:
  // with a 40 degree field and a depth of 10, the top edge of the view has v.y = tan(20°) * 10,
  // about 3.64.
  const double e = View->Distance + View->Target.z;
  const TVector3 v{t * (X - W / 2) / W * 2 * e * View->Aspect, t * ((H - Y) - H / 2) / H * 2 * e,
                   -e};
  // M turns the viewing axis (0, 0, -1) onto v.
  const TVector3 c = VecCross(TVector3{0, 0, -1}, VecUnit(v));
  // Both vectors have unit length, so the length of their cross product is the sine of the turn.
  // At the centre pixel it is 0, there is no axis, and M stays the identity; min keeps rounding
  // from taking asin out of its range.
  const double s = VecLength(c);
  M = TViewGeometry::IdentityMatrix();
  if (s > 0) M = MatRotationAxis(c, std::asin(std::min(1.0, s)));
  Goal = MulMTV(M, VecSum(View->Target, TVector3{v.x, v.y, 0}));
}

// Moves towards the pixel in ten steps, each with a tenth of the turn, a tenth of the sideways
// shift and one zoom command. In the orthographic case there is no turn and the goal is the origin
// of the ray under the pixel.
void TAnimationWindow::ZoomTowards(int X, int Y, bool In) {
  SyncView();
  View->CameraRotation = CameraMatrix;
  View->UpdateProjectionSizes();
  TMatrix3 M = TViewGeometry::IdentityMatrix(), tenth = M;
  TVector3 goal;
  if (View->Projection == prPerspective) {
    TurnTowardsPixel(X, Y, M, goal);
    // A tenth of the turn: same axis, a tenth of the angle.
    const TVector3 axis{M(3, 2) - M(2, 3), M(1, 3) - M(3, 1), M(2, 1) - M(1, 2)};
    // The trace of a rotation is 1 + 2 cos(angle), which gives the angle; a turn of 20 degrees
    // becomes ten turns of 2. The clamp guards acos against rounding.
    const double angle = std::acos(std::clamp((M(1, 1) + M(2, 2) + M(3, 3) - 1) / 2, -1.0, 1.0));
    if (VecLength(axis) > 0) tenth = MatRotationAxis(axis, angle / 10);
  } else {
    TVector3 o, d;
    View->ScreenToRay(X + View->Viewport[0], Y, o, d);
    goal = o;
  }
  // Each step is measured from this start and not from the last position, so rounding does not add
  // up and step 10 lands on the goal. Target.z is left to the zoom command.
  const TVector3 old = View->Target;
  for (int i = 1; i <= 10; ++i) {
    CameraMatrix = MulMM(CameraMatrix, tenth);
    View->CameraRotation = CameraMatrix;
    View->Target.x = old.x + (goal.x - old.x) * i / 10;
    View->Target.y = old.y + (goal.y - old.y) * i / 10;
    RunCameraCommand(In ? caZoomIn : caZoomOut);
  }
}

void TAnimationWindow::PaintBoxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int X,
                                         int Y) {
  const bool altShift = Mods.testFlag(Qt::AltModifier) && Mods.testFlag(Qt::ShiftModifier);
  if ((ZoomPointMode || altShift) && (Button == Qt::LeftButton || Button == Qt::RightButton))
    ZoomTowards(X, Y, Button == Qt::LeftButton);
  // The zoom-point mode lasts for one click: any press in the scene ends it, also one that didn't
  // zoom.
  ZoomPointMode = false;
  if (btnZoomPoint) btnZoomPoint->setChecked(false);
  SetPaintBoxCursor(0);
}

void TAnimationWindow::PaintBoxMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods,
                                         int X, int Y) {
  if (!Dragging) return;
  // The release may have happened where the paint box didn't see it, so a move without the left
  // button ends the drag.
  if (!Buttons.testFlag(Qt::LeftButton)) {
    Dragging = false;
    return;
  }
  const bool ctrl = Mods.testFlag(Qt::ControlModifier), shift = Mods.testFlag(Qt::ShiftModifier);
  if ((ctrl && shift && RotateMode) || (!ctrl && !shift && RotateMode)) {
    // 0.01 radian a pixel, so 50 pixels turn by 0.5. The left factor turns about the scene's
    // second axis, which is model Z, and the right factor about the camera's own first axis;
    // swapping the sides would tilt the vertical during a drag.
    CameraMatrix = MulMM(MulMM(ElementaryRotation(2, (LastMouseX - X) * 0.01), CameraMatrix),
                         ElementaryRotation(1, (LastMouseY - Y) * 0.01));
    FormPaint();
  } else if (shift && !ctrl) {
    if (Y != LastMouseY) RunCameraCommand(Y < LastMouseY ? caZoomIn : caZoomOut);
  } else {
    // The target moves against the pointer so that the scene follows it. The signs differ because
    // window Y grows downwards and camera Y upwards.
    View->Target.x += (LastMouseX - X) * 0.01;
    View->Target.y += (Y - LastMouseY) * 0.01;
    FormPaint();
  }
  LastMouseX = X;
  LastMouseY = Y;
}

void TAnimationWindow::PaintBoxMouseUp() { Dragging = false; }

void TAnimationWindow::SetAWndParams() {
  TAminWindParForm F(this);
  F.exec();
}

// Returning true for the right button keeps the event from the tool button. The tag range leaves
// out Reset (20) and the buttons tagged 0. Paint box events are handled and still passed on.
bool TAnimationWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (auto* b = qobject_cast<QToolButton*>(Watched);
      b && b->property("tag").toInt() >= 1 && b->property("tag").toInt() <= 11) {
    if (Event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
      ToolButtonDown(b, true, static_cast<QMouseEvent*>(Event)->modifiers());
      return true;
    }
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
      ToolButtonUp();
      return true;
    }
  }
  if (Watched == PaintBox) {
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(Event);
      PaintBoxMouseDown(m->button(), m->modifiers(), int(m->position().x()),
                        int(m->position().y()));
    } else if (Event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(Event);
      PaintBoxMouseMove(m->buttons(), m->modifiers(), int(m->position().x()),
                        int(m->position().y()));
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      PaintBoxMouseUp();
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

// --- scene drawing ----------------------------------------------------------------

void TAnimationWindow::ApplyMaterial(TMaterial& M) { ApplyUnlessFeedback(*View, M); }

void TAnimationWindow::DrawGrid() {
  if (!View->FrameOk) return;
  View->PassName(nullptr);  // grid lines and axes pick nothing
  glPushMatrix();
  MultTransform(SceneFrameMatrix(), TVector3{});
  glLineWidth(1);
  const double S = CharacteristicSize;
  if (GridPlane >= 1 && GridPlane <= 3) {
    // A step of zero or less can't space any lines, so it is replaced by half the characteristic
    // size before GridLines gets it.
    if (GridStep <= 0) SetGridStep(S / 2);
    ApplyMaterial(GridMaterial);
    glBegin(GL_LINES);
    for (const TGridLine& l : GridLines(GridPlane, GridStep, S, AxisLengths, ShowAxes)) {
      glVertex3dv(l.A.Data());
      glVertex3dv(l.B.Data());
    }
    glEnd();
  }
  if (ShowAxes) {
    TMaterial m = AxesMaterial;
    m.Shininess = 0;
    glLineWidth(3);
    // Share of the two other colours in each axis: 100 percent gives 0 and pure red, green and
    // blue, 75 gives 0.25, and 0 gives three white axes.
    const float s = 1 - AxesSaturation / 100;
    for (int i = 0; i < 3; ++i) {
      m.Emission = TGLColor{i == 0 ? 1 : s, i == 1 ? 1 : s, i == 2 ? 1 : s, 1};
      ApplyMaterial(m);
      TVector3 e{};
      e[i] = 1.1 * AxisLengths[size_t(i)];
      glBegin(GL_LINES);
      glVertex3d(0, 0, 0);
      glVertex3dv(e.Data());
      glEnd();
    }
    glLineWidth(1);
  }
  glPopMatrix();
}

namespace {

// The numeric shift of a nested element.
TVector3 ElementShift(const TGraphicElement& E) {
  TVector3 s;
  for (int i = 0; i < 3; ++i) s[i] = double(E.Evaluator().EvaluateText(E.Shift[size_t(i)]));
  return s;
}

// Returns the graphic object an element refers to, or null when the element is of another kind,
// has no model or holds an index outside the model's list. Callers draw an element that yields
// null as an ordinary one.
TInpGraphicObject* NestedObject(const TGraphicElement& E) {
  if (E.Kind != gekGo) return nullptr;
  auto* model = dynamic_cast<TVXObject*>(E.ModelObject());
  const auto* p = std::get_if<IGoRec>(&E.Params);
  if (!model || !p || p->igo < 0 || p->igo >= model->GraphicObjects.Count()) return nullptr;
  return model->GraphicObjects.Object(p->igo);
}

}  // namespace

void TAnimationWindow::DrawElementOrObject(TGraphicElement* Element, const TMatrix3& Rotation,
                                           const TVector3& Position, TBasicElement* Name,
                                           bool DrawCorners) {
  if (!Element) return;
  // A nested object gets the combined placement: the rotations are multiplied, and the element's
  // shift is turned by the outer rotation before it is added.
  if (TInpGraphicObject* nested = NestedObject(*Element)) {
    DrawGraphicObject(nested, MulMM(Rotation, Element->Rotation),
                      VecSum(Position, MulMV(Rotation, ElementShift(*Element))), DrawCorners, false,
                      Name);
    return;
  }
  View->DrawElement(*Element, Rotation, Position, Name, DrawCorners, Solid != 0);
}

void TAnimationWindow::DrawGraphicObject(TInpGraphicObject* Graphic, TMatrix3 Rotation,
                                         TVector3 Position, bool Selected, bool DrawAxes,
                                         TBasicElement* Name) {
  if (!Graphic || !View->FrameOk) return;
  // The position must be worked out first, since the object's own position is given in the axes of
  // its parent; after the next line Rotation already includes the object's own turn.
  VecAdd(Position, MulMV(Rotation, Graphic->Position));
  Rotation = MulMM(Rotation, Graphic->Rotation);
  // Nested objects receive the position in model units, because each call does its own conversion
  // to scene units.
  for (auto& E : Graphic->Elements)
    if (TInpGraphicObject* nested = NestedObject(*E))
      DrawGraphicObject(nested, MulMM(Rotation, E->Rotation),
                        VecSum(Position, MulMV(Rotation, ElementShift(*E))), Selected, false, Name);
  // Scene units: with a characteristic size of 2.5, a point 5 away from SceneOrigin lies at 2.
  const TVector3 scene = VecScaled(VecDiff(Position, SceneOrigin), 1 / CharacteristicSize);
  const bool contour = Selected && ContourMode == 1;
  for (auto& E : Graphic->Elements) {
    if (NestedObject(*E)) continue;
    // In contour mode these would be drawn as lines here and again by the highlighted pass below,
    // so they are left to that pass.
    if (contour && (E->Wired || Solid == 0)) continue;
    View->DrawElement(*E, Rotation, scene, Name, false, Solid != 0);
  }
  if (contour) {
    for (auto& E : Graphic->Elements) {
      if (NestedObject(*E)) continue;
      // The flags belong to the element and not to this drawing, so they are put back right after
      // the call.
      const bool w = E->Wired, h = E->Highlighted;
      E->Wired = E->Highlighted = true;
      View->DrawElement(*E, Rotation, scene, Name, false, Solid != 0);
      E->Wired = w;
      E->Highlighted = h;
    }
  }
  if (!Selected && !DrawAxes) return;
  // Collects the box of the object in its own axes by taking the eight corners of each mesh's box
  // through that box's axes and origin. The first corner sets the limits, so a box that doesn't
  // contain zero isn't stretched to it.
  TVector3 lo{}, hi{};
  bool any = false;
  for (auto& E : Graphic->Elements) {
    if (!E->Mesh) continue;
    const TElementMesh& M = *E->Mesh;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        for (int sz : {-1, 1}) {
          const TVector3 c =
              VecSum(M.BoxCentre, TVector3{sx * M.BoxHalf.x, sy * M.BoxHalf.y, sz * M.BoxHalf.z});
          const TVector3 p = VecSum(M.BoxOrigin, MulMV(M.BoxAxes, c));
          for (int i = 0; i < 3; ++i) {
            lo[i] = any ? std::min(lo[i], p[i]) : p[i];
            hi[i] = any ? std::max(hi[i], p[i]) : p[i];
          }
          any = true;
        }
  }
  // Without any mesh there are no limits, so a cube of side 1 about the origin stands in.
  if (!any) lo = TVector3{-0.5, -0.5, -0.5}, hi = TVector3{0.5, 0.5, 0.5};
  const TVector3 centre = VecScaled(VecSum(lo, hi), 0.5), half = VecScaled(VecDiff(hi, lo), 0.5);
  glPushMatrix();
  MultTransform(MulMM(SceneFrameMatrix(), Rotation), MulMV(SceneFrameMatrix(), scene));
  TMaterial m;
  if (Selected && ContourMode == 0) {
    glLineWidth(3);
    m.Emission = m.Diffuse = TGLColor{1, 1, 1, 1};
    ApplyMaterial(m);
    glBegin(GL_LINES);
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        for (int sz : {-1, 1}) {
          const TVector3 c{centre.x + sx * half.x, centre.y + sy * half.y, centre.z + sz * half.z};
          for (int i = 0; i < 3; ++i) {
            TVector3 e = c;
            // Each corner gets three short lines that run inwards along the edges. Their length is
            // 0.4 of the half size, so a side of 10 has 2 marked at each end.
            e[i] -= (i == 0 ? sx : i == 1 ? sy : sz) * 0.4 * half[i];
            glVertex3dv(c.Data());
            glVertex3dv(e.Data());
          }
        }
    glEnd();
    glLineWidth(1);
  }
  if (DrawAxes) {
    const double D = std::max({half.x, half.y, half.z});
    glLineWidth(3);
    for (int i = 0; i < 3; ++i) {
      TGLColor col{0, 0, 0, 1};
      col[size_t(i)] = 1;
      m.Emission = m.Diffuse = col;
      ApplyMaterial(m);
      TVector3 e{};
      // The axis ends beyond the box, at 1.5 times the largest half size from its centre: half
      // sizes 1, 2, 3 give 4.5 plus the centre coordinate.
      e[i] = 1.5 * D + centre[i];
      glBegin(GL_LINES);
      glVertex3d(0, 0, 0);
      glVertex3dv(e.Data());
      glEnd();
    }
    glLineWidth(1);
  }
  glPopMatrix();
}

// Places an object along Direction and stretches it along its own Z, so a graphic one unit long in
// Z spans from From to the end of Direction. A zero or very short vector draws nothing, and the
// length is cut at 20 characteristic sizes.
void TAnimationWindow::DrawStretchedObject(TInpGraphicObject* Graphic, const TVector3& From,
                                           const TVector3& Direction, TBasicElement* Name,
                                           bool Selected) {
  double L = VecLength(Direction);
  if (L == 0) return;
  const TVector3 u = VecScaled(Direction, 1 / L);
  L = std::min(L, 20 * CharacteristicSize);
  if (L / CharacteristicSize < 1e-4) return;
  const double pi = std::numbers::pi;
  TMatrix3 T = TViewGeometry::IdentityMatrix();
  const TVector3 axis{-u.y, u.x, 0};
  // Along +Z or -Z the axis is zero and can't define a turn, so the first case keeps the identity
  // and the second uses a half turn. Below -0.7 the object is turned over first and then corrected
  // by a small angle: u.z = -0.8 gives atan(0.6 / -0.8), about -36.9 degrees.
  if (std::fabs(u.z - 1) <= 1e-5) {
  } else if (std::fabs(u.z + 1) <= 1e-5) {
    T = ElementaryRotation(1, pi);
  } else if (u.z < -0.7) {
    T = MulMM(MatRotationAxis(axis, std::atan(std::sqrt(1 - u.z * u.z) / u.z)),
              ElementaryRotation(1, pi));
  } else {
    T = MatRotationAxis(axis, std::fabs(u.z) < 1e-5 ? pi / 2 : std::acos(u.z));
  }
  // Scaling the third column lengthens the object along its own Z and leaves its thickness alone.
  for (int i = 1; i <= 3; ++i) T(i, 3) *= L;
  DrawGraphicObject(Graphic, T, From, Selected, false, Name);
}

void TAnimationWindow::DrawPoint(const TVector3& Position, TBasicElement* Name, int32_t IconIndex) {
  if (!View->FrameOk) return;
  // Single points share one TSinglePoint object, so its address can't tell them apart; the index
  // goes into the pick name, and PickAt writes it back into SinglePoint().
  if (auto* sp = dynamic_cast<TSinglePoint*>(Name))
    View->PassName(TPickName{0, true, sp->Index});
  else
    View->PassName(Name);
  const TVector3 p =
      MulMV(SceneFrameMatrix(), VecScaled(VecDiff(Position, SceneOrigin), 1 / CharacteristicSize));
  TMaterial m;
  if (IconIndex < 0) {
    m.Emission = TGLColor{1, 1, 0, 1};
    ApplyMaterial(m);
    glPointSize(5);
    glBegin(GL_POINTS);
    glVertex3dv(p.Data());
    glEnd();
  } else {
    // The marker stays visible in front of bodies.
    const bool noDepth = Name != nullptr;
    if (noDepth) glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // An index beyond the icons skips the image, but the point below is still drawn and can be
    // picked.
    if (size_t(IconIndex) < IconPixels.size()) {
      glRasterPos3dv(p.Data());
      glDrawPixels(16, 16, GL_RGBA, GL_BYTE, IconPixels[size_t(IconIndex)].data());
    }
    glPointSize(3);
    // With blending on, a point of alpha 0 shows nothing, yet in feedback mode it leaves a vertex
    // that a pick can find.
    m.SetAlpha(0);
    ApplyMaterial(m);
    glBegin(GL_POINTS);
    glVertex3dv(p.Data());
    glEnd();
    glDisable(GL_BLEND);
    if (noDepth) glEnable(GL_DEPTH_TEST);
  }
  glPointSize(1);
}

void TAnimationWindow::DrawAxes(const TVector3& Position, const TMatrix3& Rotation) {
  if (!View->FrameOk) return;
  glLineWidth(3);
  TMaterial m;
  m.Specular = TGLColor{0, 0, 0, 1};
  for (int i = 1; i <= 3; ++i) {
    TGLColor col{0, 0, 0, 1};
    col[size_t(i - 1)] = 1;
    m.Emission = m.Diffuse = col;
    ApplyMaterial(m);
    // A column of Rotation is the direction of one turned axis. It is taken into the scene frame
    // here, while Position is used as given and must already be in that frame.
    const TVector3 c{Rotation(1, i), Rotation(2, i), Rotation(3, i)};
    const TVector3 e =
        VecSum(Position, VecScaled(MulMV(SceneFrameMatrix(), c), 0.5 * CharacteristicSize));
    glBegin(GL_LINES);
    glVertex3dv(Position.Data());
    glVertex3dv(e.Data());
    glEnd();
  }
  glLineWidth(1);
}

// --- picking ----------------------------------------------------------------------

TBasicElement* TAnimationWindow::PickAt(int32_t X, int32_t Y, TVector3& P, TGridPlaneRec* Frame) {
  // Finds the element under a pixel and returns null when there is none, leaving P as it was. The
  // steps depend on each other: intersect the optional plane with the full view, save the
  // geometry, narrow the view to the pixel, record DrawScene in feedback mode, restore, and only
  // then read the names.
  CheckSurface();
  // DrawScene runs inside this method, so a second pick started from drawing code is turned away
  // while FeedbackMode is set.
  if (!View || View->FeedbackMode || !PickEnabled || !PaintBox || !View->Control) return nullptr;
  // A pick comes from outside painting, where no GL context needs to be current.
  PaintBox->makeCurrent();
  if (!PaintBox->context()) return nullptr;
  if (View->NeedsContext) View->InitContext();
  glFlush();
  SyncView();
  View->CameraRotation = CameraMatrix;
  View->UpdateProjectionSizes();
  const auto vp = View->Viewport;
  const double X0 = vp[0], W = vp[2], H = vp[3];
  if (Frame) {
    TVector3 o, d;
    View->ModelRay(X + X0, Y, o, d);
    d = VecUnit(d);
    // Rays nearly parallel to the plane give t = 0 and so no hit. From the origin (0, 0, 10) along
    // -Z to a plane z = 0, dn is -1 and t is -10 / -1 = 10.
    const double dn = VecDot(d, Frame->Normal);
    // The plane is hit in front of the eye only: a plane through the eye is
    // seen edge-on and every ray would meet it at the eye itself.
    const double t =
        std::fabs(dn) >= 0.01 ? VecDot(Frame->Normal, VecDiff(Frame->Point, o)) / dn : 0;
    Frame->Hit = t > 1e-6 * std::max(1.0, CharacteristicSize);
    if (Frame->Hit) Frame->HitPoint = VecSum(o, VecScaled(d, t));
  }
  TVector3 ref, dir;
  View->ModelRay(X, Y, ref, dir);
  // Copies just the geometry part of the view, which is what the narrowing below changes.
  const TViewGeometry saved = *View;
  // Narrow the view to the 10 x 10 pixels around the pick pixel.
  if (View->Projection == prOrthographic) {
    TVector3 o, d;
    View->ScreenToRay(X + X0, Y, o, d);
    // Centres the view on the picked pixel. For a width of 400, a half width of 2 becomes 0.05, so
    // one pixel covers the same 0.01 as before.
    View->Target = TVector3{o.x, o.y, 0};
    // Pixels stay square: ten of them across the narrowed view.
    View->OrthoHalfWidth *= 10 / W;
    ref = View->CameraToModel(TVector3{0, 0, 1000});
  } else {
    TMatrix3 M;
    TVector3 goal;
    TurnTowardsPixel(X, Y, M, goal);
    View->CameraRotation = MulMM(View->CameraRotation, M);
    // The camera turns about the eye (at the target plus the distance on the
    // viewing axis), which stays where it is for any target depth.
    const TVector3 DistanceAxis{0, 0, View->Distance};
    View->Target = VecDiff(MulMTV(M, VecSum(saved.Target, DistanceAxis)), DistanceAxis);
    // Ten pixels' share of the angle: 40 degrees over a height of 480 becomes about 0.83.
    View->FieldOfView = View->FieldOfView * 10 / H;
  }
  // The picked pixel is now at the centre of the small viewport, which is why ParseFeedback is
  // given 5, 5.
  View->SetViewport(0, 0, 10, 10);

  TBasicElement* result = nullptr;
  TFeedbackPick pick;
  {
    std::vector<GLfloat> buffer;  // released on every path
    GLint count = 0;
    // Puts the view back on every way out, including an exception from DrawScene. It is declared
    // after the buffer and so destroyed before it: GL leaves feedback mode while the memory it
    // writes to still exists.
    struct TRestore {
      TAnimationWindow* W;
      TViewGeometry Saved;
      ~TRestore() {
        if (W->View->FeedbackMode) glRenderMode(GL_RENDER);
        W->View->FeedbackMode = false;
        static_cast<TViewGeometry&>(*W->View) = Saved;
        W->View->ApplyProjection();
      }
    } restore{this, saved};
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (FeedbackBufferSize > 1000000) {
        FeedbackBufferSize = 10000;
        count = 0;
        break;
      }
      buffer.assign(size_t(FeedbackBufferSize), 0);
      // GL needs the buffer before the switch to feedback mode and refuses a new one during it, so
      // each attempt sets it up first.
      glFeedbackBuffer(FeedbackBufferSize, GL_4D_COLOR_TEXTURE, buffer.data());
      glRenderMode(GL_FEEDBACK);
      View->FeedbackMode = true;
      DrawScene();
      // Drawing code can break off the pass by clearing FeedbackMode; what was recorded is then
      // thrown away.
      if (!View->FeedbackMode) {
        glRenderMode(GL_RENDER);
        count = 0;
        break;
      }
      count = glRenderMode(GL_RENDER);
      View->FeedbackMode = false;
      if (count >= 0) break;  // negative: the buffer overflowed
      FeedbackBufferSize *= 2;
      count = 0;
    }
    View->FeedbackMode = false;
    if (count > 0) pick = ParseFeedback(*View, buffer.data(), count, ref, 5, 5);
  }
  // Shown after the block above has restored the view, because a modal box lets the window
  // repaint.
  if (!pick.Error.empty()) ShowMessageBox(pick.Error, mtError, TMsgDlgButtons{mbOK});
  if (pick.Found) {
    if (pick.Name.SinglePoint) {
      // The returned object is shared, so the next pick of a single point overwrites this index.
      SinglePoint().Index = pick.Name.PointIndex;
      result = &SinglePoint();
    } else {
      // The name list holds untyped pointers. They must have been stored as TBasicElement pointers
      // for this cast to be valid.
      result = static_cast<TBasicElement*>(const_cast<void*>(View->Names.Object(pick.Name.Index)));
    }
    if (result) {
      P = pick.P;
      // For a body the point is returned in the body's own axes: a hit at (3, 0, 0) on an unturned
      // body at (1, 0, 0) gives (2, 0, 0).
      if (auto* body = dynamic_cast<TBody*>(result))
        P = MulMTV(body->Rotation, VecDiff(P, body->Position));
    }
  }
  return result;
}

// --- links of joints and forces -------------------------------------------------

std::function<bool(const TBasicElement* Body, const TVector3& Local, TVector3& Global)>
    BodyPointService;
bool SkipIncompleteExternalLinks = false;

namespace {

// The installed service goes first; if it is absent or returns false, the body's stored placement
// is used. Base0 has no placement to apply, so its local points are already global.
TVector3 GlobalPoint(const TBody* Body, const TVector3& Local) {
  TVector3 r;
  if (BodyPointService && BodyPointService(Body, Local, r)) return r;
  if (Body == Base0) return Local;
  return VecSum(Body->Position, MulMV(Body->Rotation, Local));
}

}  // namespace

void TAnimationWindow::DrawJoint(TBasicElement* Element, bool Selected) {
  auto* L = dynamic_cast<TBiLinkElement*>(Element);
  if (!L) return;
  // A joint's data element is drawn under its joint's name.
  TBasicElement* Name = L->IsJointData() && L->Owner ? L->Owner : L;
  if (SkipIncompleteExternalLinks && L->IsExternalLink() && !L->IsLinkComplete()) return;
  TBody* B1 = L->Body1;
  TBody* B2 = L->GetBody2();
  TVXSimpleObject* M = L->OwnerModel();
  // A link without a graphic, with a missing body or model, or with an index past the model's list
  // is passed over silently.
  if (L->GraphicIndex < 0 || !B1 || !B2 || !M || L->GraphicIndex >= M->GraphicObjects.Count())
    return;
  TInpGraphicObject* G = M->GraphicObjects.Object(L->GraphicIndex);
  const TVector3 P1 = GlobalPoint(B1, L->PointVector[0]);
  TVector3 Local;
  L->GetAttachVector(2, Local);
  const TVector3 P2 = GlobalPoint(B2, Local);
  DrawStretchedObject(G, P1, VecDiff(P2, P1), Name, Selected || L->Selected);
}

// --- vectors ----------------------------------------------------------------------

void TAnimationWindow::ShapeArrow(TInpGraphicObject* Arrow, double L) const {
  // Rewrites the arrow's mesh vertices for length L along Z, so that the head keeps its size
  // whatever the length. It relies on the order of the elements: head, shaft and, if present, a
  // ring. The vertices stay changed, so DrawVector calls this before each drawing.
  if (!Arrow || Arrow->Elements.size() < 2) return;
  const double A = VectorScales[7], R = VectorScales[8], V = VectorScales[9];
  const double pi = std::numbers::pi;
  auto Ring = [](TGraphicElement& E, int32_t& n) -> std::vector<TVector3>* {
    const auto* C = E.Kind == gekCylinder ? E.ParamsAs<ICylRec>() : nullptr;
    if (!C || !E.Mesh) return nullptr;
    // A cylinder's vertices are taken as a lower ring followed by an upper one. Each has one
    // vertex more than npc, since the last repeats the first to close the circle.
    n = C->npc + 1;
    if (E.Mesh->Vertices.size() < size_t(2 * n)) return nullptr;
    return &E.Mesh->Vertices;
  };
  int32_t n = 0;
  // The head fills the last A of the length. An arrow shorter than A is all head and shrinks in
  // proportion: at L = A / 2 its base radius is R / 2, at z = 0. The upper ring keeps its x and y.
  if (std::vector<TVector3>* H = Ring(*Arrow->Elements[0], n)) {
    const int32_t npc = n - 1;
    for (int32_t j = 0; j < n; ++j) {
      const double th = 2 * pi * j / npc;
      (*H)[size_t(j)] = L >= A ? TVector3{R * std::cos(th), R * std::sin(th), L - A}
                               : TVector3{R * L / A * std::cos(th), R * L / A * std::sin(th), 0};
      (*H)[size_t(n + j)].z = L;
    }
  }
  if (std::vector<TVector3>* S = Ring(*Arrow->Elements[1], n)) {
    const int32_t npc = n - 1;
    for (int32_t j = 0; j < n; ++j) {
      const double th = 2 * pi * j / npc;
      // The shaft runs from 0 to the base of the head; when the head takes the whole length, the
      // shaft collapses into one point.
      if (L >= A) {
        (*S)[size_t(j)] = TVector3{V * std::cos(th), V * std::sin(th), 0};
        (*S)[size_t(n + j)] = TVector3{V * std::cos(th), V * std::sin(th), L - A};
      } else {
        (*S)[size_t(j)] = (*S)[size_t(n + j)] = TVector3{};
      }
    }
  }
  if (Arrow->Elements.size() >= 3) {
    TGraphicElement& E = *Arrow->Elements[2];
    const auto* P = E.Kind == gekParametrical ? E.ParamsAs<IParRec>() : nullptr;
    if (P && E.Mesh && P->np1 > 1 && P->np2 > 1 &&
        E.Mesh->Vertices.size() >= size_t(P->np1) * size_t(P->np2)) {
      for (int32_t k = 0; k < P->np1; ++k)
        for (int32_t l = 0; l < P->np2; ++l) {
          TVector3& v = E.Mesh->Vertices[size_t(k * P->np2 + l)];
          // The ring's centre lies at L - 1.5 * A and its tube radius is 0.5 * V, so below this
          // length it would reach under the arrow's start. With A = 2 and V = 0.4 it appears from
          // 3.2 on.
          if (L < 1.5 * A + 0.5 * V) {
            v = TVector3{};
            continue;
          }
          const double phi = 2 * pi * k / (P->np1 - 1), psi = 2 * pi * l / (P->np2 - 1);
          const double rho = 2 * V + 0.5 * V * std::cos(phi);
          v = TVector3{rho * std::cos(psi), rho * std::sin(psi),
                       L - 1.5 * A + 0.5 * V * std::sin(phi)};
        }
    }
  }
}

// Turns a vector into an arrow: length by Scale, shape by ShapeArrow, direction by a turn of the Z
// axis. The matrix isn't stretched as in DrawStretchedObject, which would also stretch the head. A
// vector of (0, 0, 50) with a scale of 10 gives an arrow of length 5; the length is cut at 200.
void TAnimationWindow::DrawVector(TAVector* Vector, TBasicElement* Name) {
  if (!Vector || !Vector->Visible || !Vector->Arrow) return;
  Vector->SetColor(Vector->Color);
  if (Vector->Scale == 0) return;
  const TVector3 d = VecScaled(Vector->Vector, 1 / Vector->Scale);
  double L = VecLength(d);
  if (L == 0) return;
  const TVector3 u = VecScaled(d, 1 / L);
  L = std::min(L, 200.0);
  if (L < 1e-6) return;
  const double pi = std::numbers::pi;
  TMatrix3 T = TViewGeometry::IdentityMatrix();
  if (std::fabs(u.z - 1) <= 1e-5) {
  } else if (std::fabs(u.z + 1) <= 1e-5) {
    T = ElementaryRotation(1, pi);
  } else {
    // The axis is perpendicular to both Z and u. For u = (1, 0, 0) it is (0, 1, 0), and a quarter
    // turn about it takes Z onto X.
    T = MatRotationAxis(TVector3{-u.y, u.x, 0}, std::fabs(u.z) < 1e-5 ? pi / 2 : std::acos(u.z));
  }
  ShapeArrow(Vector->Arrow, L);
  DrawGraphicObject(Vector->Arrow, T, VecSum(Vector->Origin, Vector->Offset), false, false, Name);
}
