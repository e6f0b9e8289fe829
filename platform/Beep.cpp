/*
 * Keeps one replaceable beep callback; installing swaps it and hands back the old one, and beeping
 * checks silence first.
 */
#include "platform/Beep.h"

#include <utility>

#include "platform/Messages.h"

namespace {
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

std::function<void()> SetBeepHook(std::function<void()> hook) {
  return std::exchange(BeepHook(), std::move(hook));
}

void SystemBeep() {
  if (SilentMessageBoxes() || !BeepHook()) return;
  BeepHook()();
}
