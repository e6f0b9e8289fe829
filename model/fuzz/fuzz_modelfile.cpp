// Fuzz target of the model description reader: the input is taken as the
// text of an input.dat, read into a fresh model object, written again and the
// written text read back. Any crash, leak or hang is a fault of the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadUtil.h"
#include "foundation/Globals.h"
#include "model/ModelFile.h"
#include "model/ModelServices.h"
#include "platform/Messages.h"

namespace {

TStrings SplitText(const uint8_t* Data, size_t Size) {
  TStrings Lines;
  std::string L;
  for (size_t i = 0; i < Size; ++i) {
    const char C = char(Data[i]);
    if (C == '\n') {
      if (!L.empty() && L.back() == '\r') L.pop_back();
      Lines.push_back(L);
      L.clear();
    } else {
      L += C;
    }
  }
  if (!L.empty()) Lines.push_back(L);
  return Lines;
}

bool Read(TVXSimpleObject& Model, TStrings Lines) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  return ReadModel(&Model, Rec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetSilentMessageBoxes(true);
  BatchMode = 1;
  InstallModelServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 200000) return 0;
  MessageLog->clear();
  TakeSilentMessages();
  TVXSimpleObject Model(nullptr);
  Model.Name = "fuzz";
  Read(Model, SplitText(Data, Size));
  // Whatever was read is written, and the written text reads again.
  const std::string Text = DescriptionText(&Model);
  TVXSimpleObject Again(nullptr);
  Again.Name = "fuzz";
  Read(Again, SplitText(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()));
  MessageLog->clear();
  return 0;
}
