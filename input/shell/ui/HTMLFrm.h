// The lesson pane of VxInput: a dockable browser of local help pages with a
// tool panel (back, forward, stop, refresh, the address) that either stays
// at the top (pinned) or slides in when the mouse touches the pane's top
// strip and goes again when the mouse leaves it.
#pragma once

#include <QDockWidget>

#include <string>

class QComboBox;
class QLabel;
class QTextBrowser;
class QTimer;
class QToolButton;
class QVBoxLayout;

class THTMLForm : public QDockWidget {
  Q_OBJECT
 public:
  explicit THTMLForm(QWidget* Owner);
  ~THTMLForm() override;

  QTextBrowser* WebBrowser = nullptr;
  QWidget* PanelSencetive = nullptr;
  QWidget* PanelTools = nullptr;
  QToolButton *BtnLocked = nullptr, *sbtnBack = nullptr, *sbtnForward = nullptr,
              *sbtnStop = nullptr, *sbtnRefresh = nullptr;
  QComboBox* edFileName = nullptr;
  QTimer* TimerPullUp = nullptr;

  std::string Address;
  bool Locked = false;

  // Shows an address (a file or a URL); it joins the address list.
  void Load(const std::string& AAddress);
  void SetLocked(bool Value);
  // Unpinned: the mouse on the top strip slides the tool panel in, or takes
  // a visible one away.
  void PanelSencetiveMouseMove();
  // The timer: a visible tool panel goes when the mouse (global position) is
  // more than 3 pixels outside it.
  void TimerPullUpTimer(const QPoint& Mouse);
  // The first lesson page: help/lessons.html of the installation.
  static std::string FirstLessonPage();
  // The page of lesson Topic (1 to 5): help/lesson<Topic>.html.
  static std::string LessonPage(int Topic);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PlaceTools();
  QWidget* FBody = nullptr;
  QVBoxLayout* FLayout = nullptr;
};
