// The windows of the user control panel: the Qt controls behind the panel's
// items and the player window in which the items work during a
// simulation; InstallControlPanelWindows wires the panel to the program.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "sim/shell/CustomControlPanel.h"

#include <QLabel>
#include <QRadioButton>

// The Qt control of one item. Values the item pushes are shown with the
// control's signals blocked, so only the user's actions reach the item.
class TQtControlView : public TVXControlView {
 public:
  TQtControlView(TVXCustomControl* Item, QWidget* Parent);
  ~TQtControlView() override;
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  void GetBounds(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height) const override;
  void SetVisible(bool Visible) override;
  void SetEnabled(bool Enabled) override;
  bool IsEnabled() const override;
  void UpdateFromItem() override;
  bool IsChecked() const override;
  int32_t TextHeight() const override;

  QWidget* Widget() const { return FWidget; }
  QLabel* ValueLabel() const { return FValueLabel; }
  std::vector<QRadioButton*> RadioButtons() const;

 private:
  TVXCustomControl* FItem;
  QPointer<QWidget> FWidget;
  QPointer<QLabel> FValueLabel;  // track bars: the value right of the slider
  std::vector<QPointer<QRadioButton>> FButtons;
  void PlaceValueLabel();
};

// The player: the panel's items in run mode.
class TFormCPPlayer : public QWidget, public TControlPanelWindow {
 public:
  explicit TFormCPPlayer(QWidget* Parent = nullptr);
  ~TFormCPPlayer() override;
  TCustomControlPanel* Panel = nullptr;
  void AttachPanel();
  // The window as the main window shows it (its MDI frame when it has one).
  QWidget* Frame();

  void ShowWindow() override;
  void CloseFromPanel() override;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  bool FClosingFromPanel = false;
};

// Installs the panel's hooks: the identifier and library messages through
// the data module, the player as an MDI child of the main window, the
// main window's commands, the "with ctrlpanel;" section of the run
// configuration and the run observer.
void InstallControlPanelWindows();
// Takes every hook of InstallControlPanelWindows away again (the tests).
void UninstallControlPanelWindows();
