// The message loop inside long work, and the one route of every message box.
//
// ShowMessageBox hands each box to a replaceable hook; the programs install
// the Qt box (platform/ui/MessageBoxUi.h). In silent mode, and whenever no
// hook is installed, nothing is shown: the box is recorded and answered with
// a preset answer, so no unattended run ever waits for a person.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Lets pending events run (QCoreApplication::processEvents) when an
// application object exists and this is its thread; does nothing otherwise.
// Key presses that arrive during the call are kept for polling
// (platform/KeyBuffer.h) instead of reaching the windows.
void ProcessMessages();

// The message loops that run inside work now: boxes being shown and
// ProcessMessages calls on the stack. Above 0 the work that started them
// still runs below the current event, and what it uses must stay.
int32_t NestedMessageLoops();

// Only the events posted inside the program (QCoreApplication::
// sendPostedEvents): no poll of the window system or of sockets, some tens
// of nanoseconds. Key presses among them are kept as above.
void ProcessPostedMessages();

// The steady clock as of the last timer tick (CLOCK_MONOTONIC_COARSE): a few
// nanoseconds to read where the precise clock takes some tens (a virtual
// machine's clock), never ahead of the precise clock.
std::chrono::steady_clock::time_point CoarseSteadyNow();

// Due at most once every Interval, the first time at once: for work that a
// person watches (a window's display) but a loop could repeat far faster.
// The coarse clock rules out the calls long before the time, the precise
// clock decides, so a due call comes at most one timer tick late.
class TPacer {
 public:
  explicit TPacer(std::chrono::milliseconds Every) : Interval(Every) {}
  bool Due() {
    if (CoarseSteadyNow() < Next) return false;
    const auto Now = std::chrono::steady_clock::now();
    if (Now < Next) return false;
    Next = Now + Interval;
    return true;
  }

 private:
  std::chrono::milliseconds Interval;
  std::chrono::steady_clock::time_point Next{};
};

// For loops that let events run after every short piece of work (a step
// of a run, an output point). A full pass of the event loop polls its
// sources and costs some microseconds, more than a small model's step: it
// runs at most once every 10 ms, the first time at once, and between such
// passes only the posted events run.
class TEventPacer {
 public:
  void Process() {
    if (Pacer.Due())
      ProcessMessages();
    else
      ProcessPostedMessages();
  }

 private:
  TPacer Pacer{std::chrono::milliseconds(10)};
};

enum TMsgDlgType : int32_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button kinds in their fixed order.
enum TMsgDlgBtn : int32_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};

// A set of button kinds: TMsgDlgButtons{mbYes, mbNo}.
class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons) FBits |= Bit(b);
  }
  constexpr bool Contains(TMsgDlgBtn b) const { return (FBits & Bit(b)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TMsgDlgButtons& Include(TMsgDlgBtn b) {
    FBits |= Bit(b);
    return *this;
  }
  constexpr uint32_t Bits() const { return FBits; }
  bool operator==(const TMsgDlgButtons&) const = default;

 private:
  static constexpr uint32_t Bit(TMsgDlgBtn b) { return 1u << static_cast<uint32_t>(b); }
  uint32_t FBits = 0;
};

// Modal results.
constexpr int32_t mrNone = 0;
constexpr int32_t mrOk = 1;
constexpr int32_t mrCancel = 2;
constexpr int32_t mrAbort = 3;
constexpr int32_t mrRetry = 4;
constexpr int32_t mrIgnore = 5;
constexpr int32_t mrYes = 6;
constexpr int32_t mrNo = 7;
constexpr int32_t mrAll = 8;
constexpr int32_t mrNoToAll = 9;
constexpr int32_t mrYesToAll = 10;

// Modal result of a button kind (0 for mbHelp, which closes nothing).
int32_t ModalResultOf(TMsgDlgBtn b);
// The button that answers Enter: mbOK when present, else mbYes, else mbRetry;
// -1 when the set has none of them.
int32_t DefaultButtonOf(TMsgDlgButtons buttons);
// The button that answers Esc: mbCancel, else mbNo, else mbOK; -1 for none.
int32_t CancelButtonOf(TMsgDlgButtons buttons);

struct TMessageBoxRequest {
  std::string Text;
  TMsgDlgType DlgType = mtInformation;
  TMsgDlgButtons Buttons{mbOK};
  bool HasCheckBox = false;  // a check box is shown (its caption may be empty)
  std::string CheckCaption;
  int32_t HelpCtx = 0;
  int32_t X = -1;  // left edge, or centred when < 0
  int32_t Y = -1;  // top edge, or centred when < 0
};

struct TMessageBoxAnswer {
  int32_t ModalResult = mrCancel;
  bool Checked = false;
};

using TMessageBoxHook = std::function<TMessageBoxAnswer(const TMessageBoxRequest&)>;

// Installs the hook that shows boxes (an empty one removes it); returns the
// hook that was installed before.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// Shows a box through the hook, or answers it silently (see above). When
// checked is given, a check box with checkCaption is shown and checked
// receives its final state.
int32_t ShowMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                       const std::string& checkCaption = {}, bool* checked = nullptr);
// The full form with help context and position.
TMessageBoxAnswer ShowMessageBox(const TMessageBoxRequest& request);

// Silent mode: set by batch and server runs and by tests.
void SetSilentMessageBoxes(bool silent);
bool SilentMessageBoxes();

// The answer of a silently answered box: the next queued answer when there
// is one, else the preset answer (mrNo, check box clear, unless changed).
void SetSilentAnswer(int32_t modalResult, bool checked = false);
void QueueSilentAnswer(int32_t modalResult, bool checked = false);
// Boxes answered silently since the last call, oldest first (at most the
// last 1000 are kept).
std::vector<TMessageBoxRequest> TakeSilentMessages();

// For the layers above the platform: a query that silences boxes as well
// (the batch modes of the programs), and a sink that receives every box
// answered silently (their message log). Either may be empty.
void SetSilenceQuery(std::function<bool()> query);
void SetSilentMessageSink(std::function<void(const TMessageBoxRequest&)> sink);
