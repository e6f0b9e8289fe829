// Speed of the keyword text scanner: a description of about 5 MB must be
// read in well under a second, also when it is one long line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "elementbase/ReadUtil.h"

namespace {

// About Bytes of text in the layout the writers produce: a block opening per
// element, its keys on one indented line, names in quotes.
TStrings MakeDescription(size_t Bytes) {
  TStrings Lines{"with main;", "  "};
  WriteTextKey(Lines, "\"big\"", "name");
  size_t Size = 0;
  for (int32_t I = 0; Size < Bytes; ++I) {
    Lines.push_back("with body;");
    Lines.push_back("  ");
    WriteTextKey(Lines, "\"b" + std::to_string(I) + "; part\"", "name");
    WriteFloatKey(Lines, "m", true, 1.5 + I);
    WriteFloatKey(Lines, "jx", true, 0.001 * I);
    WriteFloatKey(Lines, "jy", true, -2.5e-3 * I);
    WriteTextKey(Lines, "a*2+sin(b)", "cx");
    WriteIntKey(Lines, I, "graphic");
    Lines.push_back("$ a comment line");
    Size += Lines[Lines.size() - 4].size() + Lines[Lines.size() - 2].size() + 30;
  }
  Lines.push_back("with end;");
  return Lines;
}

size_t ReadAll(TStrings Lines) {
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, std::move(Lines));
  std::string S, Key, Value;
  size_t Count = 0;
  for (;;) {
    int32_t Code = ReadBlockKeyword(Rec, S);
    if (Code == bkEnd) break;
    if (Code == 0) {
      SplitStatement(S, Key, Value, Rec);
      if (Rec.ErrorFlag) break;
      if (Key == "m") ReadFloat(Value, Rec.ErrorCode);
    }
    ++Count;
  }
  return Count;
}

void BM_ReadDescriptionFile(benchmark::State& State) {
  auto File = std::filesystem::temp_directory_path() / "vx_bench_readutil.dat";
  {
    std::ofstream F(File, std::ios::binary);
    for (const auto& L : MakeDescription(5u << 20)) F << L << "\r\n";
  }
  for (auto _ : State) {
    TStrings Lines;
    LoadTextFile(File, &Lines);
    benchmark::DoNotOptimize(ReadAll(std::move(Lines)));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(File)));
  std::filesystem::remove(File);
}
BENCHMARK(BM_ReadDescriptionFile)->Unit(benchmark::kMillisecond);

// The same text joined into one line of about 5 MB.
void BM_ReadOneLongLine(benchmark::State& State) {
  std::string One;
  for (const auto& L : MakeDescription(5u << 20))
    if (L[0] != '$') One += L + " ";
  for (auto _ : State) benchmark::DoNotOptimize(ReadAll(TStrings{One}));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(One.size()));
}
BENCHMARK(BM_ReadOneLongLine)->Unit(benchmark::kMillisecond);

// A quoted text over many lines (every line joined into one statement).
void BM_ReadLongQuotedStatement(benchmark::State& State) {
  TStrings Lines{"with main;", "comment=\""};
  for (int I = 0; I < 100000; ++I) Lines.push_back("line " + std::to_string(I) + " of the text;");
  Lines.push_back("\";");
  Lines.push_back("with end;");
  for (auto _ : State) benchmark::DoNotOptimize(ReadAll(Lines));
}
BENCHMARK(BM_ReadLongQuotedStatement)->Unit(benchmark::kMillisecond);

}  // namespace
