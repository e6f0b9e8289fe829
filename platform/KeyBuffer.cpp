/*
 * Keeps input events in arrival order in one bounded queue, from which keys can be taken while
 * events of other kinds stay in place. The queue changes only under the mutex, and the atomic
 * count of key events is updated along with it, so peeking and taking can return without locking
 * when no key waits.
 */
#include "platform/KeyBuffer.h"

#include <algorithm>

namespace {

bool IsKey(const TInputEvent& e) {
  return e.Kind == TInputKind::KeyDown || e.Kind == TInputKind::KeyUp;
}

}  // namespace

TKeyBuffer& TKeyBuffer::Instance() {
  static TKeyBuffer buffer;
  return buffer;
}

void TKeyBuffer::Push(const TInputEvent& e) {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FEvents.size() >= Capacity) {
    // A dropped key must be uncounted too, or KeyWaiting would stay true with no key left.
    if (IsKey(FEvents.front())) FKeyCount.fetch_sub(1, std::memory_order_release);
    FEvents.pop_front();
  }
  FEvents.push_back(e);
  if (IsKey(e)) FKeyCount.fetch_add(1, std::memory_order_release);
}

std::optional<TInputEvent> TKeyBuffer::PeekKey() const {
  if (!KeyWaiting()) return std::nullopt;
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = std::find_if(FEvents.begin(), FEvents.end(), IsKey);
  if (it == FEvents.end()) return std::nullopt;
  return *it;
}

std::optional<TInputEvent> TKeyBuffer::TakeKey() {
  if (!KeyWaiting()) return std::nullopt;
  std::lock_guard<std::mutex> lock(FMutex);
  auto it = std::find_if(FEvents.begin(), FEvents.end(), IsKey);
  // The count was read before locking, so another thread may have removed the key in between.
  if (it == FEvents.end()) return std::nullopt;
  TInputEvent e = *it;
  FEvents.erase(it);
  FKeyCount.fetch_sub(1, std::memory_order_release);
  return e;
}

void TKeyBuffer::FlushKeys() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::erase_if(FEvents, IsKey);
  FKeyCount.store(0, std::memory_order_release);
}

void TKeyBuffer::FlushMouseMoves() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::erase_if(FEvents, [](const TInputEvent& e) { return e.Kind == TInputKind::MouseMove; });
}

void TKeyBuffer::FlushMouseClicks() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::erase_if(FEvents, [](const TInputEvent& e) { return e.Kind == TInputKind::MouseLeftDown; });
}

size_t TKeyBuffer::Count(TInputKind kind) const {
  std::lock_guard<std::mutex> lock(FMutex);
  return static_cast<size_t>(std::count_if(
      FEvents.begin(), FEvents.end(), [kind](const TInputEvent& e) { return e.Kind == kind; }));
}

void TKeyBuffer::Clear() {
  std::lock_guard<std::mutex> lock(FMutex);
  FEvents.clear();
  FKeyCount.store(0, std::memory_order_release);
}
