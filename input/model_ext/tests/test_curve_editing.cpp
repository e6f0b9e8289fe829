#include "input/model_ext/CurveEditing.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "InputExtTestSupport.h"
#include "foundation/tests/ShippedText.h"
#include "graphs/curves/Continuum.h"
#include "platform/Messages.h"

namespace fs = std::filesystem;

namespace {

std::string Text(TContinuumList& L) {
  std::ostringstream s;
  L.WriteToStream(s, 0);
  return s.str();
}

// A plot window stand-in: shows the loaded curves to the test's editing step.
class TFakePlotWindow : public TCurveEditorWindow {
 public:
  std::function<void(TFakePlotWindow&)> Edit;
  std::string Loaded, SaveName, LoadedText;
  bool LoadToEdit(const std::string& FileName, int32_t Mode) override {
    EXPECT_EQ(Mode, 0);
    Loaded = SaveName = FileName;
    std::ifstream f(FileName);
    LoadedText.assign(std::istreambuf_iterator<char>(f), {});
    return true;
  }
  void ShowModal() override {
    if (Edit) Edit(*this);
  }
  std::string SaveFileName() const override { return SaveName; }
};

class TEditInWindowTest : public TSettingsTest {
 protected:
  void SetUp() override {
    TSettingsTest::SetUp();
    SetSilentMessageBoxes(true);
    TakeSilentMessages();
    ASSERT_TRUE(List.LoadFromString("{0 0\n1 1\n2 0}"));
    Original = Text(List);
  }
  void TearDown() override {
    SetSilentMessageBoxes(false);
    TSettingsTest::TearDown();
  }
  // Runs EditInWindow with a window that runs Edit; the temporary file is
  // checked to be gone afterwards.
  bool Run(std::function<void(TFakePlotWindow&)> Edit) {
    std::string temp;
    const bool r = EditInWindow(
        List,
        [&] {
          auto w = std::make_unique<TFakePlotWindow>();
          w->Edit = [&temp, Edit](TFakePlotWindow& self) {
            temp = self.Loaded;
            if (Edit) Edit(self);
          };
          return w;
        },
        nullptr, nullptr);
    if (!temp.empty()) {
      EXPECT_FALSE(fs::exists(temp)) << temp;
    }
    return r;
  }
  static void Later() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

  TContinuumList List;
  std::string Original;
};

}  // namespace

TEST_F(TEditInWindowTest, ClosingWithoutSavingKeepsTheList) {
  std::string seen;
  EXPECT_FALSE(Run([&](TFakePlotWindow& w) { seen = w.LoadedText; }));
  EXPECT_EQ(seen, Original);  // the window got the list
  EXPECT_EQ(Text(List), Original);
  // A file saved with a time stamp not later than the list's is not taken.
  const fs::path old = Dir / "old.crv";
  EXPECT_FALSE(Run([&](TFakePlotWindow& w) {
    std::ofstream(old) << "0 0\n7 7\n";
    fs::last_write_time(old, fs::last_write_time(w.Loaded) - std::chrono::seconds(5));
    w.SaveName = old.string();
  }));
  EXPECT_EQ(Text(List), Original);
  EXPECT_TRUE(TakeSilentMessages().empty());
}

TEST_F(TEditInWindowTest, ASavedFileIsReadBack) {
  // Saved over the temporary file itself.
  EXPECT_TRUE(Run([](TFakePlotWindow& w) {
    Later();
    std::ofstream(w.Loaded) << "0 0\n5 5\n";
  }));
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.GetContinuum(0)->GetCurve(1)->Y(), 5);
  // Saved to a file of the user's choice.
  const fs::path other = Dir / "mine.crv";
  EXPECT_TRUE(Run([&](TFakePlotWindow& w) {
    Later();
    TContinuumList two;
    ASSERT_TRUE(two.LoadFromString("{0 0\n1 2\ncontinuum closed\n3 3\n4 4\n5 5}"));
    ASSERT_TRUE(two.SaveToFile(other.string()));
    w.SaveName = other.string();
  }));
  EXPECT_EQ(List.Count(), 2);
  EXPECT_TRUE(fs::exists(other));  // the user's file stays
}

TEST_F(TEditInWindowTest, FailuresAreReportedAndLeaveTheList) {
  // A saved file that does not read back.
  EXPECT_FALSE(Run([](TFakePlotWindow& w) {
    Later();
    std::ofstream(w.Loaded) << "this is no curve";
  }));
  EXPECT_EQ(Text(List), Original);
  std::vector<TMessageBoxRequest> shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].DlgType, mtError);

  // A temporary folder where nothing can be written: no window at all.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/proc", 1);
  bool opened = false;
  EXPECT_FALSE(Run([&](TFakePlotWindow&) { opened = true; }));
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(opened);
  shown = TakeSilentMessages();
  ASSERT_EQ(shown.size(), 1u);
  // The table's text 274: the file cannot be created.
  EXPECT_NE(shown[0].Text.find(LongestTextPiece(LoadString(274))), std::string::npos);
  EXPECT_EQ(Text(List), Original);
}
