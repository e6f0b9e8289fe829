// Fuzz target of the model description reader: the input is taken as the
// text of an input.dat, read into a fresh model object and written; the
// written text is read into another model and written again. Any crash, leak
// or hang is a fault of the reader, and so is a second text that differs
// from the first: a model must never change by being saved and opened.
// A description whose reading stopped on an error is never saved over its
// file, and its blocks are written in their own order (bodies before
// joints), so an error may now stop the reading earlier: for such an input
// the text written after one more reading must stay as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

namespace {

// The first place where A and B differ, with some text around it.
void ReportDifference(const std::string& A, const std::string& B) {
  size_t P = 0;
  while (P < A.size() && P < B.size() && A[P] == B[P]) ++P;
  const size_t From = P > 200 ? P - 200 : 0;
  std::fprintf(stderr,
               "The written description changed when read and written again (byte %zu).\n"
               "--- first:\n%s\n--- second:\n%s\n",
               P, A.substr(From, 400).c_str(), B.substr(From, 400).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 200000) return 0;
  MessageLog->clear();
  TakeSilentMessages();
  TVXSimpleObject Model(nullptr);
  Model.Name = "fuzz";
  const bool Complete = Read(Model, SplitText(Data, Size));
  std::string Text = DescriptionText(&Model);
  auto ReadAndWrite = [](const std::string& T) {
    TVXSimpleObject Again(nullptr);
    Again.Name = "fuzz";
    Read(Again, SplitText(reinterpret_cast<const uint8_t*>(T.data()), T.size()));
    return DescriptionText(&Again);
  };
  std::string Second = ReadAndWrite(Text);
  if (!Complete) {
    Text = Second;
    Second = ReadAndWrite(Text);
  }
  MessageLog->clear();
  TakeSilentMessages();
  if (Second != Text) {
    ReportDifference(Text, Second);
    std::abort();
  }
  return 0;
}
