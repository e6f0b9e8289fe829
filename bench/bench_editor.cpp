// The text editor opening a 5 MB model description with the keyword marking
// on, against the same file opened with the marking off in the same run (the
// goal: at most three times as long, and under 5 s); and Replace all making
// 10,000 replacements (the goal: under 2 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/common/ui/Edit.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

QApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench_editor";
  static char* Argv[] = {Name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication A(Argc, Argv);
  return A;
}

// Copies of the example pendulum's description up to 5 MB.
struct TLargeFile {
  fs::path File;
  TLargeFile() {
    File = fs::temp_directory_path() / ("vx_bench_editor_" + std::to_string(getpid()) + ".dat");
    std::ifstream In(fs::path(VX_SOURCE_ROOT) / "examples" / "pendulum" / "input.dat",
                     std::ios::binary);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::ofstream Out(File, std::ios::binary);
    for (size_t Size = 0; Size < 5u * 1024 * 1024; Size += Text.size()) Out << Text;
  }
  ~TLargeFile() { fs::remove(File); }
};

const TLargeFile& Large() {
  static TLargeFile F;
  return F;
}

void Open(benchmark::State& State, bool Marking) {
  App();
  const std::string File = Large().File.string();
  for (auto _ : State) {
    TEdit_Main E;
    E.setAttribute(Qt::WA_DeleteOnClose, false);
    E.OpenFile(File);
    if (Marking) E.SetKeywordMarking(E.CurrentPage(), true);
    benchmark::DoNotOptimize(E.CurrentPage()->Text->document()->blockCount());
  }
}

void BM_EditorOpenPlain(benchmark::State& State) { Open(State, false); }
void BM_EditorOpenLargeFile(benchmark::State& State) { Open(State, true); }

// 10,000 lines of a description, each with one "mass" to replace.
void BM_EditorReplaceAll(benchmark::State& State) {
  App();
  SetSilentMessageBoxes(true);
  QString Text;
  for (int i = 0; i < 10000; ++i)
    Text += QStringLiteral("  body b%1 with mass = %2; end;\n").arg(i).arg(i % 7);
  for (auto _ : State) {
    State.PauseTiming();
    TEdit_Main E;
    E.setAttribute(Qt::WA_DeleteOnClose, false);
    TEdit_Main::TPage* P = E.CurrentPage();
    P->Text->setPlainText(Text);
    E.SearchWholeWords = true;
    P->SearchPos = 0;
    State.ResumeTiming();
    E.ReplaceMatches(QStringLiteral("mass"), QStringLiteral("Mass_of_body"), false);
    State.PauseTiming();
    if (P->Undo.Count() != 10000) State.SkipWithError("not 10,000 replacements");
    TakeSilentMessages();
    State.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpenLargeFile)->Unit(benchmark::kMillisecond);
