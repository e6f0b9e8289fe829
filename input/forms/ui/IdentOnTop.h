// The separate window of the identifier pane.
#pragma once

#include <QWidget>

#include <functional>

// The separate stay-on-top window of the identifier pane.
class TIdentStayOnTopForm : public QWidget {
  Q_OBJECT
 public:
  explicit TIdentStayOnTopForm(QWidget* Owner);
  std::function<void()> OnDestroyed;
  ~TIdentStayOnTopForm() override;
};
