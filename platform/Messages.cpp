/*
 * Runs the application's message passes inside long work and answers message boxes, either through
 * an installed hook or silently from prepared answers. Box settings, answers and the log share one
 * mutex-guarded state; hooks and sinks are copied out and called after unlocking, since they may
 * come back here. Message passes do nothing while a TMessagesHeld lives, and otherwise mark the
 * event-loop level at which keys are captured. Boxes shown by the hook and ProcessMessages calls
 * are counted as nested loops while they run.
 */
#include "platform/Messages.h"

#include <time.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/KeyBuffer.h"
#include "platform/MessagesHeld.h"

namespace {

struct TBoxState {
  std::mutex Mutex;
  TMessageBoxHook Hook;
  std::function<bool()> SilenceQuery;
  std::function<void(const TMessageBoxRequest&)> SilentSink;
  bool Silent = false;
  TMessageBoxAnswer Preset{mrNo, false};
  std::deque<TMessageBoxAnswer> Queued;
  std::deque<TMessageBoxRequest> Log;
};

TBoxState& State() {
  static TBoxState s;
  return s;
}

constexpr size_t kLogLimit = 1000;

}  // namespace

namespace {

// Runs Pass in the application's thread with the keys that arrive kept for
// polling; nothing without an application or in another thread.
template <class TPass>
void PassCapturingKeys(TPass&& Pass) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  TKeyBuffer& keys = TKeyBuffer::Instance();
  // Passes can nest when a handler starts another one, so the outer level is put back afterwards.
  // At the outermost pass that value is -1, which ends the capturing.
  const int32_t outer = keys.CaptureLevel();
  keys.SetCaptureLevel(static_cast<int32_t>(QThread::currentThread()->loopLevel()));
  Pass();
  keys.SetCaptureLevel(outer);
}

}  // namespace

namespace {

// Message loops that run inside work: boxes shown and ProcessMessages
// calls now on the stack (only the GUI thread runs them).
int32_t NestedLoops = 0;

struct TNestedLoop {
  TNestedLoop() { ++NestedLoops; }
  ~TNestedLoop() { --NestedLoops; }
  TNestedLoop(const TNestedLoop&) = delete;
  TNestedLoop& operator=(const TNestedLoop&) = delete;
};

// TMessagesHeld objects alive now (made by the GUI thread, read by any).
std::atomic<int32_t> HeldCount{0};

}  // namespace

TMessagesHeld::TMessagesHeld() { HeldCount.fetch_add(1, std::memory_order_relaxed); }
TMessagesHeld::~TMessagesHeld() { HeldCount.fetch_sub(1, std::memory_order_relaxed); }

int32_t NestedMessageLoops() { return NestedLoops; }

void ProcessMessages() {
  if (HeldCount.load(std::memory_order_relaxed) > 0) return;
  const TNestedLoop Nested;
  PassCapturingKeys([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

// Delivers only events already posted to Qt objects and does not fetch new window-system input.
// Unlike ProcessMessages, it is not counted in NestedLoops.
void ProcessPostedMessages() {
  if (HeldCount.load(std::memory_order_relaxed) > 0) return;
  PassCapturingKeys([] { QCoreApplication::sendPostedEvents(); });
}

std::chrono::steady_clock::time_point CoarseSteadyNow() {
  // The steady clock is CLOCK_MONOTONIC: the coarse one shares its origin.
  timespec T{};
  // The coarse clock avoids the cost of a precise reading but advances only with the kernel's
  // tick, so two close calls may return the same time.
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &T) != 0) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::seconds(T.tv_sec) + std::chrono::nanoseconds(T.tv_nsec)));
}

int32_t ModalResultOf(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
  }
  return mrNone;
}

// The order of the list decides, not the order in the set: Yes and No give mbYes, and OK with
// Cancel gives mbOK. The result is a button, not a modal result; -1 means that none of the three
// is present.
int32_t DefaultButtonOf(TMsgDlgButtons buttons) {
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if (buttons.Contains(b)) return b;
  return -1;
}

// Yes and No give mbNo; a box with OK alone gives mbOK, so here cancelling and confirming are the
// same button.
int32_t CancelButtonOf(TMsgDlgButtons buttons) {
  for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
    if (buttons.Contains(b)) return b;
  return -1;
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  TMessageBoxHook old = std::move(s.Hook);
  s.Hook = std::move(hook);
  return old;
}

TMessageBoxAnswer ShowMessageBox(const TMessageBoxRequest& request) {
  TBoxState& s = State();
  TMessageBoxHook hook;
  std::function<void(const TMessageBoxRequest&)> sink;
  TMessageBoxAnswer answer = s.Preset;
  {
    std::lock_guard<std::mutex> lock(s.Mutex);
    // The query is asked only when the flag is off and a hook is set. It runs with the mutex held,
    // so it must not call functions here that lock it again.
    const bool silent = s.Silent || !s.Hook || (s.SilenceQuery && s.SilenceQuery());
    if (!silent) {
      hook = s.Hook;  // called unlocked: the box may run a nested event loop
    } else {
      s.Log.push_back(request);
      if (s.Log.size() > kLogLimit) s.Log.pop_front();
      // Queued answers are used up first, one per silent box, oldest first; after that the preset
      // serves each further box. With one mrYes queued and the preset at mrNo, three boxes get
      // mrYes, mrNo, mrNo.
      if (!s.Queued.empty()) {
        answer = s.Queued.front();
        s.Queued.pop_front();
      }
      sink = s.SilentSink;
    }
  }
  if (hook) {
    // Lives until the hook has returned, so NestedMessageLoops counts the box for as long as it is
    // open.
    const TNestedLoop Nested;
    return hook(request);
  }
  if (sink) sink(request);  // unlocked: the sink may show or log further
  return answer;
}

int32_t ShowMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                       const std::string& checkCaption, bool* checked) {
  TMessageBoxRequest r;
  r.Text = text;
  r.DlgType = type;
  r.Buttons = buttons;
  // The box gets a check box only when the caller passes somewhere to store its state;
  // checkCaption alone does not add one.
  r.HasCheckBox = checked != nullptr;
  r.CheckCaption = checkCaption;
  const TMessageBoxAnswer a = ShowMessageBox(r);
  if (checked) *checked = a.Checked;
  return a.ModalResult;
}

void SetSilentMessageBoxes(bool silent) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  s.Silent = silent;
}

// Reports the flag alone: a box is also answered silently when no hook is set or the silence query
// says so.
bool SilentMessageBoxes() {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  return s.Silent;
}

void SetSilentAnswer(int32_t modalResult, bool checked) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  s.Preset = {modalResult, checked};
}

void QueueSilentAnswer(int32_t modalResult, bool checked) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  s.Queued.push_back({modalResult, checked});
}

// Empties the log, so each request is handed out once; queued answers and the preset stay. Only
// the latest 1000 requests are kept between calls.
std::vector<TMessageBoxRequest> TakeSilentMessages() {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  std::vector<TMessageBoxRequest> out(s.Log.begin(), s.Log.end());
  s.Log.clear();
  return out;
}

void SetSilenceQuery(std::function<bool()> query) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  s.SilenceQuery = std::move(query);
}

void SetSilentMessageSink(std::function<void(const TMessageBoxRequest&)> sink) {
  TBoxState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  s.SilentSink = std::move(sink);
}
