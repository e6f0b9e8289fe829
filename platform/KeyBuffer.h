// The key and mouse buffer that long work polls.
//
// While ProcessMessages runs, the application's event filter
// (platform/ui/InputFilter.h) stores key presses and releases here instead
// of delivering them, and notes mouse moves and left-button presses (those
// are still delivered). The polling routines of the foundation read and
// remove them; tests push events directly. Keys are Windows virtual-key
// codes: letters 65 to 90, digits 48 to 57, the constants below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

constexpr int32_t VK_BACK = 8;
constexpr int32_t VK_TAB = 9;
constexpr int32_t VK_RETURN = 13;
constexpr int32_t VK_SHIFT = 16;
constexpr int32_t VK_CONTROL = 17;
constexpr int32_t VK_MENU = 18;  // Alt
constexpr int32_t VK_PAUSE = 19;
constexpr int32_t VK_ESCAPE = 27;
constexpr int32_t VK_SPACE = 32;
constexpr int32_t VK_PRIOR = 33;
constexpr int32_t VK_NEXT = 34;
constexpr int32_t VK_END = 35;
constexpr int32_t VK_HOME = 36;
constexpr int32_t VK_LEFT = 37;
constexpr int32_t VK_UP = 38;
constexpr int32_t VK_RIGHT = 39;
constexpr int32_t VK_DOWN = 40;
constexpr int32_t VK_INSERT = 45;
constexpr int32_t VK_DELETE = 46;
constexpr int32_t VK_F1 = 112;  // F1 .. F12 are 112 .. 123

enum class TInputKind : uint8_t { KeyDown, KeyUp, MouseMove, MouseLeftDown };

struct TInputEvent {
  TInputKind Kind = TInputKind::KeyDown;
  int32_t Key = 0;  // virtual-key code of a key event
  int32_t X = 0;    // mouse position in the receiving window
  int32_t Y = 0;
  bool operator==(const TInputEvent&) const = default;
};

class TKeyBuffer {
 public:
  // The program-wide buffer.
  static TKeyBuffer& Instance();

  // Appends an event. The buffer keeps at most Capacity events; when full,
  // the oldest event is dropped.
  void Push(const TInputEvent& e);
  void PushKey(int32_t key, bool down) {
    Push({down ? TInputKind::KeyDown : TInputKind::KeyUp, key, 0, 0});
  }

  // Whether a key event (down or up) waits: without the lock, for the
  // checks after every step of a run.
  bool KeyWaiting() const { return FKeyCount.load(std::memory_order_acquire) != 0; }
  // The first waiting key event (down or up), left in place.
  std::optional<TInputEvent> PeekKey() const;
  // The first waiting key event, removed.
  std::optional<TInputEvent> TakeKey();
  // Removes every key event.
  void FlushKeys();
  // Removes every mouse move / every left-button press.
  void FlushMouseMoves();
  void FlushMouseClicks();
  size_t Count(TInputKind kind) const;
  void Clear();

  // Set by ProcessMessages: the event-loop level at which input is being
  // collected, or -1 when it is not. Nested event loops (a modal window
  // opened by a handler) run above that level and get their input as usual.
  void SetCaptureLevel(int32_t level) { FCaptureLevel.store(level, std::memory_order_relaxed); }
  int32_t CaptureLevel() const { return FCaptureLevel.load(std::memory_order_relaxed); }

  static constexpr size_t Capacity = 256;

 private:
  mutable std::mutex FMutex;
  std::deque<TInputEvent> FEvents;
  // The key events among FEvents, changed under FMutex: a run asks after
  // every step whether a key waits, and mostly none does; that answer needs
  // no lock.
  std::atomic<size_t> FKeyCount{0};
  std::atomic<int32_t> FCaptureLevel{-1};
};
