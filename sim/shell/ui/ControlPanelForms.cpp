/*
 * Draws control panel items as Qt widgets, hosts them in a player window and connects both to the
 * rest of the shell through hooks. A view builds one main widget for its item. User input goes
 * from widget signals to the item, and UpdateFromItem carries the item's state back with signals
 * blocked, so the two directions do not feed each other. Mode 1 on an item means it is being
 * played, and the signal handlers test it before acting as a running control. The player works on
 * the single run-time panel, which the installed hooks open, refresh, save to the session
 * configuration and restore.
 */
#include "sim/shell/ui/ControlPanelForms.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "foundation/LangTable.h"
#include "foundation/ui/IconsDataModule.h"
#include "graphics3d/animation/ui/TrajectoryWindow.h"
#include "sim/shell/SessionConfig.h"
#include "sim/shell/ShellState.h"
#include "sim/shell/ui/ControlPanelEditor.h"
#include "sim/shell/ui/DmSimulation.h"
#include "sim/shell/ui/SimulationForm.h"
#include "sim/solvers/IntegrationSettings.h"

namespace fs = std::filesystem;

namespace {

// Gives null when the item is of another class, which lets UpdateFromItem try the classes one
// after another.
template <class T>
T* As(TVXCustomControl* I) {
  return dynamic_cast<T*>(I);
}

}  // namespace

// ---------------------------------------------------------------------------
// TQtControlView

TQtControlView::TQtControlView(TVXCustomControl* Item, QWidget* Parent) : FItem(Item) {
  // The handlers capture the bare item pointer, so the item must outlive its widget. Passing the
  // widget as the connection's context ends the connection with it. Mode is read when a signal
  // arrives, not when the widget is built, so one widget serves both playing and design.
  switch (Item->Kind()) {
    case TVXControlKind::Label:
      FWidget = new QLabel(Parent);
      break;
    case TVXControlKind::EditBox: {
      auto* S = new QDoubleSpinBox(Parent);
      S->setDecimals(5);
      QObject::connect(S, &QDoubleSpinBox::valueChanged, S, [Item](double V) {
        if (Item->Mode == 1) static_cast<TVXEditBox*>(Item)->EditChange(V);
      });
      FWidget = S;
      break;
    }
    case TVXControlKind::CheckBox: {
      auto* C = new QCheckBox(Parent);
      // clicked comes from the user's action and not from setChecked, so updating the box from the
      // item is not taken for a press. Outside mode 1 the press goes to OnEditorClick, if one is
      // set.
      QObject::connect(C, &QCheckBox::clicked, C, [Item] {
        if (Item->Mode == 1)
          static_cast<TVXCheckBox*>(Item)->ValueChanged();
        else if (Item->OnEditorClick)
          Item->OnEditorClick(Item);
      });
      FWidget = C;
      break;
    }
    case TVXControlKind::TrackBar: {
      auto* S = new QSlider(Qt::Horizontal, Parent);
      S->setTickPosition(QSlider::TicksBelow);
      S->setPageStep(1);
      // Runs for every position the slider passes, while sliderReleased below reports the end of a
      // drag separately. The tooltip shows the value belonging to the position, not the step
      // number.
      QObject::connect(S, &QSlider::valueChanged, S, [Item, S](int P) {
        if (Item->Mode != 1) return;
        auto* T = static_cast<TVXTrackBar*>(Item);
        T->TrackChange(P);
        S->setToolTip(Q(FormatG15(T->PositionValue(P))));
      });
      QObject::connect(S, &QSlider::sliderReleased, S, [Item] {
        if (Item->Mode == 1) static_cast<TVXTrackBar*>(Item)->TrackMouseUp();
      });
      FWidget = S;
      // The value label is a sibling of the slider rather than its child, so moving, showing,
      // enabling and deleting the slider must each be repeated for the label.
      FValueLabel = new QLabel(Parent);
      break;
    }
    case TVXControlKind::Button: {
      auto* B = new QPushButton(Parent);
      QObject::connect(B, &QPushButton::clicked, B, [Item] {
        if (Item->Mode == 1) static_cast<TVXButton*>(Item)->ButtonClick();
      });
      FWidget = B;
      break;
    }
    case TVXControlKind::RadioGroup:
      FWidget = new QGroupBox(Parent);
      break;
  }
  // Leaves the item's address on the widget, so that code holding only the widget can get back to
  // its item. The property does not own the item.
  FWidget->setProperty("vxItem", QVariant::fromValue<void*>(Item));
}

TQtControlView::~TQtControlView() {
  // Either widget may already be gone with its Qt parent; the pointer is then null and delete does
  // nothing. Radio buttons are children of the group box and go with it.
  delete FValueLabel.data();
  delete FWidget.data();
}

void TQtControlView::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  if (!FWidget) return;
  FWidget->setGeometry(Left, Top, Width, Height);
  PlaceValueLabel();
}

void TQtControlView::GetBounds(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height) const {
  // Without a widget the item's own stored bounds are the answer, so callers need not check
  // whether one exists.
  if (!FWidget) {
    Left = FItem->Left;
    Top = FItem->Top;
    Width = FItem->Width;
    Height = FItem->Height;
    return;
  }
  const QRect R = FWidget->geometry();
  Left = R.x();
  Top = R.y();
  Width = R.width();
  Height = R.height();
}

void TQtControlView::SetVisible(bool Visible) {
  if (FWidget) FWidget->setVisible(Visible);
  if (FValueLabel) FValueLabel->setVisible(Visible);
}

void TQtControlView::SetEnabled(bool Enabled) {
  if (FWidget) FWidget->setEnabled(Enabled);
  if (FValueLabel) FValueLabel->setEnabled(Enabled);
}

// Qt also reports a widget as disabled when a parent is disabled, so this can be false after
// SetEnabled(true).
bool TQtControlView::IsEnabled() const { return FWidget && FWidget->isEnabled(); }

bool TQtControlView::IsChecked() const {
  auto* C = qobject_cast<QCheckBox*>(FWidget.data());
  return C && C->isChecked();
}

int32_t TQtControlView::TextHeight() const {
  return FWidget ? FWidget->fontMetrics().height() : 13;
}

// Buttons that no longer exist are skipped, so a position in the result equals the radio item's
// index only while none is missing.
std::vector<QRadioButton*> TQtControlView::RadioButtons() const {
  std::vector<QRadioButton*> R;
  for (const auto& B : FButtons)
    if (B) R.push_back(B);
  return R;
}

void TQtControlView::PlaceValueLabel() {
  if (!FValueLabel || !FWidget) return;
  // Giving a widget a different parent hides it, which is why the label is shown again below when
  // the main widget is visible.
  FValueLabel->setParent(FWidget->parentWidget());
  // QRect::right() is the last column inside the rectangle: with x 10 and width 100 it is 109, and
  // the label starts at 110, just past the widget.
  FValueLabel->move(FWidget->geometry().right() + 1, FWidget->y());
  FValueLabel->adjustSize();
  if (FWidget->isVisible()) FValueLabel->show();
}

void TQtControlView::UpdateFromItem() {
  if (!FWidget) return;
  // The setters below would otherwise emit the change signals, and the item would receive its own
  // state as if the user had entered it.
  const QSignalBlocker Block(FWidget);
  const bool Run = FItem->Mode == 1;
  if (auto* L = As<TVXLabel>(FItem)) {
    auto* W = static_cast<QLabel*>(FWidget.data());
    if (W->text() != Q(L->Caption)) W->setText(Q(L->Caption));
    W->setWordWrap(L->WordWrap);
    W->setAlignment(L->Alignment == 1   ? Qt::AlignRight | Qt::AlignVCenter
                    : L->Alignment == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                                        : Qt::AlignLeft | Qt::AlignVCenter);
  } else if (auto* E = As<TVXEditBox>(FItem)) {
    auto* S = static_cast<QDoubleSpinBox*>(FWidget.data());
    // The field's range, step and value setters each write its text anew:
    // while the user types a value, what the field already holds must not
    // put its text back (typing 1.25 gave 1.2, the next digit falling behind
    // the zeros shown). The field keeps its limits rounded to its decimals.
    const auto Same = [](double A, double B) {
      // The tolerance is relative: around 1000 it is 0.000001. The exact test comes first and
      // settles equal zeros and the unlimited bounds of DBL_MAX.
      return A == B || std::fabs(A - B) <= 1e-9 * std::max(std::fabs(A), std::fabs(B));
    };
    const bool Ranged = Run && E->RangeSet();
    const double Lo = Ranged ? E->MinValue : -DBL_MAX, Hi = Ranged ? E->MaxValue : DBL_MAX;
    // The range is set before the value, because the field clamps a value to the range it holds at
    // that moment. Outside mode 1, or with no range set, the limits are the whole span of double.
    if (!Same(S->minimum(), Lo) || !Same(S->maximum(), Hi)) S->setRange(Lo, Hi);
    if (Run && !Same(S->singleStep(), E->Increment)) S->setSingleStep(E->Increment);
    S->setReadOnly(!Run);
    if (S->value() != E->Value) S->setValue(E->Value);
  } else if (auto* C = As<TVXCheckBox>(FItem)) {
    auto* W = static_cast<QCheckBox*>(FWidget.data());
    W->setText(Q(C->Caption));
    W->setChecked(C->Checked);
  } else if (auto* T = As<TVXTrackBar>(FItem)) {
    auto* S = static_cast<QSlider*>(FWidget.data());
    // The slider counts whole steps from 0, and its range must be in place before the position or
    // a larger position would be cut to the old maximum.
    S->setRange(0, T->StepCount());
    S->setValue(T->Position);
    if (Run) S->setToolTip(Q(FormatG15(T->Value)));
    if (FValueLabel) FValueLabel->setText(Q(T->ValueLabel));
    PlaceValueLabel();
  } else if (auto* B = As<TVXButton>(FItem)) {
    static_cast<QPushButton*>(FWidget.data())->setText(Q(B->Caption));
  } else if (auto* R = As<TVXRadioGroup>(FItem)) {
    auto* G = static_cast<QGroupBox*>(FWidget.data());
    G->setTitle(Q(R->Caption));
    // Buttons are rebuilt only when their number changes. With an unchanged number they are
    // reused, so a button whose click handler calls this method is not deleted under its own
    // signal.
    if (FButtons.size() != R->Buttons.size()) {
      for (auto& Old : FButtons) delete Old.data();
      FButtons.clear();
      for (size_t i = 0; i < R->Buttons.size(); ++i) {
        auto* Rb = new QRadioButton(G);
        Rb->setAutoExclusive(true);
        const int32_t Index = int32_t(i);
        // The handler captures this view as well as the group; that holds because the view's
        // destructor deletes the group box and the buttons in it.
        QObject::connect(Rb, &QRadioButton::clicked, Rb, [R, Index, this] {
          if (R->Mode == 1)
            R->RadioButtonClick(Index);
          else
            UpdateFromItem();  // design mode: the stored selection stays
        });
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        Rb->show();
        FButtons.push_back(Rb);
      }
    }
    for (size_t i = 0; i < FButtons.size(); ++i) {
      QRadioButton* Rb = FButtons[i];
      if (!Rb) continue;
      // Blocking the group box does not block its children, so each button needs a blocker of its
      // own.
      const QSignalBlocker BlockButton(Rb);
      // The index is valid because the step above made both lists equally long. RadioItems may be
      // shorter, and a button without an item gets an empty text.
      const TRadioButtonPlace& P = R->Buttons[i];
      Rb->setGeometry(P.Left, P.Top, P.Width, P.Height);
      Rb->setText(i < R->RadioItems.size() ? Q(R->RadioItems[i].Name) : QString());
      // Qt refuses to uncheck the checked button of an exclusive set. With exclusivity lifted, an
      // ItemIndex of -1 leaves every button unchecked; otherwise the old choice would remain.
      Rb->setAutoExclusive(false);
      Rb->setChecked(int32_t(i) == R->ItemIndex);
      Rb->setAutoExclusive(true);
    }
  }
}

// ---------------------------------------------------------------------------
// TFormCPPlayer

TFormCPPlayer::TFormCPPlayer(QWidget* Parent) : QWidget(Parent) {
  setWindowTitle(QString::fromUtf8("Пульт управления"));
  setObjectName("FormCPPlayer");
  setAttribute(Qt::WA_DeleteOnClose);
  if (dmSimulation) dmSimulation->RegisterWindow(this);
}

TFormCPPlayer::~TFormCPPlayer() {
  // Panel is still set only when the window is destroyed without closeEvent or CloseFromPanel
  // having let go of it. The panel must then forget this window, and the items drop their controls
  // while the child widgets still exist.
  if (Panel) {
    if (Panel->Player == this) Panel->Player = nullptr;
    // The controls are this window's children: they go with it.
    for (auto& I : Panel->Items) I->DestroyControl();
  }
  if (dmSimulation) dmSimulation->UnregisterWindow(this);
  // Deletion is deferred because the subwindow may itself be in the middle of closing this widget.
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget())) Sub->deleteLater();
}

// The outermost window of the player: the MDI subwindow when there is one, else the player itself.
// Position, icon and visibility belong to it.
QWidget* TFormCPPlayer::Frame() {
  if (auto* Sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return Sub;
  return this;
}

void TFormCPPlayer::AttachPanel() {
  if (!Panel) return;
  setFixedSize(Panel->Width, Panel->Height);
  for (auto& I : Panel->Items) {
    // The mode is set before the control is created, so that the view treats the item as running
    // from its first update.
    I->Mode = 1;
    TCustomControlPanel* P = Panel;
    // Captures the panel rather than this window, so a change is reported without going through
    // the window's Panel member, which is nulled on closing.
    I->OnValueChange = [P](TVXCustomControl* Item, TIdentifier* Id, double V) {
      P->ControlChanged(Item, Id, V);
    };
    // An item has one control at a time; one left from an earlier window is removed before the new
    // one is made.
    I->DestroyControl();
    I->CreateVisual(std::make_unique<TQtControlView>(I.get(), this));
    I->Control()->SetVisible(true);
  }
  // Sent after the loop, when all items have their handler and control.
  Panel->SendAllValues();
  // Takes the keyboard focus from whichever control received it, so typing does not change a value
  // right after opening.
  if (QWidget* F = focusWidget()) F->clearFocus();
}

void TFormCPPlayer::ShowWindow() {
  Frame()->show();
  show();
}

void TFormCPPlayer::CloseFromPanel() {
  FClosingFromPanel = true;
  // Letting go of the panel first keeps the destructor from touching it. The frame is fetched
  // before delete this, since no member may be used afterwards, and the caller's pointer to this
  // window is invalid on return.
  Panel = nullptr;
  QWidget* F = Frame();
  delete this;
  // Deleting the frame now also discards the deferred deletion that the destructor queued for it.
  if (F != this) delete F;
}

void TFormCPPlayer::closeEvent(QCloseEvent* Event) {
  if (Panel && !FClosingFromPanel) {
    // Closing the player empties the run-time panel.
    TCustomControlPanel* P = Panel;
    // The panel forgets the window first, then the controls go while their items still exist, and
    // only then are the items cleared. The emptied file name makes the session configuration
    // record no panel.
    P->Player = nullptr;
    for (auto& I : P->Items) I->DestroyControl();
    P->Clear();
    P->SetFileName("");
    Panel = nullptr;
  }
  QWidget::closeEvent(Event);
}

// ---------------------------------------------------------------------------
// Installation

namespace {

TFormCPPlayer* CurrentPlayer() {
  // Null when no player is open or when the player is a window of another class.
  return dynamic_cast<TFormCPPlayer*>(RunTimeControlPanel().Player);
}

TControlPanelWindow* CreatePlayer(TCustomControlPanel& Panel) {
  auto* W = new TFormCPPlayer;
  // AttachPanel returns at once without a panel, so this must come before it.
  W->Panel = &Panel;
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(
        W, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
  }
  W->AttachPanel();
  if (IconsDataModule) W->Frame()->setWindowIcon(IconsDataModule->Icon(19));
  // Must follow AttachPanel, which fixes the player's size; the frame is then fitted around it.
  W->Frame()->adjustSize();
  // A position of 0, 0 counts as none stored and leaves the placement to Qt, while 0, 40 is
  // applied.
  if (Panel.PlayerLeft != 0 || Panel.PlayerTop != 0)
    W->Frame()->move(Panel.PlayerLeft, Panel.PlayerTop);
  return W;
}

TControlPanelWindow* CreateEditor(TCustomControlPanel& Panel) {
  auto* W = new TFormCPEditor(&Panel);
  if (SimulationForm != nullptr && SimulationForm->MdiArea != nullptr) {
    // Inside the MDI area the size applies to the subwindow with its border and title; without the
    // area it applies to the editor itself.
    QMdiSubWindow* Sub = SimulationForm->MdiArea->addSubWindow(W);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    Sub->resize(640, 420);
  } else {
    W->resize(640, 420);
  }
  W->AttachPanel();
  if (IconsDataModule) W->Frame()->setWindowIcon(IconsDataModule->Icon(18));
  return W;
}

// An absolute path is kept; a relative name such as desk becomes
// ModelRootFolder()/ShellModelName()/desk.
fs::path PanelPath(const std::string& Name) {
  const fs::path P(Name);
  if (P.is_absolute()) return P;
  return fs::path(ModelRootFolder()) / ShellModelName() / P;
}

// A panel that did not read whole is not played: its items would set the
// model's identifiers from what was read of it.
void PlayPanel(TCustomControlPanel& P, const fs::path& File) {
  if (P.LoadFromFile(File)) {
    P.ShowPlayer();
  } else {
    P.Clear();
  }
}

void OpenRunTimePanel(const std::string& File) {
  TCustomControlPanel& P = RunTimeControlPanel();
  // The same panel object is reused for each file, so its open windows are closed before it is
  // loaded again.
  P.CloseAll();
  PlayPanel(P, File);
}

}  // namespace

void InstallControlPanelWindows() {
  ControlPanelHooks.SetIdentifierEverywhere = [](const std::string& Name, double Value) {
    // dmSimulation is tested at each call, so the hooks may be installed while it does not exist.
    if (dmSimulation) dmSimulation->SetIdentifierEverywhere(Name, Value);
  };
  ControlPanelHooks.ControlPanelMessage = [](int32_t Index, double Value) {
    if (dmSimulation) dmSimulation->ControlPanelMessage(Index, Value);
  };
  ControlPanelHooks.ControlsBlocked = [] { return LinearAnalysisOpen; };
  ControlPanelHooks.CreatePlayer = CreatePlayer;
  ControlPanelHooks.CreateEditor = CreateEditor;
  SimulationCommandHooks.ControlDeskEditor = [] {
    ShowNewPanelEditor((fs::path(ModelRootFolder()) / ShellModelName()).string());
  };
  DmSimulationHooks.ControlPanelRefresh = [] { RunTimeControlPanel().RefreshValues(); };
  SimulationCommandHooks.OpenControlDesk = OpenRunTimePanel;
  SessionConfigHooks.GetControlPanel = [](TControlPanelSection& S) {
    TFormCPPlayer* W = CurrentPlayer();
    const TCustomControlPanel& P = RunTimeControlPanel();
    // The configuration keeps naming a panel that was not played because it
    // did not read whole, where it was to be shown.
    if (W == nullptr && P.ReadInPart && !P.FileName.empty()) {
      S.FileName = fs::path(P.FileName).filename().string();
      // There is no window to ask for its position here, so the stored one is passed on unchanged.
      S.Left = P.PlayerLeft;
      S.Top = P.PlayerTop;
      return true;
    }
    // False tells the caller that there is no panel to record.
    if (W == nullptr || P.FileName.empty()) return false;
    S.FileName = fs::path(P.FileName).filename().string();
    S.Left = W->Frame()->x();
    S.Top = W->Frame()->y();
    return true;
  };
  SessionConfigHooks.ApplyControlPanel = [](const TControlPanelSection& S) {
    TCustomControlPanel& P = RunTimeControlPanel();
    P.CloseAll();
    // Set before the panel is played, because CreatePlayer reads the position while it builds the
    // window.
    P.PlayerLeft = S.Left;
    P.PlayerTop = S.Top;
    PlayPanel(P, PanelPath(S.FileName));
  };
  InstallControlPanelRunObserver();
}

void UninstallControlPanelWindows() {
  // The windows are closed while the hooks are still installed; the steps after it take away what
  // they work with.
  RunTimeControlPanel().CloseAll();
  RunTimeControlPanel().PlayerLeft = RunTimeControlPanel().PlayerTop = 0;
  ControlPanelHooks = TControlPanelHooks{};
  // In the hook structures shared with other code, only the members that
  // InstallControlPanelWindows assigned are cleared; ControlPanelHooks above is reset whole.
  DmSimulationHooks.ControlPanelRefresh = nullptr;
  SimulationCommandHooks.OpenControlDesk = nullptr;
  SimulationCommandHooks.ControlDeskEditor = nullptr;
  SessionConfigHooks.GetControlPanel = nullptr;
  SessionConfigHooks.ApplyControlPanel = nullptr;
  ControlPanelRunState = TControlPanelRunState{};
  ChangeDepth = 0;
}
