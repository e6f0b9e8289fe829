/*
 * Implements small panels and an expression edit whose inner button shows the kind of expression.
 * SetExpressionType picks a glyph from the resources and hands it to the button as its icon; the
 * button paints that icon, and its click leaves the edit as the ButtonClick signal. The panels
 * pass visibility changes and painting on to handlers that may be unset.
 */
#include "foundation/ui/VXComps.h"

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QToolButton>

// Resources of a static library are registered by hand, once.
static void InitVXCompsResources() {
  // The local static runs the registration on the first call only. The macro declares an external
  // function, so it has to be used outside any namespace.
  static const bool done = [] {
    Q_INIT_RESOURCE(VXComps);
    return true;
  }();
  (void)done;
}

TDockedPanel::TDockedPanel(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TDockedPanel::setVisible(bool visible) {
  // isVisible is also false while a parent is hidden, so the handler then runs for a request to
  // show and not for one to hide.
  if (visible != isVisible() && onSetUnvisible) onSetUnvisible(this);
  QFrame::setVisible(visible);
}

TVXPanel::TVXPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void TVXPanel::paintEvent(QPaintEvent*) {
  // The handler runs inside the paint event, the time when a QPainter may be opened on the panel.
  if (OnPanelDraw) OnPanelDraw(this);
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint,
                         QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(hint));
  b->setAutoRaise(true);
  b->setIcon(QApplication::style()->standardIcon(icon));
  return b;
}

const char* GlyphResourceName(TExpressionType Kind) {
  switch (Kind) {
    case etConstant:
      return "IMC";
    case etTimeFunction:
      return "IMT";
    case etBFrcExpression:
    case etParGoExpression:
    case etCurveExpression:
      return "IMP";
    case etNumeric:
      return "IMN";
    case etAdvancedConst:
      return "IMA";
  }
  // A value outside the enumeration gets the glyph of a constant.
  return "IMC";
}

QPixmap ExpressionGlyph(TExpressionType Kind) {
  // The resources must be registered before the pixmap is looked up, or it comes back null.
  InitVXCompsResources();
  return QPixmap(QString(":/vxcomps/") + GlyphResourceName(Kind));
}

TVXEditButton::TVXEditButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::ArrowCursor);
  // Without focus of its own, a click on the button leaves the keyboard focus in the edit.
  setFocusPolicy(Qt::NoFocus);
}

QSize TVXEditButton::sizeHint() const { return QSize(TVxEdit::ButtonWidth, TVxEdit::ButtonWidth); }

void TVXEditButton::Paint(QImage& Image) const {
  const int w = Image.width(), h = Image.height();
  QPainter p(&Image);
  p.fillRect(0, 0, w, h, palette().color(QPalette::Base));
  // The glyph's middle, centred; the disabled look greys it.
  QPixmap glyph = icon().pixmap(QSize(20, 20));
  if (!isEnabled()) {
    // The style reads the palette of the option: a null option crashes it.
    QStyleOption Opt;
    Opt.initFrom(this);
    glyph = style()->generatedIconPixmap(QIcon::Disabled, glyph, &Opt);
  }
  if (!glyph.isNull()) {
    // A pressed button shifts its glyph one pixel right and down.
    const int dx = isDown() ? 1 : 0;
    // A glyph wider than the face gets a negative offset and is cut on both sides: 20 pixels on a
    // face of 11 start at -4, so columns 4 to 14 show.
    p.drawPixmap((w - glyph.width()) / 2 + dx, (h - glyph.height()) / 2 + dx, glyph);
  }
  // Silver lines down both sides; the top and bottom edges stay open.
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawLine(0, 0, 0, h - 1);
  p.drawLine(w - 1, 0, w - 1, h - 1);
}

void TVXEditButton::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  Paint(image);
  QPainter(this).drawImage(0, 0, image);
}

TVxEdit::TVxEdit(QWidget* parent) : QLineEdit(parent), FButton(new TVXEditButton(this)) {
  FButton->setGeometry(0, 0, ButtonWidth, ButtonWidth);
  connect(FButton, &QAbstractButton::clicked, this, &TVxEdit::ButtonClick);
  // Keeps the text and the cursor from running under the button.
  setTextMargins(0, 0, ButtonWidth, 0);
  // The field's initial value sets no icon, so this call loads the first glyph.
  SetExpressionType(etConstant);
}

void TVxEdit::SetExpressionType(TExpressionType Value) {
  FExpressionType = Value;
  FButton->setIcon(QIcon(ExpressionGlyph(Value)));
  FButton->update();
}

void TVxEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The button fills the inside of the frame at the right end.
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
  // With a width of 100 and a frame of 2 the button starts at 87 and ends at 97, leaving the
  // frame's two pixels free. The height stays at least 1 in a very low edit.
  FButton->setGeometry(width() - frame - ButtonWidth, frame, ButtonWidth,
                       std::max(1, height() - 2 * frame));
}

void ShowEditReadOnly(QLineEdit* Edit, bool ReadOnly) {
  Edit->setReadOnly(ReadOnly);
  const QPalette App = QApplication::palette(Edit);
  QPalette P = Edit->palette();
  const QColor Text = App.color(QPalette::Active, QPalette::WindowText);
  QColor Grey = App.color(QPalette::Disabled, QPalette::Text);
  // A palette whose disabled text is no lighter than its text lends no grey.
  if (qGray(Grey.rgb()) < qGray(Text.rgb()) + 64) Grey = QColor(109, 109, 109);
  // The disabled group is left alone, so a disabled edit keeps its own colour.
  for (const QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive})
    P.setColor(G, QPalette::Text, ReadOnly ? Grey : Text);
  Edit->setPalette(P);
}
