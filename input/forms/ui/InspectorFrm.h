// The pane of the model window that holds the page form's data.
#pragma once

#include <QCheckBox>
#include <QDockWidget>

#include <functional>

// The pane that holds the data panel of the current page form.
class TInspectorForm : public QDockWidget {
  Q_OBJECT
 public:
  explicit TInspectorForm(QWidget* Owner);
  QWidget* PanelForData = nullptr;
  QCheckBox* chkStayOnTop = nullptr;
  std::function<void(QDockWidget*)> OnClose;
  // Switches a floating inspector between normal and stay-on-top.
  void chkStayOnTopClick();
  void UpdateContents() { FitTabs(); }
  // Every tab bar of the pane shows its tabs whole, none behind scroll
  // arrows: a bar asks the width of all its tabs, and the pane grows to it.
  void FitTabs();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};
