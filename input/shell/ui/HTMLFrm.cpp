/*
 * Shows help pages in a dockable text browser with a tool panel that is either fixed above the
 * page or pops up over it. Addresses from the box, its history and the docking handler go through
 * Load, which records the current one for the refresh button. While the panel is not locked,
 * entering the thin strip at the top shows it, and a timer hides it once the mouse has left.
 * SetLocked switches between the two modes and needs all the widgets to exist, so the constructor
 * calls it last.
 */
#include "input/shell/ui/HTMLFrm.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/Globals.h"

namespace fs = std::filesystem;

THTMLForm::THTMLForm(QWidget* Owner) : QDockWidget(Owner) {
  setObjectName("HTMLForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  FBody = new QWidget(this);
  FLayout = new QVBoxLayout(FBody);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  PanelSencetive = new QWidget(FBody);
  // Three pixels are enough to catch the mouse; the Enter event arrives through the event filter
  // installed below.
  PanelSencetive->setFixedHeight(3);
  PanelSencetive->setMouseTracking(true);
  PanelSencetive->installEventFilter(this);
  FLayout->addWidget(PanelSencetive);

  PanelTools = new QFrame(FBody);
  auto* Tools = new QHBoxLayout(PanelTools);
  Tools->setContentsMargins(2, 2, 2, 2);
  const auto Button = [this, Tools](const char* Text) {
    auto* B = new QToolButton(PanelTools);
    B->setText(QString::fromUtf8(Text));
    Tools->addWidget(B);
    return B;
  };
  BtnLocked = Button("•");
  BtnLocked->setToolTip(QString::fromUtf8("Всплывающая/закрепленная панель"));
  sbtnBack = Button("<");
  sbtnForward = Button(">");
  sbtnStop = Button("x");
  sbtnRefresh = Button("↻");
  Tools->addWidget(new QLabel(QString::fromUtf8("Файл"), PanelTools));
  edFileName = new QComboBox(PanelTools);
  edFileName->setEditable(true);
  // Load adds the addresses itself and checks for duplicates, so the box must not insert typed
  // text on its own.
  edFileName->setInsertPolicy(QComboBox::NoInsert);
  edFileName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Enter reaches the box itself (its line edit hands it the focus) or,
  // typed into the line edit, the line edit.
  edFileName->installEventFilter(this);
  edFileName->lineEdit()->installEventFilter(this);
  Tools->addWidget(edFileName, 1);
  // The panel is a child of FBody but not yet in its layout, which lets it lie over the page.
  PanelTools->hide();

  WebBrowser = new QTextBrowser(FBody);
  WebBrowser->setOpenExternalLinks(true);
  FLayout->addWidget(WebBrowser, 1);
  setWidget(FBody);

  TimerPullUp = new QTimer(this);
  TimerPullUp->setInterval(200);
  connect(TimerPullUp, &QTimer::timeout, this, [this] { TimerPullUpTimer(QCursor::pos()); });
  connect(BtnLocked, &QToolButton::clicked, this, [this] { SetLocked(!Locked); });
  // Back, forward, stop and refresh never report a failure.
  connect(sbtnBack, &QToolButton::clicked, WebBrowser, &QTextBrowser::backward);
  connect(sbtnForward, &QToolButton::clicked, WebBrowser, &QTextBrowser::forward);
  // Refresh reads the page anew: the browser keeps a source it shows
  // already, so the same address is reloaded, another one loaded.
  connect(sbtnRefresh, &QToolButton::clicked, this, [this] {
    if (Address.empty()) return;
    const QString A = QString::fromStdString(Address);
    // The same rule as in Load: an absolute path becomes a file URL, anything else is parsed as a
    // URL. If the two differed, the comparison below would miss the page already shown.
    const QUrl Url = fs::path(Address).is_absolute() ? QUrl::fromLocalFile(A) : QUrl(A);
    if (WebBrowser->source() == Url)
      WebBrowser->reload();
    else
      Load(Address);
  });
  // This signal comes from a choice by the user, not from changes made in code, so the box updates
  // inside Load do not start another load.
  connect(edFileName, &QComboBox::activated, this,
          [this](int I) { Load(edFileName->itemText(I).toStdString()); });
  // Docked in a window: the first lesson page.
  connect(this, &QDockWidget::topLevelChanged, this, [this](bool Floating) {
    if (!Floating && fs::exists(FirstLessonPage())) Load(FirstLessonPage());
  });
  SetLocked(false);
}

THTMLForm::~THTMLForm() = default;

std::string THTMLForm::FirstLessonPage() {
  return (fs::path(InstallRoot) / "help" / "lessons.html").string();
}

// Topic 3 gives help/lesson3.html under the install folder; the file need not exist.
std::string THTMLForm::LessonPage(int Topic) {
  return (fs::path(InstallRoot) / "help" / ("lesson" + std::to_string(Topic) + ".html")).string();
}

void THTMLForm::Load(const std::string& AAddress) {
  Address = AAddress;
  const QString A = QString::fromStdString(AAddress);
  const QUrl Url = fs::path(AAddress).is_absolute() ? QUrl::fromLocalFile(A) : QUrl(A);
  WebBrowser->setSource(Url);
  // An exact, case-sensitive search keeps each address in the history once, while paths that
  // differ only in case stay separate.
  if (edFileName->findText(A, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
    edFileName->addItem(A);
  edFileName->setEditText(A);
}

void THTMLForm::SetLocked(bool Value) {
  Locked = Value;
  // The button is not checkable, so its pressed look is set by hand to show the state.
  BtnLocked->setDown(Value);
  if (Value) {
    // The panel takes its place at the top and stays.
    FLayout->insertWidget(1, PanelTools);
    PanelSencetive->hide();
    TimerPullUp->stop();
    static_cast<QFrame*>(PanelTools)->setFrameShape(QFrame::NoFrame);
    PanelTools->show();
  } else {
    // Removing the panel from the layout does not change its parent, so PlaceTools can position it
    // freely inside FBody.
    FLayout->removeWidget(PanelTools);
    PanelTools->hide();
    PanelSencetive->show();
    static_cast<QFrame*>(PanelTools)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The panel is hidden at this point, so the first tick finds nothing to watch and stops the
    // timer again.
    TimerPullUp->start();
  }
}

void THTMLForm::PlaceTools() {
  const int H = PanelTools->sizeHint().height();
  // Leaves 4 pixels free on each side, just below the strip: a body 400 wide gives a panel 392
  // wide at x 4. The maximum keeps the width from going negative in a very narrow window.
  PanelTools->setGeometry(4, PanelSencetive->height(), std::max(0, FBody->width() - 8), H);
}

// Works as a toggle: a call while the panel is visible hides it. The event filter therefore calls
// it only when the panel is hidden.
void THTMLForm::PanelSencetiveMouseMove() {
  if (Locked) return;
  if (!PanelTools->isHidden()) {
    PanelTools->hide();
    TimerPullUp->stop();
    return;
  }
  PlaceTools();
  PanelTools->show();
  // The panel overlaps the browser, a sibling widget, and has to be above it to be seen.
  PanelTools->raise();
  TimerPullUp->start();
}

void THTMLForm::TimerPullUpTimer(const QPoint& Mouse) {
  if (Locked) return;
  if (PanelTools->isHidden()) {
    TimerPullUp->stop();
    return;
  }
  // Built in screen coordinates because the timer passes the global cursor position.
  const QRect Area(PanelTools->mapToGlobal(QPoint(0, 0)), PanelTools->size());
  // The 3 pixel margin reaches up over the strip's height, so the panel does not vanish while the
  // mouse is still on the strip that opened it.
  if (!Area.adjusted(-3, -3, 3, 3).contains(Mouse)) {
    PanelTools->hide();
    TimerPullUp->stop();
    update();
  }
}

bool THTMLForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == PanelSencetive && Event->type() == QEvent::Enter && PanelTools->isHidden())
    PanelSencetiveMouseMove();
  if ((Watched == edFileName || Watched == edFileName->lineEdit()) &&
      Event->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(Event)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
      Load(edFileName->currentText().toStdString());
      // Consumes the key so that the box does not act on the same Enter as well.
      return true;
    }
  }
  return QDockWidget::eventFilter(Watched, Event);
}

void THTMLForm::resizeEvent(QResizeEvent* Event) {
  QDockWidget::resizeEvent(Event);
  // No layout manages the floating panel, so its width is adjusted here; a locked one is resized
  // by FLayout.
  if (!Locked && !PanelTools->isHidden()) PlaceTools();
}
