// The user control panel of a model: its items (labels, edit boxes, check
// boxes, track bars, buttons, radio groups bound to identifiers or to
// indices the model library receives), the .cp file, the modified state,
// how a changed value reaches the model and how the run state enables the
// items. No widgets here: an item reaches its visual control through a
// TVXControlView that the editor or player window gives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TIdentifier;
class TCustomControlPanel;
class TVXCustomControl;

using TStrings = std::vector<std::string>;

// Guards the propagation of value changes: every user action sets it to 0,
// every propagation in automatic mode raises it by 1, and changes arriving
// while it is above 1 are ignored.
extern int32_t ChangeDepth;

// The visual control of an item. The item pushes its state with the
// Update... calls; none of them may come back as a user action (a change
// made by the program never reaches the item's change handlers).
class TVXControlView {
 public:
  virtual ~TVXControlView() = default;
  virtual void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
  // The bounds the control has now (it may have refused a size).
  virtual void GetBounds(int32_t& Left, int32_t& Top, int32_t& Width, int32_t& Height) const = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual void SetEnabled(bool Enabled) = 0;
  virtual bool IsEnabled() const = 0;
  // Shows the item's text, values, check state, slider or radio buttons
  // again from the item.
  virtual void UpdateFromItem() = 0;
  // The check state the control shows now (check boxes).
  virtual bool IsChecked() const { return false; }
  // The text height of the control's font (radio groups arrange by it).
  virtual int32_t TextHeight() const { return 13; }
};

// A window showing a panel (editor or player), as the panel sees it.
class TControlPanelWindow {
 public:
  virtual ~TControlPanelWindow() = default;
  virtual void ShowWindow() = 0;
  // The design area's client size (the editor).
  virtual void SetDesignSize(int32_t /*Width*/, int32_t /*Height*/) {}
  virtual void SetSaveEnabled(bool /*Enabled*/) {}
  // Frees the window at once (the panel is closing everything); the window
  // must not free the panel.
  virtual void CloseFromPanel() = 0;
};

// What the panel needs from the program above it; the simulation program's
// window target installs them (InstallControlPanelWindows).
struct TControlPanelHooks {
  // Sets the identifier of that name in every subsystem and passes the new
  // parameters to the model libraries.
  std::function<void(const std::string& Name, double Value)> SetIdentifierEverywhere;
  // Passes index and value to the libraries' ControlPanelMessage routine.
  std::function<void(int32_t Index, double Value)> ControlPanelMessage;
  // The simulation inspector's identifier page shows the values again.
  std::function<void()> RefreshIdentifierGrid;
  // True while the linear analysis window is open or a recording is played
  // back: every item is disabled then.
  std::function<bool()> ControlsBlocked;
  // Create and show the windows of a panel.
  std::function<TControlPanelWindow*(TCustomControlPanel& Panel)> CreateEditor;
  std::function<TControlPanelWindow*(TCustomControlPanel& Panel)> CreatePlayer;
};
extern TControlPanelHooks ControlPanelHooks;

// Run state that the enabled modes follow; set by the run observer that
// InstallControlPanelRunObserver adds and by the pause window.
struct TControlPanelRunState {
  bool Running = false;
  bool Paused = false;
  bool Playback = false;  // a recording is being played back
};
extern TControlPanelRunState ControlPanelRunState;

enum class TVXControlKind : uint8_t { Label, EditBox, CheckBox, TrackBar, Button, RadioGroup };

// ---------------------------------------------------------------------------
// Items

class TVXCustomControl {
 public:
  virtual ~TVXCustomControl();
  TVXCustomControl(const TVXCustomControl&) = delete;
  TVXCustomControl& operator=(const TVXCustomControl&) = delete;

  virtual TVXControlKind Kind() const = 0;

  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t Tag = 0;
  bool Modified = false;
  uint8_t Mode = 0;  // 0 design, 1 run
  uint8_t EnabledMode = 0;
  uint8_t ChangedMode = 0;
  bool FromFile = false;
  TCustomControlPanel* Panel = nullptr;
  bool Updating = false;

  std::function<void(TVXCustomControl*)> OnChange;
  std::function<void(TVXCustomControl*, TIdentifier*, double)> OnValueChange;
  std::function<void(TVXCustomControl*)> OnEditorClick;

  // The bounds, read back from the control while one exists.
  int32_t GetLeft();
  int32_t GetTop();
  int32_t GetWidth();
  int32_t GetHeight();
  virtual void SetHeight(int32_t Value);
  void SetLeft(int32_t Value);
  void SetTop(int32_t Value);
  virtual void SetWidth(int32_t Value);
  void SetModified(bool Flag);
  void SetEnabledMode(uint8_t Value);

  TVXControlView* Control() const { return View.get(); }
  // Gives the item its visual control (when it has none), which then shows
  // the item's bounds and state.
  void CreateVisual(std::unique_ptr<TVXControlView> NewView);
  // The window that owned the control freed it: the item forgets it.
  void ForgetControl() { (void)View.release(); }
  void DestroyControl() { View.reset(); }
  virtual void UpdateControl();
  // The enabled mode applied to the run state.
  void UpdateEnabled();
  virtual void SaveToStrings(TStrings& Lines) const;

 protected:
  TVXCustomControl() = default;
  // The construction after the kind's defaults (position, size, marks).
  void Init(uint8_t AMode, int32_t ALeft, int32_t ATop, bool AFromFile,
            TCustomControlPanel* APanel);
  virtual void DefaultSize(int32_t& W, int32_t& H) const = 0;
  void Changed() {
    if (OnChange) OnChange(this);
  }
  std::unique_ptr<TVXControlView> View;

  friend std::unique_ptr<TVXCustomControl> NewVXControl(TVXControlKind, uint8_t, int32_t, int32_t,
                                                        bool, TCustomControlPanel*);
};

class TVXControlWithText : public TVXCustomControl {
 public:
  std::string Caption;
  virtual void SetCaption(const std::string& Text);
  void SaveToStrings(TStrings& Lines) const override;
};

class TVXLabel : public TVXControlWithText {
 public:
  TVXLabel();
  TVXControlKind Kind() const override { return TVXControlKind::Label; }
  bool WordWrap = false;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
  void SetWordWrap(bool Flag);
  void SetAlignment(uint8_t Value);
  void SetCaption(const std::string& Text) override;
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 65;
    H = 17;
  }
};

class TVXIdenControl : public TVXControlWithText {
 public:
  double Value = 0;
  std::string IdentifierName;
  TIdentifier* Identifier = nullptr;
  double MaxValue = 0, MinValue = 0, Increment = 0;

  void SetIdentifierName(const std::string& Name);
  virtual void SetMaxValue(double X);
  virtual void SetMinValue(double X);
  virtual void SetValue(double X);
  virtual void SetIncrement(double X);
  // Takes the three together only when Min <= Val <= Max.
  void SetRange(double Max, double Min, double Val);
  double RangeWidth() const;
  bool RangeSet() const { return MinValue != 0 || MaxValue != 0; }

  // A user action on the control: ChangeDepth 0, then the value is sent.
  virtual void ValueChanged();
  // Run mode, with an identifier: the item shows the identifier's value.
  virtual void ReadIdentifierValue() {}
  // Sends the current value (the player's first showing).
  virtual void SendValue() {}
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void Raise(double X) {
    if (OnValueChange) OnValueChange(this, Identifier, X);
  }
  bool Readable() const { return Mode == 1 && Identifier != nullptr; }
};

class TVXButton : public TVXIdenControl {
 public:
  TVXButton();
  TVXControlKind Kind() const override { return TVXControlKind::Button; }
  void ButtonClick();
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 75;
    H = 25;
  }
};

class TVXEditBox : public TVXIdenControl {
 public:
  TVXControlKind Kind() const override { return TVXControlKind::EditBox; }
  void SetValue(double X) override;
  void SetMaxValue(double X) override;
  void SetMinValue(double X) override;
  void SetIncrement(double X) override;
  // The user changed the spin edit's value.
  void EditChange(double SpinValue);
  void ReadIdentifierValue() override;
  void SendValue() override { Raise(Value); }
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 121;
    H = 23;
  }
};

class TVXCheckBox : public TVXIdenControl {
 public:
  TVXCheckBox();
  TVXControlKind Kind() const override { return TVXControlKind::CheckBox; }
  bool Checked = false;
  double OnValue = 0, OffValue = 0;
  void SetChecked(bool Flag);
  void SetOnValue(double X);
  void SetOffValue(double X);
  void SetCaption(const std::string& Text) override;
  // The user clicked the check box; it now shows NowChecked.
  void ValueChanged() override;
  // The value the check box can show nearest to V (warning 15 when V is
  // not one of them); the new check state.
  bool SnapValue(double V);
  void ReadIdentifierValue() override;
  void SendValue() override;
  void RestoreChecked();
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 97;
    H = 17;
  }
};

class TVXTrackBar : public TVXIdenControl {
 public:
  TVXTrackBar();
  TVXControlKind Kind() const override { return TVXControlKind::TrackBar; }
  uint8_t EventMode = 0;   // 0 on every change, 1 when the mouse is released
  int32_t Position = 0;    // the slider's position, 0..StepCount
  std::string ValueLabel;  // the text right of the slider
  void SetEventMode(uint8_t Mode);
  // RangeWidth / Increment rounded; 0 when either is 0.
  int32_t StepCount() const;
  double PositionValue(int32_t P) const;
  void SetValue(double X) override;
  void SetMaxValue(double X) override;
  void SetMinValue(double X) override;
  void SetIncrement(double X) override;
  void UpdateControl() override;
  // The user moved the slider to P; the user released the mouse.
  void TrackChange(int32_t P);
  void TrackMouseUp();
  void ReadIdentifierValue() override;
  void SendValue() override { Raise(Value); }
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 150;
    H = 45;
  }

 private:
  void PlaceSlider();
};

struct TRadioItem {
  std::string Name;  // at most 255 characters
  double Value = 0;
};

struct TRadioButtonPlace {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

class TVXRadioGroup : public TVXIdenControl {
 public:
  TVXRadioGroup();
  TVXControlKind Kind() const override { return TVXControlKind::RadioGroup; }
  std::vector<TRadioItem> RadioItems;
  // The radio buttons built for the items (their places in the group).
  std::vector<TRadioButtonPlace> Buttons;
  int32_t Columns = 1;
  int32_t ItemIndex = -1;
  void SetHeight(int32_t Value) override;
  void SetWidth(int32_t Value) override;
  void SetColumns(int32_t N);
  void SetItemIndex(int32_t I);
  void AddItem(const std::string& Name, double Value);
  bool GetItem(int32_t I, TRadioItem& Item) const;
  int32_t ItemCount() const { return int32_t(RadioItems.size()); }
  void BuildButtons();
  void ArrangeButtons();
  // The user clicked radio button I.
  void RadioButtonClick(int32_t I);
  void ReadIdentifierValue() override;
  void SendValue() override;
  void UpdateControl() override;
  void SaveToStrings(TStrings& Lines) const override;

 protected:
  void DefaultSize(int32_t& W, int32_t& H) const override {
    W = 185;
    H = 105;
  }
};

// An item of that kind, constructed as the file reader (design mode, at
// 0, 0, from file) or the editor (at the pressed point) does.
std::unique_ptr<TVXCustomControl> NewVXControl(TVXControlKind Kind, uint8_t Mode, int32_t Left,
                                               int32_t Top, bool FromFile,
                                               TCustomControlPanel* Panel);

// ---------------------------------------------------------------------------
// The panel

class TCustomControlPanel {
 public:
  TCustomControlPanel() = default;
  virtual ~TCustomControlPanel();
  TCustomControlPanel(const TCustomControlPanel&) = delete;
  TCustomControlPanel& operator=(const TCustomControlPanel&) = delete;

  std::vector<std::unique_ptr<TVXCustomControl>> Items;
  int32_t Width = 330, Height = 260;
  std::string FileName;
  std::string Folder;
  bool Modified = false;
  TControlPanelWindow* Editor = nullptr;
  TControlPanelWindow* Player = nullptr;
  int32_t PlayerLeft = 0, PlayerTop = 0;

  TVXCustomControl* AddControl(std::unique_ptr<TVXCustomControl> Item);
  void RemoveControl(TVXCustomControl* Item);
  void Clear();
  void CloseAll();
  TVXCustomControl* GetControl(int32_t Index) const;
  int32_t ControlCount() const { return int32_t(Items.size()); }
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void SetFileName(const std::string& Name) { FileName = Name; }
  void SetFolder(const std::string& Dir) { Folder = Dir; }
  void SetModified(bool Flag);
  bool IsModified() const;
  virtual void SaveToStrings(TStrings& Lines) const;
  // Writes to a temporary file renamed over Path; false (with the reason in
  // Error) leaves the old file, the file name and the modified state.
  bool SaveToFile(const std::filesystem::path& Path, std::string* Error = nullptr);
  // Reads the panel; false when the file did not read whole (an error of a
  // statement, a value out of range, a file empty, cut before its
  // "with end;" or with text after it), each said with the file and the
  // line. ReadInPart tells the same until the next read.
  bool LoadFromFile(const std::filesystem::path& Path);
  bool ReadInPart = false;
  void ShowEditor();
  void ShowPlayer();
  void ControlChanged(TVXCustomControl* Item, TIdentifier* Id, double Value);
  void RefreshValues();
  void SendAllValues();
  void UpdateEnabledState();
};

// A text that a caption, identifier name or radio item name may hold: no
// double quote (the file writes them between quotes as they are).
bool ValidPanelText(const std::string& Text);

// The program-wide run-time panel (created with the simulation objects).
TCustomControlPanel& RunTimeControlPanel();

// Adds the run observer that keeps ControlPanelRunState and enables the
// run-time panel's items at the start and end of a run.
void InstallControlPanelRunObserver();
// The pause window opens (true) or closes (false).
void ControlPanelPause(bool Paused);
