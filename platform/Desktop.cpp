/*
 * Hands a target to one replaceable opener and turns a refusal, or having no opener, into a
 * warning box and false.
 */
#include "platform/Desktop.h"

#include <utility>

#include "platform/Messages.h"

namespace {

TDesktopOpener& Opener() {
  static TDesktopOpener O;
  return O;
}

}  // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener O) {
  TDesktopOpener Old = std::move(Opener());
  Opener() = std::move(O);
  return Old;
}

bool OpenOnDesktop(const std::string& Target, const std::string& FailureText) {
  if (Opener() && Opener()(Target)) return true;
  ShowMessageBox(FailureText, mtWarning, TMsgDlgButtons{mbOK});
  return false;
}
