// The control panel without windows: the .cp file written and read back
// byte for byte, the reader's rules and errors, the items' range and
// snapping rules, the change propagation and the enabled modes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "ShellTestSupport.h"
#include "foundation/Identifiers.h"
#include "foundation/LangTable.h"
#include "sim/shell/CustomControlPanel.h"

namespace fs = std::filesystem;

namespace {

// A visual control that only keeps what it is given; enabled and check
// state can be read back.
class TFakeView : public TVXControlView {
 public:
  // The bounds last given to SetBounds, in the same order; zero until the first call.
  int32_t L = 0, T = 0, W = 0, H = 0;
  // A view starts enabled, so one that is not told otherwise counts as enabled. No method here
  // changes Checked: a test that needs a checked view sets the field itself.
  bool Enabled = true, Checked = false;
  int32_t Updates = 0;
  void SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
    L = l;
    T = t;
    W = w;
    H = h;
  }
  void GetBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) const override {
    l = L;
    t = T;
    w = W;
    h = H;
  }
  void SetVisible(bool) override {}
  void SetEnabled(bool E) override { Enabled = E; }
  bool IsEnabled() const override { return Enabled; }
  void UpdateFromItem() override { ++Updates; }
  bool IsChecked() const override { return Checked; }
};

class ControlPanelTest : public ShellTest {
 protected:
  // Hooks, run state and change depth are program-wide. The hooks hold lambdas that refer to local
  // variables of the finished test, so a hook left in place would reach into dead variables in the
  // next one, and a left-over depth could suppress its sending.
  void TearDown() override {
    ControlPanelHooks = TControlPanelHooks{};
    ControlPanelRunState = TControlPanelRunState{};
    ChangeDepth = 0;
    ShellTest::TearDown();
  }
  // Makes an item at 10, 20 and adds it to P. The cast is not checked, so T must be the class that
  // belongs to K. The returned pointer is for use only while P lives.
  template <class T>
  T* Add(TCustomControlPanel& P, TVXControlKind K, bool FromFile = false) {
    return static_cast<T*>(P.AddControl(NewVXControl(K, 0, 10, 20, FromFile, &P)));
  }
};

// One item of each kind with values that show the number format.
void FillAllKinds(TCustomControlPanel& P) {
  // The order of adding is the index in the panel: label 0, edit box 1, check box 2, track bar 3,
  // button 4, radio group 5. The round trip test relies on it when it takes item 5 as the radio
  // group.
  auto* lab =
      static_cast<TVXLabel*>(P.AddControl(NewVXControl(TVXControlKind::Label, 0, 5, 6, false, &P)));
  lab->SetCaption("Length");
  auto* ed = static_cast<TVXEditBox*>(
      P.AddControl(NewVXControl(TVXControlKind::EditBox, 0, 5, 30, false, &P)));
  ed->SetIdentifierName("l");
  // The range comes before the value, because SetValue limits the value to the range in force at
  // that moment.
  ed->SetMaxValue(100);
  ed->SetValue(0.5);
  // A number small enough to be written with an exponent; the file must hold it as 1E-5, without
  // padding zeros.
  ed->SetIncrement(1e-5);
  ed->Tag = 3;
  ed->SetEnabledMode(2);
  ed->ChangedMode = 1;
  auto* cb = static_cast<TVXCheckBox*>(
      P.AddControl(NewVXControl(TVXControlKind::CheckBox, 0, 5, 60, false, &P)));
  cb->SetOnValue(1);
  // A negative fraction that binary floating point holds exactly, so the text in the file is
  // exactly -2.25.
  cb->SetOffValue(-2.25);
  cb->SetChecked(true);
  auto* tb = static_cast<TVXTrackBar*>(
      P.AddControl(NewVXControl(TVXControlKind::TrackBar, 0, 5, 90, false, &P)));
  tb->SetEventMode(1);
  tb->SetValue(30);
  auto* bt = static_cast<TVXButton*>(
      P.AddControl(NewVXControl(TVXControlKind::Button, 0, 150, 6, false, &P)));
  bt->SetCaption("Go");
  bt->SetValue(7);
  auto* rg = static_cast<TVXRadioGroup*>(
      P.AddControl(NewVXControl(TVXControlKind::RadioGroup, 0, 150, 40, false, &P)));
  rg->SetCaption("Mode");
  rg->AddItem("slow", 1);
  rg->AddItem("fast", 2.5);
  rg->AddItem("off", 0);
  rg->SetColumns(2);
  // The index is set after the items are added, since 1 stands for the second of them. The buttons
  // are built last, from the finished items and columns.
  rg->SetItemIndex(1);
  rg->BuildButtons();
}

// The whole file is compared, which fixes the default size of 260 by 330, the indentation and the
// line ends. Slurp reads in binary mode, so the carriage returns are really compared.
TEST_F(ControlPanelTest, NewPanelWritesFourLines) {
  TCustomControlPanel P;
  ASSERT_TRUE(P.SaveToFile(Temp.Path / "a.cp"));
  EXPECT_EQ(Slurp(Temp.Path / "a.cp"),
            "with main;\r\n  height=260;\r\n  width=330;\r\nwith end;\r\n");
  EXPECT_FALSE(P.IsModified());
  // One more than the default width, so this is a true change and must set the state that saving
  // has just cleared.
  P.SetWidth(331);
  EXPECT_TRUE(P.IsModified());
}

TEST_F(ControlPanelTest, FileRoundTripIsByteForByte) {
  TCustomControlPanel P;
  FillAllKinds(P);
  EXPECT_TRUE(P.IsModified());
  const fs::path A = Temp.Path / "a.cp", B = Temp.Path / "b.cp";
  ASSERT_TRUE(P.SaveToFile(A));
  EXPECT_FALSE(P.IsModified());
  // Only a save that succeeded takes over the file name; the failed saves further below keep the
  // old one.
  EXPECT_EQ(P.FileName, A.string());
  const std::string text = Slurp(A);
  // Most pieces span several lines, so they fix the order of the keys as well as their form. The
  // piece with columns and itemindex runs into the closing line, which also shows that the radio
  // group is written last.
  for (const char* line :
       {"  with editbox;\r\n    left=5;\r\n    top=30;\r\n",
        "    tag=3;\r\n    enabledmode=2;\r\n    changedmode=1;\r\n",
        "    caption=\"\";\r\n    identifiername=\"l\";\r\n    defvalue=0.5;\r\n    "
        "maxvalue=100;\r\n    minvalue=0;\r\n    increment=1E-5;\r\n",
        "    checked=true;\r\n    onvalue=1;\r\n    offvalue=-2.25;\r\n", "    eventmode=1;\r\n",
        "    rbname=\"slow\";\r\n    rbvalue=1;\r\n    rbname=\"fast\";\r\n    rbvalue=2.5;\r\n",
        "    columns=2;\r\n    itemindex=1;\r\nwith end;\r\n", "  with label;\r\n",
        "    caption=\"Length\";\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  TCustomControlPanel Q;
  Q.LoadFromFile(A);
  // LoadFromFile returns nothing; the message log is where a reading error shows.
  EXPECT_TRUE(MessageLog->empty());
  ASSERT_EQ(Q.ControlCount(), 6);
  EXPECT_FALSE(Q.IsModified());
  ASSERT_TRUE(Q.SaveToFile(B));
  // Comparing the second file with the first covers each value the writer puts out, without
  // listing them again. What the writer leaves out does not show here.
  EXPECT_EQ(Slurp(B), text);
  auto* rg = dynamic_cast<TVXRadioGroup*>(Q.GetControl(5));
  ASSERT_NE(rg, nullptr);
  EXPECT_EQ(rg->ItemCount(), 3);
  // The loaded group has its three buttons without a call of BuildButtons in this test: the reader
  // builds them when the block is read to its end without an error.
  EXPECT_EQ(rg->Buttons.size(), 3u);

  // A stray byte inside a caption is written back as the byte it was.
  std::string Stray = text;
  const size_t At = Stray.find("caption=\"Length\"");
  ASSERT_NE(At, std::string::npos);
  // The searched text has nine characters up to and including the opening quote and six for
  // Length, so offset 15 is just before the closing quote. The byte 0xFF occurs in no valid UTF-8
  // text, so a conversion on the way in or out would alter it.
  Stray.insert(At + 15, "\xFF");
  const fs::path C = Temp.Path / "c.cp";
  std::ofstream(C, std::ios::binary) << Stray;
  TCustomControlPanel S;
  S.LoadFromFile(C);
  ASSERT_EQ(S.ControlCount(), 6);
  ASSERT_TRUE(S.SaveToFile(B));
  EXPECT_EQ(Slurp(B), Stray);
  // Whether the stray byte is reported is left open here; only the bytes written back count.
  MessageLog->clear();
}

// Word wrap and alignment live only in the item and have no key in the file. A label loaded again
// must come up with the defaults, whatever the saved one had.
TEST_F(ControlPanelTest, LabelLayoutIsNotKept) {
  TCustomControlPanel P;
  auto* lab = Add<TVXLabel>(P, TVXControlKind::Label);
  lab->SetWordWrap(true);
  lab->SetAlignment(2);
  ASSERT_TRUE(P.SaveToFile(Temp.Path / "a.cp"));
  TCustomControlPanel Q;
  Q.LoadFromFile(Temp.Path / "a.cp");
  auto* l2 = dynamic_cast<TVXLabel*>(Q.GetControl(0));
  ASSERT_NE(l2, nullptr);
  EXPECT_FALSE(l2->WordWrap);
  EXPECT_EQ(l2->Alignment, 0);
}

// A failed save leaves the old file, the file name and the modified state.
TEST_F(ControlPanelTest, FailedSaveChangesNothing) {
  const fs::path A = Temp.Path / "a.cp";
  TCustomControlPanel P;
  ASSERT_TRUE(P.SaveToFile(A));
  const std::string old = Slurp(A);
  // The new label makes the panel differ from the saved file. If a failed save touched a.cp after
  // all, the comparison with the old text at the end would show it.
  Add<TVXLabel>(P, TVXControlKind::Label);
  std::string err;
  // The parent folders do not exist and are not created by saving. The second argument receives
  // the reason; it is optional, as the next failing save shows.
  EXPECT_FALSE(P.SaveToFile(Temp.Path / "no" / "such" / "b.cp", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(P.FileName, A.string());
  EXPECT_TRUE(P.IsModified());
  // A folder already has the target's name. The save must fail without removing the folder to make
  // room for the file.
  fs::create_directories(Temp.Path / "dir.cp");
  EXPECT_FALSE(P.SaveToFile(Temp.Path / "dir.cp"));
  EXPECT_TRUE(fs::is_directory(Temp.Path / "dir.cp"));
  EXPECT_EQ(Slurp(A), old);
}

// Items is the number of items in the panel after reading, and it includes the item whose block
// holds the error: an item is made at its opening line, before its keys are read.
struct TReadCase {
  const char* Name;
  const char* Body;  // between "with main;" and the end
  int32_t Items;
  bool Error;
};

TEST_F(ControlPanelTest, ReaderRules) {
  const TReadCase cases[] = {
      {"ctrlpanel block",
       "  with label;\r\n    left=1;\r\n  with ctrlpanel;\r\n    x=1;\r\nwith end;\r\n", 1, true},
      {"statement before a block", "", 0, true},
      {"unknown key", "  with button;\r\n    colour=1;\r\nwith end;\r\n", 1, true},
      {"bad integer", "  with button;\r\n    left=1x;\r\nwith end;\r\n", 1, true},
      {"no equals", "  with button;\r\n    left;\r\nwith end;\r\n", 1, true},
      {"label has no identifier", "  with label;\r\n    identifiername=\"k\";\r\nwith end;\r\n", 1,
       true},
      // A size or place no screen holds would have the player allocate it.
      {"item width beyond any screen", "  with button;\r\n    width=2000000000;\r\nwith end;\r\n",
       1, true},
      {"item place beyond any screen", "  with label;\r\n    top=-99999;\r\nwith end;\r\n", 1,
       true},
      {"panel width beyond any screen", "  width=70000;\r\nwith end;\r\n", 0, true},
      {"empty values read as 0",
       "  with trackbar;\r\n    left=;\r\n    defvalue=;\r\nwith end;\r\n", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MessageLog->clear();
    // The head is chosen by the name of the case, so that text must stay the same here and in the
    // table. In this one case a statement stands before the main block, and no item is expected.
    const std::string head = std::string(c.Name) == "statement before a block"
                                 ? "height=5;\r\nwith main;\r\n"
                                 : "with main;\r\n  height=200;\r\n";
    std::ofstream(Temp.Path / "r.cp", std::ios::binary) << head << c.Body;
    TCustomControlPanel P;
    P.LoadFromFile(Temp.Path / "r.cp");
    EXPECT_EQ(P.ControlCount(), c.Items);
    // Even a file that ends in an error leaves the panel unmodified and gives it the file's name;
    // only the message tells that something was left out.
    EXPECT_FALSE(P.IsModified());
    EXPECT_EQ(P.FileName, (Temp.Path / "r.cp").string());
    // One message at most for a file, since reading ends at the first error. The assertion also
    // guards the access to the first message below.
    ASSERT_EQ(MessageLog->size(), c.Error ? 1u : 0u);
    if (c.Error) {
      EXPECT_NE((*MessageLog)[0].find(LoadString(347)), std::string::npos) << (*MessageLog)[0];
    }
  }
}

// One file with many small rules. It has no closing line and ends in a bad number on purpose, so
// it also shows that the items read before an error stay in the panel.
TEST_F(ControlPanelTest, ReaderValues) {
  std::ofstream(Temp.Path / "r.cp", std::ios::binary)
      << "with main;\r\n  height=200;\r\n  width=100;\r\n"
         "  with checkbox;\r\n    checked=True;\r\n"
         "  with label;\r\n  with button;\r\n  with trackbar;\r\n"
         "  with editbox;\r\n    defvalue=12;\r\n    maxvalue=10;\r\n    minvalue=0;\r\n"
         "  with rdgroup;\r\n    rbvalue=4;\r\n    rbname=\"a\";\r\n    rbvalue=1;\r\n    "
         "rbvalue=2;\r\n"
         "  with rdgroup;\r\n    rbname=\"b\";\r\n    rbvalue=1;\r\n    columns=x;\r\n";
  TCustomControlPanel P;
  P.LoadFromFile(Temp.Path / "r.cp");
  ASSERT_EQ(P.ControlCount(), 7);
  EXPECT_EQ(P.Height, 200);
  EXPECT_EQ(P.Width, 100);
  auto* cb = static_cast<TVXCheckBox*>(P.GetControl(0));
  // The word is compared with its case: True with a capital letter does not check the box.
  EXPECT_FALSE(cb->Checked);
  // An item whose block gives no caption takes a default from the string table, a different one
  // for each of these three kinds.
  EXPECT_EQ(cb->Caption, LoadString(14));
  EXPECT_EQ(static_cast<TVXLabel*>(P.GetControl(1))->Caption, LoadString(12));
  EXPECT_EQ(static_cast<TVXButton*>(P.GetControl(2))->Caption, LoadString(13));
  auto* tb = static_cast<TVXTrackBar*>(P.GetControl(3));
  EXPECT_EQ(tb->MinValue, 0);
  EXPECT_EQ(tb->MaxValue, 100);
  EXPECT_EQ(tb->Increment, 10);
  // The steps are the range divided by the increment: (100 - 0) / 10 = 10.
  EXPECT_EQ(tb->StepCount(), 10);
  // From a file the value is kept as read.
  EXPECT_EQ(static_cast<TVXEditBox*>(P.GetControl(4))->Value, 12);
  auto* rg = static_cast<TVXRadioGroup*>(P.GetControl(5));
  // The value 4 comes before any name and makes no item. The name a then stays in force for both
  // values after it, so two items of that name result.
  ASSERT_EQ(rg->ItemCount(), 2);
  EXPECT_EQ(rg->RadioItems[0].Name, "a");
  EXPECT_EQ(rg->RadioItems[1].Name, "a");
  EXPECT_EQ(rg->Buttons.size(), 2u);
  // The group that ended in an error keeps its items but has no buttons.
  auto* bad = static_cast<TVXRadioGroup*>(P.GetControl(6));
  EXPECT_EQ(bad->ItemCount(), 1);
  EXPECT_TRUE(bad->Buttons.empty());
  EXPECT_EQ(MessageLog->size(), 1u);
}

// Every size, place, mode, count and index of the file fed with 0, -1, NaN,
// 1e9 and 2^31: each reading ends at once; what a window of the panel could
// not show, an item does not know or a group has no item for is a bad
// number (the line error), the rest is read as it stands.
TEST_F(ControlPanelTest, HostileNumbersEndAtOnce) {
  // The column order of Reads below. The last two are one above the largest 32-bit signed integer
  // and that integer itself, so both overflow and a huge but valid number are tried.
  const char* Values[] = {"0", "-1", "NaN", "1000000000", "2147483648", "2147483647"};
  // Reads has one entry for each element of Values, in the same order: true where the number is
  // taken as it stands, false where the line must be reported.
  struct Case {
    const char* Field;  // the marker in the file below
    bool Reads[6];      // per value
  };
  const Case Cases[] = {
      {"PH", {true, false, false, false, false, false}},  // the panel's height
      {"PW", {true, false, false, false, false, false}},  // and width
      {"IL", {true, true, false, false, false, false}},   // an item's left
      {"IT", {true, true, false, false, false, false}},   // top
      {"IH", {true, false, false, false, false, false}},  // height
      {"IW", {true, false, false, false, false, false}},  // width
      {"EN", {true, false, false, false, false, false}},  // enabledmode
      {"CH", {true, false, false, false, false, false}},  // changedmode
      {"EV", {true, false, false, false, false, false}},  // eventmode
      // Columns are counted like sizes (from 1); the selected item is one of
      // the two, or none (-1).
      {"CO", {false, false, false, false, false, false}},  // columns
      {"IX", {true, true, false, false, false, false}},    // itemindex
  };
  // Each marker is two capital letters and the rest of the text is in lower case, so a search
  // finds the marker and nothing else. A new key with capitals in it could break the replacement.
  const std::string Template =
      "with main;\r\n  height=PH;\r\n  width=PW;\r\n"
      "  with trackbar;\r\n    left=IL;\r\n    top=IT;\r\n    height=IH;\r\n    width=IW;\r\n"
      "    enabledmode=EN;\r\n    changedmode=CH;\r\n    eventmode=EV;\r\n"
      "  with rdgroup;\r\n    height=78;\r\n    width=110;\r\n    rbname=\"a\";\r\n"
      "    rbvalue=1;\r\n    rbname=\"b\";\r\n    rbvalue=2;\r\n    columns=CO;\r\n"
      "    itemindex=IX;\r\nwith end;\r\n";
  // Eleven fields with six values each give 66 files, and in each file only the field under test
  // has an unusual value.
  for (const Case& C : Cases)
    for (size_t I = 0; I < std::size(Values); ++I) {
      SCOPED_TRACE(std::string(C.Field) + "=" + Values[I]);
      std::string Text = Template;
      std::string Line;
      for (const char* F : {"PH", "PW", "IL", "IT", "IH", "IW", "EN", "CH", "EV", "CO", "IX"}) {
        const size_t At = Text.find(F);
        // The other fields get 1, which is valid for each of them: itemindex=1, for instance, is
        // the second of the two items. One side is made a std::string so that the characters are
        // compared and not two pointers.
        const std::string V = F == std::string(C.Field) ? Values[I] : "1";
        Text.replace(At, 2, V);
        if (F == std::string(C.Field)) {
          // The replacement starts at the marker's position, so At still holds. The text from the
          // last blank before it up to the semicolon is the whole statement, for example
          // left=2147483648, which the error message must quote.
          const size_t B = Text.rfind(' ', At) + 1;
          Line = Text.substr(B, Text.find(';', At) - B);
        }
      }
      std::ofstream(Temp.Path / "hostile.cp", std::ios::binary) << Text;
      MessageLog->clear();
      TCustomControlPanel P;
      const auto Start = std::chrono::steady_clock::now();
      P.LoadFromFile(Temp.Path / "hostile.cp");
      // The limit is far above what a file this small needs; it catches a loop or an allocation
      // that grows with the number read.
      EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
      if (!C.Reads[I]) {
        ASSERT_EQ(MessageLog->size(), 1u);
        EXPECT_NE((*MessageLog)[0].find(Line), std::string::npos) << (*MessageLog)[0];
        // Nothing more can be checked after a refusal: reading stopped at the bad line, so the
        // radio group may not exist.
        continue;
      }
      ASSERT_TRUE(MessageLog->empty()) << (*MessageLog)[0];
      ASSERT_EQ(P.ControlCount(), 2);
      // Only values marked as read get here, which are 0 and -1. For NaN or 2147483648 std::stoi
      // would throw.
      const int32_t N = std::stoi(Values[I]);
      const auto* Tb = static_cast<TVXTrackBar*>(P.GetControl(0));
      const auto* Rg = static_cast<TVXRadioGroup*>(P.GetControl(1));
      // All fields are collected, but only the one under test is compared. A field added to the
      // table needs an entry here too, or at() throws.
      const std::map<std::string, int32_t> Read = {
          {"PH", P.Height},        {"PW", P.Width},         {"IL", Tb->Left},
          {"IT", Tb->Top},         {"IH", Tb->Height},      {"IW", Tb->Width},
          {"EN", Tb->EnabledMode}, {"CH", Tb->ChangedMode}, {"EV", Tb->EventMode},
          {"CO", Rg->Columns},     {"IX", Rg->ItemIndex}};
      EXPECT_EQ(Read.at(C.Field), N);
      // However many columns: two buttons in one row (more columns than
      // buttons), each the full free height 78 - 13 - 5.
      ASSERT_EQ(Rg->Buttons.size(), 2u);
      if (std::string(C.Field) == "CO" && N > 2)
        for (const auto& B : Rg->Buttons) {
          EXPECT_EQ(B.Top, 14);
          EXPECT_EQ(B.Height, 60);
        }
    }
}

// A missing file changes nothing: the items, the empty file name and the modified state stay. The
// second half covers loading while a player window is open.
TEST_F(ControlPanelTest, MissingFileAndOpenPlayer) {
  TCustomControlPanel P;
  Add<TVXLabel>(P, TVXControlKind::Label);
  P.LoadFromFile(Temp.Path / "none.cp");
  EXPECT_EQ(P.ControlCount(), 1);
  EXPECT_TRUE(P.FileName.empty());
  EXPECT_TRUE(P.IsModified());

  // A player window that only notes that it was told to close. It is declared before the panel Q,
  // so it is still alive when Q is destroyed.
  struct TWin : TControlPanelWindow {
    void ShowWindow() override {}
    void CloseFromPanel() override { Closed = true; }
    bool Closed = false;
  } win;
  TCustomControlPanel Q;
  ASSERT_TRUE(Q.SaveToFile(Temp.Path / "empty.cp"));
  Q.Player = &win;
  Q.LoadFromFile(Temp.Path / "empty.cp");  // not this file's items ...
  // This file holds one label, so an item count of 0 in Q after loading it really shows that the
  // items were not taken. The file name is taken all the same.
  P.SaveToFile(Temp.Path / "one.cp");
  Q.LoadFromFile(Temp.Path / "one.cp");
  EXPECT_EQ(Q.ControlCount(), 0);  // ... nor another's while the player is open
  EXPECT_EQ(Q.FileName, (Temp.Path / "one.cp").string());
  // The panel tells its window to close and then drops the pointer, so it does not reach for a
  // window that may be gone.
  Q.CloseAll();
  EXPECT_TRUE(win.Closed);
  EXPECT_EQ(Q.Player, nullptr);
}

TEST_F(ControlPanelTest, RangeRules) {
  TCustomControlPanel P;
  auto* tb = Add<TVXTrackBar>(P, TVXControlKind::TrackBar);
  EXPECT_EQ(tb->StepCount(), 10);
  tb->Mode = 1;
  // The argument is a slider step, not a value: step 3 with an increment of 10 from a minimum of 0
  // gives 30.
  tb->TrackChange(3);
  EXPECT_DOUBLE_EQ(tb->Value, 30);

  auto* ed = Add<TVXEditBox>(P, TVXControlKind::EditBox);
  ed->SetMaxValue(10);
  // Clears the state set by adding and by the new maximum, so what is found below comes from
  // SetValue alone. The change must mark both the item and its panel.
  P.SetModified(false);
  ed->SetValue(12);
  EXPECT_EQ(ed->Value, 10);
  EXPECT_TRUE(ed->Modified);
  EXPECT_TRUE(P.IsModified());
  ed->SetMaxValue(-1);  // at or below the minimum: refused
  EXPECT_EQ(ed->MaxValue, 10);
  ed->SetRange(5, 6, 5.5);  // minimum above maximum: nothing
  EXPECT_EQ(ed->MaxValue, 10);
  // The order is maximum, minimum, value. The limits have to change together: SetMaxValue(-6)
  // alone would be refused while the minimum is still 0. The value -7 lies inside the new range
  // and is taken as it is.
  ed->SetRange(-6, -12, -7);
  EXPECT_EQ(ed->MinValue, -12);
  EXPECT_EQ(ed->Value, -7);

  // An empty range or a zero increment: no steps, the slider at 0, the value kept.
  auto* flat = Add<TVXTrackBar>(P, TVXControlKind::TrackBar);
  // The number of steps comes from a division by the increment, so zero needs its own rule: no
  // steps at all. A move of the slider then has nothing to count and must leave the value alone.
  flat->SetIncrement(0);
  EXPECT_EQ(flat->StepCount(), 0);
  flat->SetValue(40);
  EXPECT_EQ(flat->Position, 0);
  flat->TrackChange(5);
  EXPECT_EQ(flat->Value, 40);
  EXPECT_EQ(flat->Position, 0);
}

TEST_F(ControlPanelTest, CheckBoxSnapsToItsValues) {
  TCustomControlPanel P;
  auto* cb = Add<TVXCheckBox>(P, TVXControlKind::CheckBox);
  cb->SetOnValue(1);
  cb->SetOffValue(0);
  TIdentifier id(nullptr);
  cb->Identifier = &id;
  cb->IdentifierName = "sw";
  cb->Mode = 1;
  std::vector<double> sent;
  // The recorder takes the place where the panel would be told, so the test sees exactly what the
  // box sends and nothing is passed on to other items.
  cb->OnValueChange = [&](TVXCustomControl*, TIdentifier*, double v) { sent.push_back(v); };
  // The box takes the nearer of its two values. The middle, 0.5, goes to the off value, 0.6 goes
  // to 1 and -3 to 0. Only the exact 1 gives no warning.
  const struct {
    double In, Sent;
    bool Checked, Warned;
  } cases[] = {
      {0.5, 0, false, true}, {0.6, 1, true, true}, {1, 1, true, false}, {-3, 0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    MessageLog->clear();
    sent.clear();
    id.SetValue(c.In);
    cb->ReadIdentifierValue();
    // One value is sent for each reading, also where the identifier already held a value of the
    // box.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.Sent);
    EXPECT_EQ(cb->Checked, c.Checked);
    EXPECT_EQ(MessageLog->size(), c.Warned ? 1u : 0u);
  }
}

TEST_F(ControlPanelTest, RadioGroupSnapsAndArranges) {
  TCustomControlPanel P;
  auto* rg = Add<TVXRadioGroup>(P, TVXControlKind::RadioGroup);
  rg->AddItem("five", 5);
  rg->AddItem("one", 1);
  rg->AddItem("three", 3);
  rg->AddItem("", 9);  // no name: not added
  ASSERT_EQ(rg->ItemCount(), 3);
  TIdentifier id(nullptr);
  rg->Identifier = &id;
  rg->IdentifierName = "g";
  rg->Mode = 1;
  std::vector<double> sent;
  rg->OnValueChange = [&](TVXCustomControl*, TIdentifier*, double v) { sent.push_back(v); };
  // The items are 5, 1 and 3, out of order on purpose, so index and size differ. 0 is nearest to
  // 1, and 9 is nearest to 5, which also shows that the nameless item with 9 is absent. 2 is as
  // far from 1 as from 3 and goes to 3.
  const struct {
    double In;
    int32_t Index;
    double Sent;
  } cases[] = {{0, 1, 1}, {2, 2, 3}, {9, 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    MessageLog->clear();
    sent.clear();
    id.SetValue(c.In);
    rg->ReadIdentifierValue();
    EXPECT_EQ(rg->ItemIndex, c.Index);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], c.Sent);
    ASSERT_EQ(MessageLog->size(), 1u);
    // None of the inputs is an item's value, so each gives a warning, and it must name the value
    // taken instead.
    EXPECT_NE((*MessageLog)[0].find(FormatG15(c.Sent)), std::string::npos);
  }

  // Three buttons, two columns: 0 and 1 in the first column, 2 in the second.
  rg->SetWidth(110);
  rg->SetHeight(78);
  rg->SetColumns(2);
  // Called after width, height and columns are set, because the places of the buttons are worked
  // out from them.
  rg->BuildButtons();
  ASSERT_EQ(rg->Buttons.size(), 3u);
  // rows 2, column width 50, free height 78-13-5 = 60, row height 30, offset 14.
  EXPECT_EQ(rg->Buttons[0].Left, 8);
  EXPECT_EQ(rg->Buttons[0].Top, 14);
  EXPECT_EQ(rg->Buttons[1].Left, 8);
  // The second row of the first column: 14 + 30 = 44.
  EXPECT_EQ(rg->Buttons[1].Top, 44);
  // The second column starts one column width further, 8 + 50 = 58, and its first button is back
  // in the top row.
  EXPECT_EQ(rg->Buttons[2].Left, 58);
  EXPECT_EQ(rg->Buttons[2].Top, 14);
  EXPECT_EQ(rg->Buttons[2].Width, 50);
}

// Change modes: automatic sets the identifier and passes it on, mode 1
// sends index and value only; two items on one identifier with ranges that
// do not overlap end after one user action.
TEST_F(ControlPanelTest, ChangePropagation) {
  TCustomControlPanel P;
  TIdentifier id(nullptr);
  std::vector<std::pair<std::string, double>> everywhere;
  std::vector<std::pair<int32_t, double>> messages;
  // Both hooks only record, so the test can tell an identifier that was passed on from a message
  // sent in its place. They refer to local variables and are cleared in TearDown.
  ControlPanelHooks.SetIdentifierEverywhere = [&](const std::string& n, double v) {
    everywhere.push_back({n, v});
  };
  ControlPanelHooks.ControlPanelMessage = [&](int32_t i, double v) { messages.push_back({i, v}); };
  auto* a = Add<TVXEditBox>(P, TVXControlKind::EditBox);
  auto* b = Add<TVXEditBox>(P, TVXControlKind::EditBox);
  a->SetMaxValue(1);
  // The maximum is raised first, so the minimum of 5 set next already lies below it. The two boxes
  // then cover 0 to 1 and 5 to 10.
  b->SetMaxValue(10);
  b->SetMinValue(5);
  for (auto* e : {a, b}) {
    e->Mode = 1;
    e->Identifier = &id;
    e->IdentifierName = "k";
    // Sends each change back to the panel, which lets the other items on the same identifier read
    // it again. Without this link b would not follow a.
    e->OnValueChange = [&P](TVXCustomControl* i, TIdentifier* d, double v) {
      P.ControlChanged(i, d, v);
    };
  }
  // The identifier becomes 0.5 and b, reading it, is limited to 5. If b sent its 5, a would be
  // limited to 1 and send that, and the two would go on without end. The single entry in the list
  // shows that b kept silent.
  a->EditChange(0.5);
  EXPECT_EQ(id.Value, 0.5);
  ASSERT_EQ(everywhere.size(), 1u);
  EXPECT_EQ(everywhere[0].first, "k");
  EXPECT_EQ(b->Value, 5);  // re-read, clamped, and not sent back
  EXPECT_EQ(ChangeDepth, 1);

  // After a propagation at depth 2 nothing is sent until the next user action.
  ChangeDepth = 2;
  P.SendAllValues();
  EXPECT_EQ(everywhere.size(), 1u);

  b->ChangedMode = 1;
  b->Tag = 4;
  // This goes through although the depth was left at 2, so a user action starts the count anew.
  // The 7 lies within 5 to 10 and is not limited.
  b->EditChange(7);
  // In changed mode 1 the identifier keeps its earlier value; the message carries the item's Tag,
  // 4, and the new number instead.
  EXPECT_EQ(id.Value, 0.5);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], std::make_pair(4, 7.0));
}

TEST_F(ControlPanelTest, EnabledModesFollowTheRun) {
  TCustomControlPanel P;
  std::vector<TFakeView*> views;
  // The box at position m has enabled mode m, so digit m of the state string below belongs to that
  // mode.
  for (uint8_t m = 0; m < 4; ++m) {
    auto* e = Add<TVXEditBox>(P, TVXControlKind::EditBox);
    e->SetEnabledMode(m);
    auto v = std::make_unique<TFakeView>();
    // The plain pointer is kept before the view is moved into the item, and may be used only while
    // the item lives.
    views.push_back(v.get());
    e->CreateVisual(std::move(v));
  }
  auto* lab = Add<TVXLabel>(P, TVXControlKind::Label);
  auto lv = std::make_unique<TFakeView>();
  TFakeView* labView = lv.get();
  lab->CreateVisual(std::move(lv));
  // An edit box with mode 2 is disabled outside a run. The label gets the same mode, yet its view
  // must stay enabled in each case below.
  lab->SetEnabledMode(2);
  auto state = [&] {
    std::string s;
    for (auto* v : views) s += v->Enabled ? '1' : '0';
    return s;
  };
  // Read by column: mode 0 is enabled except in playback, mode 1 only while nothing runs, mode 2
  // during a run, paused or not, and mode 3 only in a paused run. Playback disables all four.
  const struct {
    bool Running, Paused, Playback;
    const char* Expect;
  } cases[] = {{false, false, false, "1100"},
               {true, false, false, "1010"},
               {true, true, false, "1011"},
               {false, false, true, "0000"}};
  for (const auto& c : cases) {
    // The values are in the order running, paused, playback. Setting the state alone does not
    // reach the views; UpdateEnabledState carries it to them.
    ControlPanelRunState = {c.Running, c.Paused, c.Playback};
    P.UpdateEnabledState();
    EXPECT_EQ(state(), c.Expect);
    EXPECT_TRUE(labView->Enabled);
  }
}

}  // namespace
