#include "foundation/KeyPolling.h"

#include "platform/KeyBuffer.h"

bool KeyShiftDown = false;
bool KeyCtrlDown = false;

namespace {

bool IsShiftDown(const TInputEvent& e) {
  return e.Kind == TInputKind::KeyDown && e.Key == VK_SHIFT;
}

// Removes the Shift presses that directly follow.
void DropShiftPresses(TKeyBuffer& buf) {
  for (auto e = buf.PeekKey(); e && IsShiftDown(*e); e = buf.PeekKey()) buf.TakeKey();
}

}  // namespace

bool KeyPressed() {
  TKeyBuffer& buf = TKeyBuffer::Instance();
  const auto e = buf.PeekKey();
  bool result = false;
  if (e) {
    if (e->Kind == TInputKind::KeyDown) {
      if (e->Key == VK_SHIFT || e->Key == VK_CONTROL) {
        (e->Key == VK_SHIFT ? KeyShiftDown : KeyCtrlDown) = true;
        buf.TakeKey();
        DropShiftPresses(buf);
      } else {
        result = true;
      }
    } else {
      if (e->Key == VK_SHIFT) KeyShiftDown = false;
      if (e->Key == VK_CONTROL) KeyCtrlDown = false;
      buf.TakeKey();
    }
  }
  // A modifier counts only while a further key message waits behind it.
  if (!buf.PeekKey()) KeyShiftDown = KeyCtrlDown = false;
  return result;
}

int32_t ReadKey(bool Remove) {
  TKeyBuffer& buf = TKeyBuffer::Instance();
  const auto e = Remove ? buf.TakeKey() : buf.PeekKey();
  if (!e) {
    KeyShiftDown = KeyCtrlDown = false;
    return 0;
  }
  int32_t key = e->Key;
  if (key >= 65 && key <= 90 && !KeyShiftDown) key += 32;
  return key;
}

void FlushKeys() {
  // KeyPressed stops at a modifier or a release it removed, so go on until
  // no key message is left.
  do {
    while (KeyPressed()) ReadKey(true);
  } while (TKeyBuffer::Instance().PeekKey());
}

void FlushMouseMoves() { TKeyBuffer::Instance().FlushMouseMoves(); }

void FlushMouseClicks() { TKeyBuffer::Instance().FlushMouseClicks(); }
