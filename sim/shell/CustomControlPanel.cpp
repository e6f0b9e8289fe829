/*
 * Holds a panel of controls that set model identifiers during a simulation, and reads and writes
 * that panel as a text of blocks. Each item keeps its own values and works without a window; an
 * attached view is told to refresh when the item changes. A user's action resets ChangeDepth and
 * raises a value, and ControlChanged then either sets the identifier and lets the items re-read
 * theirs, or passes on a tagged message. LoadFromFile creates its items with FromFile set, so the
 * identifier setters take the stored numbers without range checks. A run observer keeps the shared
 * run state that decides which items are enabled.
 */
#include "sim/shell/CustomControlPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "elementbase/BasicElement.h"
#include "elementbase/KeptFiles.h"
#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "model/VXObject.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sim/binding/MainObject.h"
#include "sim/binding/RunObservers.h"
#include "sim/solvers/IntegrationSettings.h"

// Counts the rounds of re-reading that one user action has set off. The handlers of user actions
// set it to 0, ControlChanged raises it before each round and ignores changes once it is above 1,
// which ends the chain of items answering each other.
int32_t ChangeDepth = 0;
TControlPanelHooks ControlPanelHooks;
// Written by the run observer and ControlPanelPause, read by UpdateEnabled; after a change the
// items follow only when UpdateEnabledState is called.
TControlPanelRunState ControlPanelRunState;

namespace {

constexpr int32_t TextLabel = 12;
constexpr int32_t TextButton = 13;
constexpr int32_t TextCheckBox = 14;
constexpr int32_t TextSnapWarning = 15;
constexpr int32_t TextLineError = 347;
constexpr int32_t TextFileLine = 92023, TextFileOnly = 92024;
constexpr int32_t TextPanelEmpty = 93503, TextPanelNoEnd = 93504, TextPanelTextAfterEnd = 93505,
                  TextPanelUnknownIdentifier = 93506, TextPanelControlByte = 93809;

// A message of the panel's reader, with the file and the line it is at.
void ShowAtReadPlace(const std::string& Msg, TMsgDlgType Type) {
  // Without a reading scope the message is shown bare; with one, the line is named only when it is
  // above 0, that is, once a line has been set.
  const TReadFileScope* S = CurrentReadFileScope();
  std::string Text = Msg;
  if (S != nullptr && S->Line > 0)
    Text = FormatText(LoadString(TextFileLine), {S->File.string(), std::to_string(S->Line), Msg});
  else if (S != nullptr)
    Text = FormatText(LoadString(TextFileOnly), {S->File.string(), Msg});
  LoggedMessageDlg(Text, Type, TMsgDlgButtons{mbOK});
}

// Rounding to the nearest integer, halves to the even neighbour.
int32_t RoundEven(double X) {
  // A NaN, an infinity or a number beyond int32_t has no defined conversion, so the first two give
  // 0 and the others are clamped: 3e9 becomes 2147483647.
  if (!std::isfinite(X)) return 0;
  return int32_t(std::clamp(std::nearbyint(X), -2147483647.0, 2147483647.0));
}

// Four significant digits, with a capital E in the exponent: 0.123456 gives 0.1235 and 1234567
// gives 1.235E+06. std::to_chars ignores the locale, so the decimal sign is a point everywhere.
std::string G4(double X) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, X, std::chars_format::general, 4);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

// Tells the user that the identifier's value matched none of the choices of the item and which
// value was taken in its place.
void Warn(const std::string& Name, double Chosen) {
  LoggedMessageDlg(FormatText(LoadString(TextSnapWarning), {Name, FormatG15(Chosen)}), mtWarning,
                   TMsgDlgButtons{mbOK});
}

// The reader splits statements at the semicolon and the key from its value at the equals sign, so
// each key has to be written in this shape, for example "left=10;" after the indent.
void Line(TStrings& L, const std::string& Key, const std::string& V) {
  L.push_back("    " + Key + "=" + V + ";");
}

}  // namespace

// Texts are written between quotes without any escape, so a quote inside one could not be told
// from its end.
bool ValidPanelText(const std::string& Text) { return Text.find('"') == std::string::npos; }

// ---------------------------------------------------------------------------
// TVXCustomControl

TVXCustomControl::~TVXCustomControl() = default;

// Runs after construction because it calls DefaultSize and UpdateControl, which depend on the
// finished class. Panel is set before the setters so that a place other than 0, 0 marks the panel
// modified too; the size comes from the class, not from the caller.
void TVXCustomControl::Init(uint8_t AMode, int32_t ALeft, int32_t ATop, bool AFromFile,
                            TCustomControlPanel* APanel) {
  EnabledMode = 0;
  ChangedMode = 0;
  Mode = AMode;
  Modified = false;
  Left = Top = 0;
  FromFile = AFromFile;
  Panel = APanel;
  int32_t w = 0, h = 0;
  DefaultSize(w, h);
  SetLeft(ALeft);
  SetTop(ATop);
  SetHeight(h);
  SetWidth(w);
  Updating = false;
  UpdateControl();
}

// The getters of place and size ask the view first and store its answer, so a control moved or
// resized in its window brings the item's field up to date. Without a view the stored field is the
// answer.
int32_t TVXCustomControl::GetLeft() {
  if (View) {
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Left = l;
  }
  return Left;
}
int32_t TVXCustomControl::GetTop() {
  if (View) {
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Top = t;
  }
  return Top;
}
int32_t TVXCustomControl::GetWidth() {
  if (View) {
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Width = w;
  }
  return Width;
}
int32_t TVXCustomControl::GetHeight() {
  if (View) {
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Height = h;
  }
  return Height;
}

void TVXCustomControl::SetHeight(int32_t Value) {
  if (Value != Height) SetModified(true);
  Height = Value;
  if (View) {
    View->SetBounds(Left, Top, Width, Height);
    // The view may settle on another height than the one asked for, so the field takes what it
    // really has; SetWidth does the same for the width.
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Height = h;
    Changed();
  }
}

void TVXCustomControl::SetWidth(int32_t Value) {
  if (Value != Width) SetModified(true);
  Width = Value;
  if (View) {
    View->SetBounds(Left, Top, Width, Height);
    int32_t l, t, w, h;
    View->GetBounds(l, t, w, h);
    Width = w;
    Changed();
  }
}

void TVXCustomControl::SetLeft(int32_t Value) {
  if (Value != Left) SetModified(true);
  Left = Value;
  if (View) {
    View->SetBounds(Left, Top, Width, Height);
    Changed();
  }
}

void TVXCustomControl::SetTop(int32_t Value) {
  if (Value != Top) SetModified(true);
  Top = Value;
  if (View) {
    View->SetBounds(Left, Top, Width, Height);
    Changed();
  }
}

void TVXCustomControl::SetModified(bool Flag) {
  Modified = Flag;
  // Only a set flag travels up. Clearing one item must not clear the panel, since other items may
  // still hold changes; the panel clears all of them in its own SetModified.
  if (Flag && Panel) Panel->SetModified(true);
}

void TVXCustomControl::SetEnabledMode(uint8_t Value) {
  if (Value != EnabledMode) SetModified(true);
  EnabledMode = Value;
}

void TVXCustomControl::CreateVisual(std::unique_ptr<TVXControlView> NewView) {
  // A view that is already there stays, and the new one is then destroyed with the parameter. The
  // item owns its view.
  if (!View) View = std::move(NewView);
  if (!View) return;
  View->SetBounds(Left, Top, Width, Height);
  UpdateControl();
}

void TVXCustomControl::UpdateControl() {
  if (!View) return;
  View->SetBounds(Left, Top, Width, Height);
  View->UpdateFromItem();
}

void TVXCustomControl::UpdateEnabled() {
  if (!View) return;
  // A replay or a block by the hook wins over the item's own mode, so even an item of mode 0 is
  // disabled then.
  if (ControlPanelRunState.Playback ||
      (ControlPanelHooks.ControlsBlocked && ControlPanelHooks.ControlsBlocked())) {
    View->SetEnabled(false);
    return;
  }
  // Mode 0 is enabled at any time, 1 outside a run, 2 during a run and 3 only while it is paused.
  // A pause leaves Running set, so items of mode 2 stay enabled in it and those of mode 1 stay
  // disabled.
  const TControlPanelRunState& S = ControlPanelRunState;
  switch (EnabledMode) {
    case 0:
      View->SetEnabled(true);
      break;
    case 1:
      View->SetEnabled(!S.Running);
      break;
    case 2:
      View->SetEnabled(S.Running);
      break;
    case 3:
      View->SetEnabled(S.Paused);
      break;
    default:
      break;
  }
}

// Writes the stored fields without asking the view. A derived class first writes the line that
// opens its block, then calls its base, so the keys follow that line in every block.
void TVXCustomControl::SaveToStrings(TStrings& L) const {
  Line(L, "left", std::to_string(Left));
  Line(L, "top", std::to_string(Top));
  Line(L, "width", std::to_string(Width));
  Line(L, "height", std::to_string(Height));
  Line(L, "tag", std::to_string(Tag));
  Line(L, "enabledmode", std::to_string(EnabledMode));
  Line(L, "changedmode", std::to_string(ChangedMode));
}

// ---------------------------------------------------------------------------
// Texts

void TVXControlWithText::SetCaption(const std::string& Text) {
  if (Text != Caption) SetModified(true);
  Caption = Text;
  if (View) View->UpdateFromItem();
}

void TVXControlWithText::SaveToStrings(TStrings& L) const {
  TVXCustomControl::SaveToStrings(L);
  Line(L, "caption", "\"" + Caption + "\"");
}

TVXLabel::TVXLabel() { Caption = LoadString(TextLabel); }

void TVXLabel::SetCaption(const std::string& Text) {
  // Compared before the base call, which overwrites Caption and would make the two texts equal.
  const bool differs = Text != Caption;
  TVXControlWithText::SetCaption(Text);
  if (View && differs) Changed();
}

void TVXLabel::SetWordWrap(bool Flag) {
  if (Flag != WordWrap) SetModified(true);
  WordWrap = Flag;
  if (View) View->UpdateFromItem();
}

void TVXLabel::SetAlignment(uint8_t Value) {
  if (Value != Alignment) SetModified(true);
  Alignment = Value;
  if (View) View->UpdateFromItem();
}

void TVXLabel::SaveToStrings(TStrings& L) const {
  L.push_back("  with label;");
  TVXControlWithText::SaveToStrings(L);
}

// ---------------------------------------------------------------------------
// TVXIdenControl

namespace {
// Searches with the name in lower case, so the case the user typed does not matter. Gives null
// without an open model, for a blank name and for an element that is no identifier.
TIdentifier* LookUpIdentifier(const std::string& Name) {
  TVXSimpleObject* Model = MainObject.Model();
  if (Model == nullptr || TrimText(Name).empty()) return nullptr;
  return dynamic_cast<TIdentifier*>(
      Model->FindByFullName(ElementKind::Identifiers, LowerText(Name), false));
}
}  // namespace

void TVXIdenControl::SetIdentifierName(const std::string& Name) {
  if (Name != IdentifierName) SetModified(true);
  // The name is kept even when the lookup finds nothing, so saving the panel does not lose it;
  // Identifier is null then.
  IdentifierName = Name;
  Identifier = LookUpIdentifier(Name);
}

// While FromFile is set the number is stored as it is, because the writer puts the value before
// its limits and checking it against the defaults would change it. Otherwise a maximum not above
// the minimum is dropped and the old one stays. The last call fits the value to the new range:
// with a value of 80 in 0 to 100, a maximum of 50 moves the value to 50.
void TVXIdenControl::SetMaxValue(double X) {
  if (FromFile) {
    MaxValue = X;
    return;
  }
  if (X > MinValue) {
    if (X != MaxValue) SetModified(true);
    MaxValue = X;
  }
  SetValue(Value);
}

void TVXIdenControl::SetMinValue(double X) {
  if (FromFile) {
    MinValue = X;
    return;
  }
  if (X < MaxValue) {
    if (X != MinValue) SetModified(true);
    MinValue = X;
  }
  SetValue(Value);
}

void TVXIdenControl::SetValue(double X) {
  if (FromFile) {
    Value = X;
    return;
  }
  // A value outside a set range is moved to the nearer limit and not refused, so a caller that
  // passes it on has to use Value, not its own argument.
  if (RangeSet() && (X < MinValue || X > MaxValue)) {
    Value = X < MinValue ? MinValue : MaxValue;
    SetModified(true);
    return;
  }
  if (X != Value) SetModified(true);
  Value = X;
}

void TVXIdenControl::SetIncrement(double X) {
  if (X != Increment && X < RangeWidth()) SetModified(true);
  Increment = X;
}

// Sets the three numbers together, since the single setters depend on each other: going from
// 0..100 to 200..300, SetMinValue(200) would be dropped while the maximum is still 100.
void TVXIdenControl::SetRange(double Max, double Min, double Val) {
  // Written as a negated test so that a NaN, for which each comparison is false, is refused as
  // well.
  if (!(Min <= Val && Val <= Max)) return;
  MaxValue = Max;
  MinValue = Min;
  Value = Val;
  SetModified(true);
  UpdateControl();
}

// Absolute because limits read from a file are not checked for order and the maximum may be the
// smaller one.
double TVXIdenControl::RangeWidth() const { return std::fabs(MaxValue - MinValue); }

void TVXIdenControl::ValueChanged() {
  ChangeDepth = 0;
  Raise(Value);
}

void TVXIdenControl::SaveToStrings(TStrings& L) const {
  TVXControlWithText::SaveToStrings(L);
  Line(L, "identifiername", "\"" + IdentifierName + "\"");
  Line(L, "defvalue", FormatG15(Value));
  Line(L, "maxvalue", FormatG15(MaxValue));
  Line(L, "minvalue", FormatG15(MinValue));
  Line(L, "increment", FormatG15(Increment));
}

// Button

TVXButton::TVXButton() { Caption = LoadString(TextButton); }

// A click sends the stored value each time, whether or not it changed.
void TVXButton::ButtonClick() {
  ChangeDepth = 0;
  Raise(Value);
}

void TVXButton::SaveToStrings(TStrings& L) const {
  L.push_back("  with button;");
  TVXIdenControl::SaveToStrings(L);
}

// Edit box

void TVXEditBox::SetValue(double X) {
  TVXIdenControl::SetValue(X);
  if (View) View->UpdateFromItem();
}
void TVXEditBox::SetMaxValue(double X) {
  TVXIdenControl::SetMaxValue(X);
  if (View) View->UpdateFromItem();
}
void TVXEditBox::SetMinValue(double X) {
  TVXIdenControl::SetMinValue(X);
  if (View) View->UpdateFromItem();
}
void TVXEditBox::SetIncrement(double X) {
  TVXIdenControl::SetIncrement(X);
  if (View) View->UpdateFromItem();
}

// Raises what SetValue kept and not the number typed, so the identifier gets the same value the
// box shows after a clamp.
void TVXEditBox::EditChange(double SpinValue) {
  ChangeDepth = 0;
  SetValue(SpinValue);
  Raise(Value);
}

// Runs when identifiers may have changed elsewhere. It only takes the value over and raises
// nothing, so an edit box cannot prolong a round of re-reading.
void TVXEditBox::ReadIdentifierValue() {
  if (Readable()) SetValue(Identifier->GetValue());
}

void TVXEditBox::SaveToStrings(TStrings& L) const {
  L.push_back("  with editbox;");
  TVXIdenControl::SaveToStrings(L);
}

// Check box

TVXCheckBox::TVXCheckBox() { Caption = LoadString(TextCheckBox); }

void TVXCheckBox::SetChecked(bool Flag) {
  if (Flag != Checked) SetModified(true);
  Checked = Flag;
  if (View) View->UpdateFromItem();
}
void TVXCheckBox::SetOnValue(double X) {
  if (X != OnValue) SetModified(true);
  OnValue = X;
}
void TVXCheckBox::SetOffValue(double X) {
  if (X != OffValue) SetModified(true);
  OffValue = X;
}

void TVXCheckBox::SetCaption(const std::string& Text) {
  const bool differs = Text != Caption;
  TVXControlWithText::SetCaption(Text);
  if (View && differs) Changed();
}

void TVXCheckBox::ValueChanged() {
  // SetChecked refreshes the view while ReadIdentifierValue runs, and the view may report that as
  // a click. Letting it through would reset ChangeDepth and defeat the limit on re-reading.
  if (Updating || !View) return;
  ChangeDepth = 0;
  Raise(View->IsChecked() ? OnValue : OffValue);
}

// Maps a value to the nearer of the two states, warns when it was neither, raises the state's
// value and returns whether the box is checked. With on 1 and off 0, 0.8 gives 1 and checked; 0.5,
// the exact middle, goes to the lower value and gives unchecked.
bool TVXCheckBox::SnapValue(double V) {
  const double hi = std::max(OnValue, OffValue), lo = std::min(OnValue, OffValue);
  double chosen;
  if (V < lo)
    chosen = lo;
  else if (V > hi)
    chosen = hi;
  else
    chosen = V > lo + (hi - lo) / 2 ? hi : lo;
  if (V != chosen) Warn(IdentifierName, chosen);
  // Raised even when the value already matched; otherwise the identifier would keep a number that
  // the box does not stand for.
  Raise(chosen);
  const bool upper = chosen == hi;
  // The upper value means checked only when OnValue is the larger one. With on 0 and off 1, a
  // value of 1 is the upper one and gives unchecked.
  return OnValue > OffValue ? upper : !upper;
}

void TVXCheckBox::ReadIdentifierValue() {
  if (!Readable()) return;
  Updating = true;
  SetChecked(SnapValue(Identifier->GetValue()));
  Updating = false;
}

// Sends the state the user sees, taken from the view; without a view nothing is sent.
void TVXCheckBox::SendValue() {
  if (View) Raise(View->IsChecked() ? OnValue : OffValue);
}

void TVXCheckBox::RestoreChecked() {
  if (FromFile || !View) return;
  View->UpdateFromItem();
}

void TVXCheckBox::SaveToStrings(TStrings& L) const {
  L.push_back("  with checkbox;");
  TVXIdenControl::SaveToStrings(L);
  Line(L, "checked", Checked ? "true" : "false");
  Line(L, "onvalue", FormatG15(OnValue));
  Line(L, "offvalue", FormatG15(OffValue));
}

// Track bar

TVXTrackBar::TVXTrackBar() {
  MaxValue = 100;
  MinValue = 0;
  Increment = 10;
}

void TVXTrackBar::SetEventMode(uint8_t M) {
  if (M != EventMode) SetModified(true);
  EventMode = M;
}

// Number of steps between the two ends, 0 when the increment or the range is 0. Callers test for 0
// before they divide by it. The defaults 0..100 with an increment of 10 give 10 steps.
int32_t TVXTrackBar::StepCount() const {
  if (Increment == 0 || RangeWidth() == 0) return 0;
  return RoundEven(RangeWidth() / Increment);
}

// Position 3 of 10 steps on 0..100 gives 30. The difference of the limits keeps its sign, so with
// a minimum of 100 and a maximum of 0 the same position gives 70.
double TVXTrackBar::PositionValue(int32_t P) const {
  const int32_t n = StepCount();
  if (n == 0) return Value;
  return MinValue + double(P) / n * (MaxValue - MinValue);
}

// Moves the slider to the step nearest to Value without changing Value: with 10 steps on 0..100,
// 34 stands at 3 and 35 at 4, while 25 stands at 2 because halves go to the even step.
void TVXTrackBar::PlaceSlider() {
  const int32_t n = StepCount();
  Position = n == 0 ? 0 : RoundEven(n * (Value - MinValue) / (MaxValue - MinValue));
  if (View) View->UpdateFromItem();
}

void TVXTrackBar::SetValue(double X) {
  TVXIdenControl::SetValue(X);
  const int32_t n = StepCount();
  Position = n == 0 ? 0 : RoundEven(n * (X - MinValue) / (MaxValue - MinValue));
  ValueLabel = G4(X);
  if (View) View->UpdateFromItem();
}
void TVXTrackBar::SetMaxValue(double X) {
  TVXIdenControl::SetMaxValue(X);
  PlaceSlider();
}
void TVXTrackBar::SetMinValue(double X) {
  TVXIdenControl::SetMinValue(X);
  PlaceSlider();
}
void TVXTrackBar::SetIncrement(double X) {
  TVXIdenControl::SetIncrement(X);
  PlaceSlider();
}

// Position and label are worked out anew before the base call, because that call makes the view
// read them.
void TVXTrackBar::UpdateControl() {
  const int32_t n = StepCount();
  Position = n == 0 ? 0 : RoundEven(n * (Value - MinValue) / (MaxValue - MinValue));
  ValueLabel = G4(Value);
  TVXIdenControl::UpdateControl();
}

// In event mode 0 each move of the slider sets and sends the value. In mode 1 only the position is
// remembered, and TrackMouseUp sends it once when the button is released.
void TVXTrackBar::TrackChange(int32_t P) {
  ChangeDepth = 0;
  Position = P;
  if (StepCount() == 0) {
    Position = 0;
    return;
  }
  if (EventMode == 0) {
    SetValue(PositionValue(P));
    Raise(Value);
  }
}

void TVXTrackBar::TrackMouseUp() {
  if (EventMode != 1 || StepCount() == 0) return;
  SetValue(PositionValue(Position));
  Raise(Value);
}

void TVXTrackBar::ReadIdentifierValue() {
  if (Readable()) SetValue(Identifier->GetValue());
}

void TVXTrackBar::SaveToStrings(TStrings& L) const {
  L.push_back("  with trackbar;");
  TVXIdenControl::SaveToStrings(L);
  Line(L, "eventmode", std::to_string(EventMode));
}

// Radio group

TVXRadioGroup::TVXRadioGroup() = default;

void TVXRadioGroup::SetHeight(int32_t Value) {
  // The places of the buttons are derived from the size of the group, so they are laid out again
  // after each change of height or width.
  TVXCustomControl::SetHeight(Value);
  ArrangeButtons();
}
void TVXRadioGroup::SetWidth(int32_t Value) {
  TVXCustomControl::SetWidth(Value);
  ArrangeButtons();
}

void TVXRadioGroup::SetColumns(int32_t N) {
  if (N != Columns) SetModified(true);
  Columns = N;
}

void TVXRadioGroup::SetItemIndex(int32_t I) {
  if (I != ItemIndex) SetModified(true);
  ItemIndex = I;
  if (View) View->UpdateFromItem();
}

// An item without a name is dropped silently, and a long name is cut by FirstCharacters to 255.
// The buttons do not follow by themselves; BuildButtons has to be called after the last item.
void TVXRadioGroup::AddItem(const std::string& Name, double V) {
  if (Name.empty()) return;
  RadioItems.push_back({FirstCharacters(Name, 255), V});
}

bool TVXRadioGroup::GetItem(int32_t I, TRadioItem& Item) const {
  if (I < 0 || I >= ItemCount()) return false;
  Item = RadioItems[size_t(I)];
  return true;
}

// Makes one place per item and lets ArrangeButtons fill them in; the old places are thrown away,
// so the two lists have the same length again.
void TVXRadioGroup::BuildButtons() {
  Buttons.assign(RadioItems.size(), TRadioButtonPlace{});
  ArrangeButtons();
}

// Fills the group column by column below a title line. Five buttons in two columns need 3 rows;
// with a width of 110, a height of 100 and a text height of 13, columns are 50 wide and rows 27
// high, so the fifth button (index 4) stands at 58, 41.
void TVXRadioGroup::ArrangeButtons() {
  const int32_t n = int32_t(Buttons.size());
  if (n == 0) return;
  const int32_t cols = std::max(Columns, 1);
  const int32_t h = View ? View->TextHeight() : 13;
  // Rounded up without n + cols - 1, which overflows for the largest counts.
  const int32_t rows = (n - 1) / cols + 1;
  const int32_t colWidth = (Width - 10) / cols;
  const int32_t freeHeight = Height - h - 5;
  const int32_t rowHeight = freeHeight / rows;
  // The pixels left over by the division are shared between top and bottom, so the rows stay
  // centred.
  const int32_t topOffset = (freeHeight % rows) / 2 + h + 1;
  for (int32_t i = 0; i < n; ++i)
    Buttons[size_t(i)] = {(i / rows) * colWidth + 8, (i % rows) * rowHeight + topOffset, colWidth,
                          rowHeight};
  if (View) View->UpdateFromItem();
}

void TVXRadioGroup::RadioButtonClick(int32_t I) {
  // Updating is set while ReadIdentifierValue selects a button, so a click reported by the view
  // then is not taken for the user's and sends nothing.
  if (Updating) return;
  ChangeDepth = 0;
  SetItemIndex(I);
  TRadioItem it;
  if (GetItem(I, it)) Raise(it.Value);
}

void TVXRadioGroup::UpdateControl() {
  TVXIdenControl::UpdateControl();
  // Attached to a player: the group sends its selected value at once.
  if (Mode == 1 && ItemIndex >= 0 && ItemIndex < ItemCount() && OnValueChange)
    Raise(RadioItems[size_t(ItemIndex)].Value);
}

// Selects the item whose value is nearest to the identifier's and sends that value back. A value
// between two items goes to the nearer one, the exact middle to the upper: with items 0, 10 and
// 20, a value of 4 selects 0 and 5 selects 10, both with a warning.
void TVXRadioGroup::ReadIdentifierValue() {
  if (!Readable()) return;
  const int32_t n = ItemCount();
  const double v = Identifier->GetValue();
  if (n == 0) return;
  // The selected item already fits, so nothing is raised. This also keeps the user's choice when
  // several items share one value.
  if (ItemIndex >= 0 && ItemIndex < n && v == RadioItems[size_t(ItemIndex)].Value) return;
  // A single item is selected and sent whatever the identifier holds, without a warning.
  int32_t chosen = 0;
  if (n >= 2) {
    // Items may stand in any order, so they are sorted by value together with their index. The
    // sort is stable, so equal values keep the order of the items.
    std::vector<std::pair<double, int32_t>> s;
    for (int32_t i = 0; i < n; ++i) s.push_back({RadioItems[size_t(i)].Value, i});
    std::stable_sort(s.begin(), s.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (v <= s.front().first) {
      chosen = s.front().second;
      if (v < s.front().first) Warn(IdentifierName, s.front().first);
    } else if (v >= s.back().first) {
      chosen = s.back().second;
      if (v > s.back().first) Warn(IdentifierName, s.back().first);
    } else {
      for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (!(s[i].first <= v && v <= s[i + 1].first)) continue;
        const bool up = v >= s[i].first + (s[i + 1].first - s[i].first) / 2;
        chosen = up ? s[i + 1].second : s[i].second;
        const double cv = up ? s[i + 1].first : s[i].first;
        if (v != s[i].first && v != s[i + 1].first) Warn(IdentifierName, cv);
        break;
      }
    }
  }
  Updating = true;
  Raise(RadioItems[size_t(chosen)].Value);
  SetItemIndex(chosen);
  Updating = false;
}

void TVXRadioGroup::SendValue() {
  if (ItemIndex >= 0 && ItemIndex < ItemCount()) Raise(RadioItems[size_t(ItemIndex)].Value);
}

// The order matters to the reader: each name comes before its value, and the selected index comes
// after the items because it is checked against the number read so far.
void TVXRadioGroup::SaveToStrings(TStrings& L) const {
  L.push_back("  with rdgroup;");
  TVXIdenControl::SaveToStrings(L);
  for (const TRadioItem& it : RadioItems) {
    Line(L, "rbname", "\"" + it.Name + "\"");
    Line(L, "rbvalue", FormatG15(it.Value));
  }
  Line(L, "columns", std::to_string(Columns));
  Line(L, "itemindex", std::to_string(ItemIndex));
}

// Each kind needs its case here, because Init is called on the result without a test. The caller
// owns the new item; a panel gets it through AddControl.
std::unique_ptr<TVXCustomControl> NewVXControl(TVXControlKind Kind, uint8_t Mode, int32_t Left,
                                               int32_t Top, bool FromFile,
                                               TCustomControlPanel* Panel) {
  std::unique_ptr<TVXCustomControl> C;
  switch (Kind) {
    case TVXControlKind::Label:
      C = std::make_unique<TVXLabel>();
      break;
    case TVXControlKind::EditBox:
      C = std::make_unique<TVXEditBox>();
      break;
    case TVXControlKind::CheckBox:
      C = std::make_unique<TVXCheckBox>();
      break;
    case TVXControlKind::TrackBar:
      C = std::make_unique<TVXTrackBar>();
      break;
    case TVXControlKind::Button:
      C = std::make_unique<TVXButton>();
      break;
    case TVXControlKind::RadioGroup:
      C = std::make_unique<TVXRadioGroup>();
      break;
  }
  C->Init(Mode, Left, Top, FromFile, Panel);
  return C;
}

// ---------------------------------------------------------------------------
// TCustomControlPanel

TCustomControlPanel::~TCustomControlPanel() { Items.clear(); }

// The panel takes ownership. The pointer returned stays good while the list grows, since the list
// holds pointers and not the items themselves, and ends with the item's removal.
TVXCustomControl* TCustomControlPanel::AddControl(std::unique_ptr<TVXCustomControl> Item) {
  Items.push_back(std::move(Item));
  return Items.back().get();
}

// Destroys the item, so pointers to it must not be used afterwards. The panel counts as modified
// even when the item was not in it.
void TCustomControlPanel::RemoveControl(TVXCustomControl* Item) {
  std::erase_if(Items, [&](const auto& p) { return p.get() == Item; });
  SetModified(true);
}

void TCustomControlPanel::Clear() { Items.clear(); }

void TCustomControlPanel::CloseAll() {
  Items.clear();
  ReadInPart = false;
  // The pointer is emptied before the window is told to close, so a window that calls back into
  // the panel meanwhile does not find itself there. The items are already gone by then.
  if (TControlPanelWindow* E = std::exchange(Editor, nullptr)) E->CloseFromPanel();
  if (TControlPanelWindow* P = std::exchange(Player, nullptr)) P->CloseFromPanel();
}

TVXCustomControl* TCustomControlPanel::GetControl(int32_t Index) const {
  if (Index < 0 || Index >= ControlCount()) return nullptr;
  return Items[size_t(Index)].get();
}

void TCustomControlPanel::SetWidth(int32_t Value) {
  if (Value != Width) SetModified(true);
  Width = Value;
  if (Editor) Editor->SetDesignSize(Width, Height);
}

void TCustomControlPanel::SetHeight(int32_t Value) {
  if (Value != Height) SetModified(true);
  Height = Value;
  if (Editor) Editor->SetDesignSize(Width, Height);
}

// Clearing the flag clears it in each item as well, since IsModified looks at both. Setting it
// leaves the items alone.
void TCustomControlPanel::SetModified(bool Flag) {
  Modified = Flag;
  if (!Flag)
    for (auto& I : Items) I->Modified = false;
  if (Editor) Editor->SetSaveEnabled(Flag);
}

bool TCustomControlPanel::IsModified() const {
  if (Modified) return true;
  return std::any_of(Items.begin(), Items.end(), [](const auto& I) { return I->Modified; });
}

void TCustomControlPanel::SaveToStrings(TStrings& L) const {
  L.push_back("with main;");
  L.push_back("  height=" + std::to_string(Height) + ";");
  L.push_back("  width=" + std::to_string(Width) + ";");
  for (const auto& I : Items) I->SaveToStrings(L);
  L.push_back("with end;");
}

// Writes the whole text in one step and takes over the new name only after that succeeded. On a
// failure it returns false early, and the panel keeps its old file name and stays modified.
bool TCustomControlPanel::SaveToFile(const std::filesystem::path& Path, std::string* Error) {
  TStrings L;
  SaveToStrings(L);
  std::string bytes;
  for (const std::string& s : L) bytes += s + "\r\n";
  // A panel file whose reading stopped at an error is kept aside first.
  if (!KeepIncompleteAside(Path, Error)) return false;
  if (!AtomicWriteText(Path, bytes, Error)) return false;
  MarkReadWhole(Path);
  FileName = Path.string();
  SetModified(false);
  return true;
}

namespace {

// The largest size or place of a panel or an item, in pixels: beyond what
// any screen shows.
constexpr int32_t MaxPanelExtent = 8192;

const int32_t bkMain = BlockKeywordCode("main");
const int32_t bkLabel = BlockKeywordCode("label");
const int32_t bkEditBox = BlockKeywordCode("editbox");
const int32_t bkCheckBox = BlockKeywordCode("checkbox");
const int32_t bkTrackBar = BlockKeywordCode("trackbar");
const int32_t bkButton = BlockKeywordCode("button");
const int32_t bkRdGroup = BlockKeywordCode("rdgroup");

// Leaves Kind untouched and answers false for a word that opens no item. The main block is not in
// the table, since it describes the panel itself.
bool KindOfBlock(int32_t Code, TVXControlKind& Kind) {
  const std::pair<int32_t, TVXControlKind> table[] = {
      {bkLabel, TVXControlKind::Label},       {bkEditBox, TVXControlKind::EditBox},
      {bkCheckBox, TVXControlKind::CheckBox}, {bkTrackBar, TVXControlKind::TrackBar},
      {bkButton, TVXControlKind::Button},     {bkRdGroup, TVXControlKind::RadioGroup}};
  for (const auto& [c, k] : table)
    if (c == Code) {
      Kind = k;
      return true;
    }
  return false;
}

// One key of a block: false with Err set for a bad value, Err 7 for an
// unknown key.
bool ReadPanelKey(TCustomControlPanel& P, TVXCustomControl* Item, std::string& PendingName,
                  const std::string& Key, const std::string& Value, int32_t& Err) {
  // An empty value is read as 0; a value that is no integer sets Err to 1.
  auto Int = [&](int32_t& N) {
    int32_t e = 0;
    N = Value.empty() ? 0 : ReadInt(Value, e);
    if (e) Err = 1;
    return e == 0;
  };
  auto Real = [&](double& X) {
    int32_t e = 0;
    X = Value.empty() ? 0 : ReadFloat(Value, e);
    // Infinities and NaN are refused here because the setters store file values unchecked, and the
    // slider and the rounding would have to work with them.
    if (e || !std::isfinite(X)) Err = 1;
    return Err == 0;
  };
  // A text with a control character (a NUL, binary bytes) is no text the
  // panel's writer wrote: a bad value.
  auto Text = [&]() {
    std::string s = Value;
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    for (const char c : s)
      if (static_cast<unsigned char>(c) < 32 && c != '\t') Err = 1;
    return s;
  };
  // A size, a place or a mode outside what a panel can show or an item
  // knows is a bad number: the window of the panel is sized by them.
  auto IntIn = [&](int32_t Lo, int32_t Hi, int32_t& N) {
    if (!Int(N)) return false;
    if (N >= Lo && N <= Hi) return true;
    Err = 1;
    return false;
  };
  int32_t n = 0;
  double x = 0;
  if (Item == nullptr) {
    // The setter stands behind the check, so it runs only for a good number; the comma turns its
    // missing result into true.
    if (Key == "height") return IntIn(0, MaxPanelExtent, n) && (P.SetHeight(n), true);
    if (Key == "width") return IntIn(0, MaxPanelExtent, n) && (P.SetWidth(n), true);
    Err = 7;
    return false;
  }
  if (Key == "left") return IntIn(-MaxPanelExtent, MaxPanelExtent, n) && (Item->SetLeft(n), true);
  if (Key == "top") return IntIn(-MaxPanelExtent, MaxPanelExtent, n) && (Item->SetTop(n), true);
  if (Key == "height") return IntIn(0, MaxPanelExtent, n) && (Item->SetHeight(n), true);
  if (Key == "width") return IntIn(0, MaxPanelExtent, n) && (Item->SetWidth(n), true);
  if (Key == "tag") return Int(n) && (Item->Tag = n, true);
  if (Key == "enabledmode") return IntIn(0, 3, n) && (Item->SetEnabledMode(uint8_t(n)), true);
  if (Key == "changedmode") return IntIn(0, 1, n) && (Item->ChangedMode = uint8_t(n), true);
  if (Key == "caption") {
    const std::string T = Text();
    if (Err) return false;
    // Holds because each class that KindOfBlock can lead to derives from TVXControlWithText. A new
    // kind of item without a text would need a test here.
    static_cast<TVXControlWithText*>(Item)->SetCaption(T);
    return true;
  }
  auto* Iden = dynamic_cast<TVXIdenControl*>(Item);
  if (Iden) {
    if (Key == "identifiername") {
      const std::string T = Text();
      if (Err) return false;
      Iden->SetIdentifierName(T);
      // A name the open model lacks makes an item that sets nothing: said,
      // with its line, and read.
      if (MainObject.Model() != nullptr && !TrimText(T).empty() && Iden->Identifier == nullptr)
        ShowAtReadPlace(FormatText(LoadString(TextPanelUnknownIdentifier), {T}), mtWarning);
      return true;
    }
    if (Key == "defvalue") return Real(x) && (Iden->SetValue(x), true);
    if (Key == "maxvalue") return Real(x) && (Iden->SetMaxValue(x), true);
    if (Key == "minvalue") return Real(x) && (Iden->SetMinValue(x), true);
    if (Key == "increment") return Real(x) && (Iden->SetIncrement(x), true);
  }
  if (auto* C = dynamic_cast<TVXCheckBox*>(Item)) {
    if (Key == "onvalue") return Real(x) && (C->SetOnValue(x), true);
    if (Key == "offvalue") return Real(x) && (C->SetOffValue(x), true);
    if (Key == "checked") {
      // Any other word, also "True" with a capital, reads as unchecked and is no error.
      C->SetChecked(Value == "true");
      return true;
    }
  }
  if (auto* T = dynamic_cast<TVXTrackBar*>(Item)) {
    if (Key == "eventmode") return IntIn(0, 1, n) && (T->SetEventMode(uint8_t(n)), true);
  }
  if (auto* R = dynamic_cast<TVXRadioGroup*>(Item)) {
    if (Key == "rbname") {
      PendingName = Text();
      return Err == 0;
    }
    if (Key == "rbvalue") {
      if (!Real(x)) return false;
      // A value without a name before it is checked but adds no item. The name stays pending until
      // the next rbname replaces it.
      if (!PendingName.empty()) R->AddItem(PendingName, x);
      return true;
    }
    // Columns are counted like sizes; the selected item is one of the
    // items read before it, or none (-1).
    if (Key == "columns") return IntIn(1, MaxPanelExtent, n) && (R->SetColumns(n), true);
    if (Key == "itemindex") return IntIn(-1, R->ItemCount() - 1, n) && (R->SetItemIndex(n), true);
  }
  Err = 7;
  return false;
}

}  // namespace

// Replaces the items by those of the file. True also when there is no such file and when the
// player is open, in which case nothing is read. On an error the items read so far stay and
// ReadInPart is set.
bool TCustomControlPanel::LoadFromFile(const std::filesystem::path& Path) {
  std::error_code ec;
  ReadInPart = false;
  if (!std::filesystem::is_regular_file(Path, ec)) return true;
  FileName = Path.string();
  // The items on show in the player have views and must not be replaced under it; only the file
  // name is taken over.
  if (Player) return true;
  Items.clear();
  // The reader's messages name the file and the line they stopped at.
  const TReadFileScope Reading(Path);
  int32_t Err = 0;
  // The scanner said the fault itself (a statement cut by the end of the
  // file): no second box.
  bool Said = false;
  // A control byte (NUL and the others below a blank but the tab and the
  // line ends) is no text of the panel's writer: the text reader would read
  // it as a blank or drop it from the ends of a value, and the key would
  // take another value or name another identifier. The file is refused at
  // its line, naming the key and the byte.
  std::string Raw;
  if (ReadFileBytes(Path, Raw)) {
    const auto Control = std::find_if(Raw.begin(), Raw.end(), [](char C) {
      const auto B = static_cast<unsigned char>(C);
      return B < 0x20 && B != '\t' && B != '\r' && B != '\n';
    });
    if (Control != Raw.end()) {
      const size_t At = size_t(Control - Raw.begin());
      if (TReadFileScope* Scope = CurrentReadFileScope())
        Scope->Line = 1 + int32_t(std::count(Raw.begin(), Control, '\n'));
      // The statement the byte stands in, from the end of the one before it
      // (or of the line before) to its own end; its key is what comes
      // before its "=", shown without the control bytes.
      const size_t From = At == 0 ? std::string::npos : Raw.find_last_of(";\n", At - 1);
      const size_t Begin = From == std::string::npos ? 0 : From + 1;
      // Without a later semicolon or line end the search gives npos, the largest size_t, and the
      // minimum turns it into the end of the file.
      const size_t End = std::min(Raw.find_first_of(";\n", At), Raw.size());
      std::string Statement = Raw.substr(Begin, End - Begin);
      // For "width=4", a byte 0x01 and "00;" the message names the key width and the byte 0x01.
      if (const size_t Eq = Statement.find('='); Eq != std::string::npos) Statement.resize(Eq);
      std::erase_if(Statement, [](char C) { return static_cast<unsigned char>(C) < 0x20; });
      char Byte[8];
      std::snprintf(Byte, sizeof Byte, "0x%02X", unsigned(static_cast<unsigned char>(*Control)));
      ShowAtReadPlace(
          FormatText(LoadString(TextPanelControlByte), {CutQuotedText(TrimText(Statement)), Byte}),
          mtError);
      Err = 1;
      Said = true;
    }
  }
  // Read only once the bytes are text: the decoder's own warning would come
  // first.
  TStrings Lines;
  if (!Err) LoadTextFile(Path, &Lines);
  // Also true when no line was loaded because of an earlier error, which is why the test below
  // asks for Err too.
  const bool Empty = std::all_of(Lines.begin(), Lines.end(),
                                 [](const std::string& L) { return TrimText(L).empty(); });
  // The writer ends every panel with "with end;": a file without it was cut
  // after a whole statement.
  bool Ended = false;
  // Looks at the last line that is not blank; blank lines after the end do no harm.
  for (auto L = Lines.rbegin(); L != Lines.rend(); ++L) {
    const std::string T = LowerText(TrimText(*L));
    if (T.empty()) continue;
    Ended = T.starts_with("with end");
    break;
  }
  if (Empty && !Err) {
    ShowAtReadPlace(LoadString(TextPanelEmpty), mtError);
    Err = 1;
    Said = true;
  }
  // A file the scope refused (a control byte it met) is no text of the
  // panel's writer.
  if (!Err && !Reading.Whole()) {
    Err = 1;
    Said = true;
  }
  TReadUtilRec Rec;
  if (!Err) {
    LoadReadUtilRec(Rec, std::move(Lines));
    std::string S, Key, Value;
    int32_t code = ReadBlockKeyword(Rec, S);
    Rec.LastStatement = S;
    if (Rec.ErrorFlag && Rec.ErrorCode != 0) Said = true;
    Rec.ErrorCode = 0;
    // At the top of each round, code is the keyword that opens the next block. The inner loop
    // reads keys until it meets another "with" statement, whose code then starts the next round.
    while (Err == 0 && !Rec.ErrorFlag) {
      if (code == bkEnd) {
        // Text after the end (a file written twice over itself) is not
        // read: said at the line it begins.
        bool More = !TrimText(Rec.Text.View()).empty();
        int32_t At = Rec.LineIndex + 1;
        for (size_t I = size_t(Rec.LineIndex) + 1; !More && I < Rec.Lines.size(); ++I)
          if (!TrimText(Rec.Lines[I]).empty()) {
            More = true;
            At = int32_t(I) + 1;
          }
        if (More) {
          if (TReadFileScope* Scope = CurrentReadFileScope()) Scope->Line = At;
          ShowAtReadPlace(LoadString(TextPanelTextAfterEnd), mtError);
          Err = 1;
          Said = true;
        } else if (!Ended) {
          // Lines that ran out before the end: the scanner said so.
          if (Reading.Whole()) {
            if (TReadFileScope* Scope = CurrentReadFileScope())
              Scope->Line = int32_t(Rec.Lines.size());
            ShowAtReadPlace(LoadString(TextPanelNoEnd), mtError);
          }
          Err = 1;
          Said = true;
        }
        break;
      }
      TVXControlKind kind{};
      TVXCustomControl* Item = nullptr;
      // Item stays null for the main block, and ReadPanelKey then applies the keys to the panel.
      if (code == bkMain) {
      } else if (KindOfBlock(code, kind)) {
        Item = AddControl(NewVXControl(kind, 0, 0, 0, true, this));
      } else {
        // An unknown block ends the reading, because its keys could not be assigned to any item.
        Err = 8;
        break;
      }
      std::string Pending;
      for (;;) {
        code = ReadBlockKeyword(Rec, S);
        Rec.LastStatement = S;
        if (Rec.ErrorFlag && Rec.ErrorCode != 0) Said = true;
        Rec.ErrorCode = 0;
        if (Rec.ErrorFlag) {
          Err = Rec.ErrorCode ? Rec.ErrorCode : 3;
          break;
        }
        if (S.starts_with("with ")) break;
        SplitStatement(S, Key, Value, Rec);
        if (Rec.ErrorFlag) {
          Err = 3;
          break;
        }
        if (!ReadPanelKey(*this, Item, Pending, Key, Value, Err)) break;
      }
      if (Err) break;
      // Done at the end of the block, when the items, the columns and the size are all known. For
      // the main block the cast of a null pointer gives null.
      if (auto* R = dynamic_cast<TVXRadioGroup*>(Item)) {
        R->BuildButtons();
        R->ArrangeButtons();
      }
    }
    if (Err && !Said) {
      // The line error box names the file, the line and the statement the
      // reading stopped at.
      ShowAtReadPlace(LoadString(TextLineError) + CutQuotedText(TrimText(Rec.LastStatement)),
                      mtError);
    }
  }
  ReadInPart = Err != 0;
  if (Err)
    MarkReadIncomplete(Path);
  else
    MarkReadWhole(Path);
  // The setters marked the panel modified while the file was read, though it matches the file now.
  SetModified(false);
  FileName = Path.string();
  return Err == 0;
}

void TCustomControlPanel::ShowEditor() {
  // The hook makes the window once and later calls show the same one again. Without a hook there
  // is no window, as in a run without a user interface.
  if (!Editor && ControlPanelHooks.CreateEditor) Editor = ControlPanelHooks.CreateEditor(*this);
  if (Editor) Editor->ShowWindow();
}

void TCustomControlPanel::ShowPlayer() {
  // A panel without items has nothing to operate, so no player is opened for it.
  if (Items.empty()) return;
  if (!Player && ControlPanelHooks.CreatePlayer) Player = ControlPanelHooks.CreatePlayer(*this);
  if (Player) Player->ShowWindow();
  if (ControlPanelHooks.RefreshIdentifierGrid) ControlPanelHooks.RefreshIdentifierGrid();
}

// Mode 0 sets the identifier and starts a round of re-reading; mode 1 only passes the item's tag
// and the value to the hook and touches no identifier. Check boxes and radio groups raise values
// while they are re-read, so this method can be entered again from RefreshValues.
void TCustomControlPanel::ControlChanged(TVXCustomControl* Item, TIdentifier* Id, double Value) {
  // The first change comes in at depth 0 and the answers to its round at depth 1; answers to those
  // find 2 and stop here. Without this, items that share an identifier but snap to different
  // values could answer each other without end.
  if (ChangeDepth > 1 || Item == nullptr) return;
  if (Item->ChangedMode == 0) {
    if (Id == nullptr) return;
    Id->SetValue(Value);
    if (ControlPanelHooks.SetIdentifierEverywhere)
      ControlPanelHooks.SetIdentifierEverywhere(static_cast<TVXIdenControl*>(Item)->IdentifierName,
                                                Value);
    // Raised before the re-read, so that changes coming out of that re-read already see the new
    // depth.
    ++ChangeDepth;
    RefreshValues();
    if (ControlPanelHooks.RefreshIdentifierGrid) ControlPanelHooks.RefreshIdentifierGrid();
  } else if (Item->ChangedMode == 1) {
    if (ControlPanelHooks.ControlPanelMessage)
      ControlPanelHooks.ControlPanelMessage(Item->Tag, Value);
  }
}

void TCustomControlPanel::RefreshValues() {
  // Items may not be added or removed by a re-read; index to stay safe.
  for (size_t i = 0; i < Items.size(); ++i)
    if (auto* I = dynamic_cast<TVXIdenControl*>(Items[i].get())) I->ReadIdentifierValue();
}

void TCustomControlPanel::SendAllValues() {
  for (size_t i = 0; i < Items.size(); ++i)
    if (auto* I = dynamic_cast<TVXIdenControl*>(Items[i].get())) I->SendValue();
}

// Labels are left out, since they take no input.
void TCustomControlPanel::UpdateEnabledState() {
  for (auto& I : Items)
    if (dynamic_cast<TVXIdenControl*>(I.get())) I->UpdateEnabled();
}

TCustomControlPanel& RunTimeControlPanel() {
  // Built at the first call, so code that runs during start-up can use it whatever the order of
  // the other globals.
  static TCustomControlPanel Panel;
  return Panel;
}

void InstallControlPanelRunObserver() {
  static int32_t Id = 0;
  // The id doubles as the mark that the observer is installed; a second call must not add another.
  if (Id) return;
  TRunObserver O;
  O.Start = [](int32_t, bool Replay) {
    // A replay sets Playback and not Running, so UpdateEnabled disables all input items while it
    // lasts.
    ControlPanelRunState.Playback = Replay;
    ControlPanelRunState.Running = !Replay;
    RunTimeControlPanel().UpdateEnabledState();
    return true;
  };
  O.End = [](int32_t) {
    // All three flags are cleared, so that a run ended during a pause or a replay leaves no item
    // in the wrong state.
    ControlPanelRunState.Running = false;
    ControlPanelRunState.Paused = false;
    ControlPanelRunState.Playback = false;
    RunTimeControlPanel().UpdateEnabledState();
    return 0;
  };
  O.Pause = [](bool Paused) { ControlPanelPause(Paused); };
  Id = AddRunObserver(std::move(O));
}

void ControlPanelPause(bool Paused) {
  ControlPanelRunState.Paused = Paused;
  RunTimeControlPanel().UpdateEnabledState();
}
