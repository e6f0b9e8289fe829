/*
 * Shows the program's name and version in a panel that can swap them for a rolling list of
 * credits. Construction builds the controls and fills the credit lines; showing the box builds the
 * caption, so Program must be set between the two. Presses on the caption, the panel or the bare
 * dialog meet in TSecretPanel::Activate, which does the swap, and the handlers keep one press from
 * arriving there twice. The two address links go out through OpenAddress.
 */
#include "apps/common/ui/About.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "foundation/LangTable.h"
#include "platform/Desktop.h"

namespace {
constexpr int32_t TextNothingOpensAddress = 91643;
QString Text(int32_t Id) { return QString::fromStdString(LoadString(Id)); }
// The maker's page or mail address in the user's browser or mail program;
// a desktop without one says so, naming the address.
void OpenAddress(const std::string& Address) {
  OpenOnDesktop(Address, FormatText(LoadString(TextNothingOpensAddress), {Address}));
}
}  // namespace

const char* const TFormAbout::MakerWebPage = "https://tarnex.example.org";
const char* const TFormAbout::MakerEmail = "support@tarnex.example.org";

TSecretPanel::TSecretPanel(QWidget* Parent) : QWidget(Parent) {
  FTimer = new QTimer(this);
  FTimer->setInterval(40);
  // One pixel every 40 ms. A round is the height of the lines plus that of the panel: 12 lines of
  // 15 pixels in a panel of 130 give 310 steps, about 12 seconds. The lower bound of 1 keeps the
  // modulo from dividing by zero.
  connect(FTimer, &QTimer::timeout, this, [this] {
    const int32_t total = int32_t(Lines.size()) * fontMetrics().height() + height();
    FOffset = (FOffset + 1) % std::max(total, 1);
    update();
  });
}

void TSecretPanel::Activate() {
  FActive = !FActive;
  // The credits start again from below the bottom edge, not from where they were stopped.
  FOffset = 0;
  if (LabelCaption) LabelCaption->setVisible(!FActive);
  if (FActive)
    FTimer->start();
  else
    FTimer->stop();
  update();
}

void TSecretPanel::paintEvent(QPaintEvent*) {
  if (!FActive) return;
  QPainter p(this);
  const int32_t h = fontMetrics().height();
  // At offset 0 the first line lies just under the bottom edge; a tick lifts the lines by one
  // pixel until the last has all but left at the top.
  int32_t y = height() - FOffset;
  for (const QString& line : Lines) {
    p.drawText(QRect(0, y, width(), h), Qt::AlignHCenter, line);
    y += h;
  }
}

// The press is not handed on: the dialog's own handler would toggle the panel back.
void TSecretPanel::mousePressEvent(QMouseEvent*) { Activate(); }

TFormAbout::TFormAbout(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QString::fromUtf8("О программе..."));
  InputBuild = ProgramKind == 1;
  ImageIcon = new QLabel(this);
  ImageIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  // Without tracking, moves reach the label only while a button is held, and pointing at the
  // picture would start nothing.
  ImageIcon->setMouseTracking(true);
  ImageIcon->installEventFilter(this);
  SecretPanelDevelopers = new TSecretPanel(this);
  SecretPanelDevelopers->setMinimumSize(300, 130);
  LabelCaption = new QLabel(SecretPanelDevelopers);
  LabelCaption->setAlignment(Qt::AlignCenter);
  LabelCaption->installEventFilter(this);
  SecretPanelDevelopers->LabelCaption = LabelCaption;
  auto* panelLayout = new QVBoxLayout(SecretPanelDevelopers);
  panelLayout->addWidget(LabelCaption);
  Bevel = new QFrame(this);
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  lInternet = new QLabel(QString("<a href=\"%1\">%1</a>").arg(MakerWebPage), this);
  lEmail = new QLabel(QString("<a href=\"mailto:%1\">%1</a>").arg(MakerEmail), this);
  for (QLabel* l : {lInternet, lEmail}) l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(lInternet, &QLabel::linkActivated, this, [this] { lInternetClick(); });
  connect(lEmail, &QLabel::linkActivated, this, [this] { lEmailClick(); });
  BtnClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(ImageIcon, 0, Qt::AlignTop);
  top->addWidget(SecretPanelDevelopers, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Bevel);
  layout->addWidget(lInternet);
  layout->addWidget(lEmail);
  layout->addWidget(BtnClose, 0, Qt::AlignRight);
  BtnClose->setFocus();
  // Comes last, since it writes into the panel made above.
  FormCreate();
}

void TFormAbout::FormCreate() {
  // Set back here, so a caller's value counts only when given after construction.
  Program = 0;
  SecretPanelDevelopers->Lines = {QString(), QString(), Text(464), QString(), QString(), Text(433),
                                  Text(434), QString(), Text(435), Text(436), Text(437), Text(438)};
}

void TFormAbout::FormShow() {
  // Built anew at every show, from Program as it stands then.
  QStringList lines;
  lines << Text(441) << Text(Program == 0 ? 442 : 443);
  if (InputBuild) lines << QString();
  lines << Text(444).replace("%s", "3.0") << Text(445) << Text(446);
  if (InputBuild) lines << QString();
  lines << Text(447);
  CaptionText = lines.join("\n\r");
  // A label shows the carriage returns as nothing; the lines stay.
  LabelCaption->setText(lines.join("\n"));
  LabelCaption->setMinimumSize(LabelCaption->sizeHint());
  // The panel's own minimum is no smaller than the caption it holds.
  SecretPanelDevelopers->setMinimumSize(SecretPanelDevelopers->minimumSize().expandedTo(
      SecretPanelDevelopers->layout()->minimumSize()));
  // The box grows to the caption's lines.
  layout()->activate();
  resize(size().expandedTo(minimumSizeHint()));
}

void TFormAbout::LabelCaptionClick() { SecretPanelDevelopers->Activate(); }

void TFormAbout::ImageIconMouseMove() {
  // Starts the credits but never stops them; a toggle on every move would flicker.
  if (!SecretPanelDevelopers->Active()) SecretPanelDevelopers->Activate();
}

void TFormAbout::lInternetClick() { OpenAddress(MakerWebPage); }

void TFormAbout::lEmailClick() { OpenAddress(std::string("mailto:") + MakerEmail); }

void TFormAbout::showEvent(QShowEvent* E) {
  FormShow();
  QDialog::showEvent(E);
}

void TFormAbout::mousePressEvent(QMouseEvent* E) {
  LabelCaptionClick();
  QDialog::mousePressEvent(E);
}

bool TFormAbout::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == LabelCaption && E->type() == QEvent::MouseButtonPress) {
    LabelCaptionClick();
    // Used up here, or the press would go on to the panel under the label and toggle it again.
    return true;
  }
  if (Watched == ImageIcon && E->type() == QEvent::MouseMove) ImageIconMouseMove();
  return QDialog::eventFilter(Watched, E);
}
