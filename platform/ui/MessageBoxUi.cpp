#include "platform/ui/MessageBoxUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "platform/ui/ChildWindows.h"

namespace {

const char* const kKindProperty = "vxButtonKind";

struct TButtonInfo {
  TMsgDlgBtn Kind;
  const char* Name;
  const char* Caption;
};

// Captions in the language of the programs' windows.
constexpr TButtonInfo kButtons[] = {
    {mbYes, "Yes", "&Да"},
    {mbNo, "No", "&Нет"},
    {mbOK, "OK", "OK"},
    {mbCancel, "Cancel", "Отмена"},
    {mbAbort, "Abort", "&Прервать"},
    {mbRetry, "Retry", "&Повторить"},
    {mbIgnore, "Ignore", "П&ропустить"},
    {mbAll, "All", "&Все"},
    {mbNoToAll, "NoToAll", "Н&ет для всех"},
    {mbYesToAll, "YesToAll", "Д&а для всех"},
    {mbHelp, "Help", "&Справка"},
};

std::function<void(int32_t)>& HelpHandler() {
  static std::function<void(int32_t)> handler;
  return handler;
}

QString TitleOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return QStringLiteral("Предупреждение");
    case mtError:
      return QStringLiteral("Ошибка");
    case mtInformation:
      return QStringLiteral("Информация");
    case mtConfirmation:
      return QStringLiteral("Подтверждение");
    case mtCustom:
      break;
  }
  return QCoreApplication::applicationName();
}

QMessageBox::Icon IconOf(TMsgDlgType t) {
  switch (t) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

const char* const kClosedProperty = "vxClosedByWindow";

// The box answers its window's close button with Cancel whatever buttons it
// has, and Esc only through the button that the request names for it (the
// plain QMessageBox refuses to close without an escape button, and takes a
// single button or No for one).
class TQtMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  QPushButton* EscButton = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override {
    setProperty(kClosedProperty, true);
    e->accept();
    QDialog::done(mrCancel);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->matches(QKeySequence::Cancel) || e->key() == Qt::Key_Escape) {
      if (EscButton != nullptr) EscButton->click();
      e->accept();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
};

}  // namespace

QMessageBox* CreateQtMessageBox(const TMessageBoxRequest& r, QWidget* parent) {
  auto* box = new TQtMessageBox(parent);
  box->setWindowTitle(TitleOf(r.DlgType));
  box->setIcon(IconOf(r.DlgType));
  box->setText(QString::fromStdString(r.Text));
  box->setTextFormat(Qt::PlainText);

  // One role for every button keeps them in kind order, left to right.
  const int32_t def = DefaultButtonOf(r.Buttons);
  const int32_t esc = CancelButtonOf(r.Buttons);
  for (const TButtonInfo& info : kButtons) {
    if (!r.Buttons.Contains(info.Kind)) continue;
    auto* b = new QPushButton(QString::fromUtf8(info.Caption));
    b->setObjectName(QString::fromUtf8(info.Name));
    b->setProperty(kKindProperty, static_cast<int>(info.Kind));
    box->addButton(b, QMessageBox::ActionRole);
    if (info.Kind == def) box->setDefaultButton(b);
    if (info.Kind == esc) {
      box->setEscapeButton(b);
      box->EscButton = b;
    }
  }
  if (r.Buttons.Empty()) {
    // A box must offer a way out; this one answers as the closed window.
    auto* b = new QPushButton(QStringLiteral("Закрыть"));
    b->setObjectName(QStringLiteral("Close"));
    b->setProperty(kKindProperty, -1);
    box->addButton(b, QMessageBox::ActionRole);
    box->setEscapeButton(b);
    box->EscButton = b;
  }
  if (r.HasCheckBox) {
    auto* cb = new QCheckBox(QString::fromStdString(r.CheckCaption));
    cb->setObjectName(QStringLiteral("CheckBox"));
    cb->setChecked(false);
    box->setCheckBox(cb);
  }
  return box;
}

QWidget* LastingActiveWindow() {
  QWidget* W = QApplication::activeWindow();
  while (W != nullptr &&
         ((W->windowFlags() & Qt::Popup) == Qt::Popup || W->property(kClosesOnDeactivate).toBool()))
    W = W->parentWidget() != nullptr ? W->parentWidget()->window() : nullptr;
  return W;
}

TMessageBoxAnswer ShowQtMessageBox(const TMessageBoxRequest& r) {
  // The box goes with its owner: should the owner go while the box is up,
  // the box is not deleted twice.
  QWidget* const active = LastingActiveWindow();
  std::unique_ptr<QMessageBox> box(CreateQtMessageBox(r, active));
  QPointer<QMessageBox> alive(box.get());
  // Once the box is answered the keys go back to the window they went to
  // before it, or to the main window when none was active (a box of the
  // opening at start-up): without a window manager nobody else gives the
  // focus back, and the main window's keys (F9) would do nothing.
  QPointer<QWidget> back(active != nullptr ? active : ChildWindowOwner());
  struct TGiveBack {
    QPointer<QWidget>& To;
    QPointer<QMessageBox>& Box;
    ~TGiveBack() {
      QWidget* M = QApplication::activeModalWidget();
      if (To.isNull() || !To->isVisible() || (M != nullptr && M != To->window())) return;
      // Only where the keys went nowhere: no window, or still the box.
      QWidget* Now = QApplication::activeWindow();
      if (Now != nullptr && (Box.isNull() || Now != Box.data()) && Now->isVisible()) return;
      To->window()->activateWindow();
    }
  } giveBack{back, alive};
  if (r.X >= 0 || r.Y >= 0) {
    box->adjustSize();
    QRect area(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    const QSize size = box->sizeHint();
    const int x = r.X >= 0 ? r.X : area.x() + (area.width() - size.width()) / 2;
    const int y = r.Y >= 0 ? r.Y : area.y() + (area.height() - size.height()) / 2;
    box->move(x, y);
  }
  TMessageBoxAnswer answer{mrCancel, false};
  for (;;) {
    box->setProperty(kClosedProperty, false);
    box->exec();
    if (alive.isNull()) {
      (void)box.release();
      return TMessageBoxAnswer{mrCancel, false};
    }
    QAbstractButton* clicked = box->clickedButton();
    const bool closed = box->property(kClosedProperty).toBool();
    const int kind = clicked && !closed ? clicked->property(kKindProperty).toInt() : -1;
    if (kind == mbHelp) {
      if (HelpHandler()) HelpHandler()(r.HelpCtx);
      continue;
    }
    answer.ModalResult = kind >= 0 ? ModalResultOf(static_cast<TMsgDlgBtn>(kind)) : mrCancel;
    break;
  }
  if (QCheckBox* cb = box->checkBox()) answer.Checked = cb->isChecked();
  return answer;
}

void InstallQtMessageBoxHook() { SetMessageBoxHook(ShowQtMessageBox); }

void SetMessageBoxHelpHandler(std::function<void(int32_t)> handler) {
  HelpHandler() = std::move(handler);
}
