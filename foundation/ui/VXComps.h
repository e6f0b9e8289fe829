// Small panels shared by the windows of both programs.
#pragma once

#include <QFrame>
#include <QStyle>
#include <QWidget>
#include <functional>

class QToolButton;

// A panel that tells its owner when its visibility is about to change (the
// dockable content panel of the tool windows).
class TDockedPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TDockedPanel(QWidget* parent = nullptr);
  // Called, when assigned, before the panel is shown or hidden.
  std::function<void(TDockedPanel* Sender)> onSetUnvisible;
  void setVisible(bool visible) override;
};

// A panel whose drawing is left to OnPanelDraw: it draws nothing of its own
// beyond the background that the window erased.
class TVXPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVXPanel(QWidget* parent = nullptr);
  std::function<void(TVXPanel* Sender)> OnPanelDraw;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A flat tool button of a panel's tool row: object name, hint (UTF-8) and a
// standard icon of the style.
QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint,
                         QStyle::StandardPixmap icon);
