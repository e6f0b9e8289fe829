#include "model/ModelFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/Globals.h"
#include "foundation/Identifiers.h"
#include "foundation/tests/ShippedText.h"
#include "model/Body.h"
#include "model/GraphicObject.h"
#include "model/Subsystems.h"
#include "model/tests/ModelFileTestUtil.h"
#include "model/tests/ModelTestSupport.h"
#include "platform/SystemText.h"

namespace fs = std::filesystem;

namespace {

class ModelFileTest : public ModelElementTest {
 protected:
  // The main block followed by Keys and the end of the description.
  static TStrings MainWith(const std::string& Keys) {
    return {"with main; version=30 ;", "  " + Keys, "with end;"};
  }

  bool LogHas(const std::string& Text) const {
    for (const auto& L : *MessageLog)
      if (L.find(Text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ModelFileTest, MainBlockSettingsSurviveWritingAndReading) {
  TVXSimpleObject A(nullptr);
  A.Name = "m";
  A.SetType(1);
  A.EqType = 1;
  A.AutoGravity = false;
  A.EqnOk = true;
  A.Generation = 2;
  A.Language = 1;
  A.Size = 2.5;
  A.SceneIndex = 3;
  A.JointSeq = {3, 1, 2};
  A.BkgColor = 0x123456;
  A.GridColor = 7;
  A.AxesSaturation = 50;
  A.GridStep = 0.25;
  A.AxisLength = {1.5, 2.5, 2};
  A.SelectionStyle = 0;
  A.Gravity = {"0.5", "", "-g"};
  A.Identifiers->AddIdentifier("g", true, 9.81, true, "");
  const std::string First = DescriptionText(&A);

  TVXSimpleObject B(nullptr);
  B.Name = "m";
  ASSERT_TRUE(ReadText(&B, TextLines(First))) << (MessageLog->empty() ? "" : MessageLog->front());
  EXPECT_EQ(B.ObjectType, 1);
  EXPECT_EQ(B.EqType, 1);
  EXPECT_FALSE(B.AutoGravity);
  EXPECT_TRUE(B.EqnOk);
  EXPECT_EQ(B.Generation, 2);
  EXPECT_EQ(B.Language, 1);
  EXPECT_EQ(B.Size, 2.5);
  EXPECT_EQ(B.SceneIndex, 3);
  EXPECT_EQ(B.JointSeq, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(B.BkgColor, 0x123456);
  EXPECT_EQ(B.GridColor, 7);
  EXPECT_EQ(B.AxesSaturation, 50);
  EXPECT_EQ(B.GridStep, 0.25);
  EXPECT_EQ(B.AxisLength, (std::array<double, 3>{1.5, 2.5, 2}));
  EXPECT_EQ(B.SelectionStyle, 0);
  EXPECT_EQ(B.Gravity, (std::array<std::string, 3>{"0.5", "", "-g"}));
  ASSERT_NE(B.Identifiers->FindByName("v0"), nullptr);  // a railway vehicle always has v0
  EXPECT_EQ(DescriptionText(&B), First);
}

TEST_F(ModelFileTest, MainBlockKeysAsRead) {
  struct {
    std::string Keys;
    std::function<bool(const TVXSimpleObject&)> Check;
  } Cases[] = {
      {"eqtype = linear;", [](auto& O) { return O.EqType == 1; }},
      {"eqtype = nonlinear;", [](auto& O) { return O.EqType == 0; }},
      {"eqn_ok=true;", [](auto& O) { return O.EqnOk && O.Language == 0; }},
      {"language=cplusplus; language=none;", [](auto& O) { return O.Language == 1; }},
      {"language=Delphi;", [](auto& O) { return O.Language == 0; }},
      {"generation = Articulated;", [](auto& O) { return O.Generation == 1; }},
      {"scene=0;", [](auto& O) { return O.SceneIndex == -1; }},
      {"scene=-3;", [](auto& O) { return O.SceneIndex == 2; }},
      {"go0=2;", [](auto& O) { return O.SceneIndex == 1; }},
      {"size=0;", [](auto& O) { return O.Size == 1.0; }},
      {"size=-4;", [](auto& O) { return O.Size == 4.0; }},
      {"jointseq={1, 2,x};", [](auto& O) { return O.JointSeq.empty(); }},
      {"jointseq={4,5};",
       [](auto& O) {
         return O.JointSeq == std::vector<int32_t>{4, 5};
       }},
      {"a={1 0 0 0 0 -1 0 1 0};",
       [](auto& O) { return O.CameraRotation[5] == -1 && O.CameraRotation[7] == 1; }},
      {"a={1 0 0};", [](auto& O) { return O.CameraRotation[0] == 1 && O.CameraRotation[1] == 0; }},
      {"target={1 2 3}; distance=7;",
       [](auto& O) { return O.CameraTarget.z == 3 && O.CameraDistance == 7; }},
      {"selectionstyle = Gabarites;", [](auto& O) { return O.SelectionStyle == 0; }},
      {"type=RailVehcl;", [](auto& O) { return O.ObjectType == 1; }},
      {"nbodies=3; njoints=zz;", [](auto& O) { return O.EqType == 0; }},
  };
  for (auto& C : Cases) {
    TVXSimpleObject O(nullptr);
    MessageLog->clear();
    EXPECT_TRUE(ReadText(&O, MainWith(C.Keys))) << C.Keys;
    EXPECT_TRUE(C.Check(O)) << C.Keys;
    EXPECT_TRUE(MessageLog->empty()) << C.Keys;
  }
}

TEST_F(ModelFileTest, LinearModelKeepsItsEquationKindThroughSaveAndLoad) {
  TTempFolder T;
  TVXSimpleObject A(nullptr);
  A.SetName("lin");
  A.Dir = T.Path.string();
  A.EqType = 1;
  ASSERT_TRUE(SaveModel(&A));
  TVXSimpleObject B(nullptr);
  ASSERT_TRUE(LoadModel(&B, T.Path / "lin"));
  EXPECT_EQ(B.EqType, 1);
}

TEST_F(ModelFileTest, DamagedDescriptionsStopWithAReaderError) {
  // A description cut short: the table's text 90050 (ends before its
  // "with end;", the file is incomplete).
  const std::string Incomplete = LongestTextPiece(LoadString(90050));
  ASSERT_GT(Incomplete.size(), 10u);
  struct {
    TStrings Lines;
    std::string Message;  // a part of the logged message
  } Cases[] = {
      {{"size=2;", "with main;", "with end;"}, "size=2"},        // a key outside any block
      {{"with main;", "with et;", "with end;"}, "with et"},      // a joint's sub-block at the top
      {{"with main;", "  colour=3;", "with end;"}, "colour=3"},  // a key the main block lacks
      {{"with main;", "  size=abc;", "with end;"}, "size=abc"},  // a number that is none
      {{"with main;", "  with zzz;", "with end;"}, "with zzz"},  // an unknown block
      {{"with main;", "  with egravity; gravityq=1;", "with end;"}, "gravityq"},
      {{"with main;", "  size=2;", "with body1; name=\"b\";"}, Incomplete},  // cut after a block
      {{"with main;", "  size=2;"}, Incomplete},
      {{"with main;", "with body1; name=\"b\"; mass", "with end;"}, "mass"},  // no "=" in a block
  };
  for (auto& C : Cases) {
    TVXSimpleObject O(nullptr);
    MessageLog->clear();
    EXPECT_FALSE(ReadText(&O, C.Lines)) << C.Message;
    EXPECT_TRUE(LogHas(C.Message))
        << C.Message << ": " << (MessageLog->empty() ? "" : MessageLog->front());
  }
}

// The end statement is found whatever blanks and case it is written with,
// also after other statements on its line; one inside a comment line does
// not count.
TEST_F(ModelFileTest, EndStatementIsCountedOverBlanksAndCase) {
  const std::string Incomplete = LongestTextPiece(LoadString(90050));
  struct {
    TStrings Lines;
    bool Ok;
  } Cases[] = {
      {{"with main;", "  size=2;", "with  End;"}, true},
      {{"with main;", "  size=2;", "with End"}, true},
      {{"with main;", "  size=2; with eNd ;"}, true},
      {{"with main;", "  size=2;", "  $ with end;"}, false},
      {{"with main;", "  size=2;", "with endx;"}, false},
  };
  for (auto& C : Cases) {
    TVXSimpleObject O(nullptr);
    MessageLog->clear();
    EXPECT_EQ(ReadText(&O, C.Lines), C.Ok) << C.Lines.back();
    EXPECT_EQ(LogHas(Incomplete), !C.Ok) << C.Lines.back();
  }
}

TEST_F(ModelFileTest, NewerVersionWarnsAndReadsOn) {
  TVXSimpleObject O(nullptr);
  CurrentModelName = "m";
  EXPECT_TRUE(ReadText(&O, {"with main; version=31 ;", "  size=3;", "with end;"}));
  EXPECT_EQ(ModelFileVersion, 31);
  EXPECT_EQ(O.Size, 3);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_NE(MessageLog->front().find("3.1"), std::string::npos);
  ReadText(&O, {"with main; version=x ;", "with end;"});
  EXPECT_EQ(ModelFileVersion, 30);
}

TEST_F(ModelFileTest, LoadAndSaveAFolder) {
  TTempFolder T;
  WriteWholeFile(T.Path / "Pend" / "input.dat",
                 "with main; version=30 ;\r\n  type=mbs; size=2; scene=0;\r\nwith body1; "
                 "name=\"b\";\r\nwith end;\r\n");
  TVXSimpleObject O(nullptr);
  ASSERT_TRUE(LoadModel(&O, (T.Path / "Pend").string() + "/"));
  EXPECT_EQ(O.GetName(), "Pend");  // the folder's name as it is spelled
  EXPECT_EQ(O.Dir, T.Path.string());
  EXPECT_EQ(CurrentModelName, "Pend");
  EXPECT_EQ(ModelsFolder, T.Path.string());
  EXPECT_EQ(O.Bodies.Count(), 1);
  EXPECT_EQ(O.LinearIncrement, 0.1);
  EXPECT_FALSE(O.IsChanged);

  // Saving an unchanged model keeps its library; a changed one loses it.
  WriteWholeFile(T.Path / "Pend" / "VxTask.so", "lib");
  ASSERT_TRUE(SaveModel(&O));
  EXPECT_TRUE(fs::exists(T.Path / "Pend" / "VxTask.so"));
  EXPECT_EQ(ReadWholeFile(T.Path / "Pend" / "input.dat"), DescriptionText(&O));
  O.SetChanged(true);
  ASSERT_TRUE(SaveModel(&O));
  EXPECT_FALSE(fs::exists(T.Path / "Pend" / "VxTask.so"));
  EXPECT_FALSE(O.IsChanged);
  // No temporary file is left beside the description.
  int32_t Files = 0;
  for (auto& E : fs::directory_iterator(T.Path / "Pend")) Files += E.is_regular_file();
  EXPECT_EQ(Files, 1);

  // Reading the model again into the object that holds it asks first; No keeps it.
  MessageLog->clear();
  O.Bodies.Clear();
  EXPECT_FALSE(LoadModel(&O, T.Path / "Pend"));
  EXPECT_EQ(MessageLog->size(), 1u);
  EXPECT_EQ(O.Bodies.Count(), 0);
  QueueSilentAnswer(mrYes);
  BatchMode = 0;
  EXPECT_TRUE(LoadModel(&O, T.Path / "Pend"));
  BatchMode = 1;
  EXPECT_EQ(O.Bodies.Count(), 1);

  // A path with an extension is a description file read into the object as it is.
  TVXSimpleObject D(nullptr);
  D.Name = "keep";
  ASSERT_TRUE(LoadModel(&D, T.Path / "Pend" / "input.dat"));
  EXPECT_EQ(D.Name, "keep");
  EXPECT_EQ(D.Bodies.Count(), 1);

  TVXSimpleObject Missing(nullptr);
  MessageLog->clear();
  EXPECT_FALSE(LoadModel(&Missing, T.Path / "nosuch"));
  EXPECT_FALSE(MessageLog->empty());
}

// A folder is a model folder whatever its name: a dot in it is no extension
// (without and with a closing "/"), and a description file with a dotted
// name is still read as a file.
TEST_F(ModelFileTest, AFolderWithADotInItsNameIsAModelFolder) {
  TTempFolder T;
  for (const char* Name : {"m.v2", "chain.v1.old"}) {
    SCOPED_TRACE(Name);
    WriteWholeFile(T.Path / Name / "input.dat",
                   "with main; version=30 ;\r\nwith body1; name=\"b\";\r\nwith end;\r\n");
    for (const std::string& Path : {(T.Path / Name).string(), (T.Path / Name).string() + "/"}) {
      TVXSimpleObject O(nullptr);
      MessageLog->clear();
      ASSERT_TRUE(LoadModel(&O, Path)) << (MessageLog->empty() ? "" : MessageLog->back());
      EXPECT_EQ(O.GetName(), Name);
      EXPECT_EQ(O.Dir, T.Path.string());
      EXPECT_EQ(O.Bodies.Count(), 1);
    }
    TVXSimpleObject D(nullptr);
    D.Name = "keep";
    fs::copy_file(T.Path / Name / "input.dat", T.Path / Name / "copy.v1.dat");
    ASSERT_TRUE(LoadModel(&D, T.Path / Name / "copy.v1.dat"));
    EXPECT_EQ(D.Name, "keep");
    EXPECT_EQ(D.Bodies.Count(), 1);
  }
}

TEST_F(ModelFileTest, ModelReadIncompletelyIsNotSavedOverItsFile) {
  // A bad value, and a key the body does not have (a misspelt "iyy").
  for (const std::string Statement : {"x=abc", "iyyy=0.5"}) {
    SCOPED_TRACE(Statement);
    TTempFolder T;
    const std::string Text =
        "with main; version=30 ;\r\n  size=2;\r\nwith body1; name=\"b\";\r\n  " + Statement +
        ";\r\nwith body2; name=\"c\";\r\nwith end;\r\n";
    const fs::path File = T.Path / "m" / "input.dat";
    WriteWholeFile(File, Text);
    MessageLog->clear();
    TVXSimpleObject O(nullptr);
    EXPECT_FALSE(LoadModel(&O, T.Path / "m"));
    ASSERT_FALSE(MessageLog->empty());
    EXPECT_TRUE(LogHas(File.string())) << MessageLog->front();
    EXPECT_TRUE(LogHas(Statement)) << MessageLog->front();
    EXPECT_FALSE(SaveModel(&O));
    EXPECT_EQ(ReadWholeFile(File), Text);
    // Once edited, the model is written and the old text kept beside it,
    // and the user is told where.
    O.SetChanged(true);
    MessageLog->clear();
    EXPECT_TRUE(SaveModel(&O));
    EXPECT_EQ(ReadWholeFile(File.string() + ".bak"), Text);
    EXPECT_EQ(ReadWholeFile(File), DescriptionText(&O));
    EXPECT_TRUE(LogHas(FormatText(LoadString(90436), {File.string(), File.string() + ".bak"})));
  }
}

// A backup that cannot be written stops the save: the incompletely read
// file stays as it was, byte for byte, and the message says why.
TEST_F(ModelFileTest, FailedBackupStopsTheSave) {
  TTempFolder T;
  const std::string Text =
      "with main; version=30 ;\r\n  size=2;\r\nwith body1; name=\"b\";\r\n  x=abc;\r\nwith "
      "end;\r\n";
  WriteWholeFile(T.Path / "m" / "input.dat", Text);
  fs::create_directories(T.Path / "m" / "input.dat.bak" / "inside");
  TVXSimpleObject O(nullptr);
  EXPECT_FALSE(LoadModel(&O, T.Path / "m"));
  O.SetChanged(true);
  MessageLog->clear();
  EXPECT_FALSE(SaveModel(&O));
  EXPECT_EQ(ReadWholeFile(T.Path / "m" / "input.dat"), Text);
  EXPECT_TRUE(O.IsChanged);
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_TRUE(LogHas((T.Path / "m" / "input.dat.bak").string()));
  // The reason in the table's words, not the system's English.
  EXPECT_TRUE(LogHas(LoadString(92626))) << MessageLog->front();
  // With the way clear, the save keeps the old text and writes the model.
  fs::remove_all(T.Path / "m" / "input.dat.bak");
  EXPECT_TRUE(SaveModel(&O));
  EXPECT_EQ(ReadWholeFile(T.Path / "m" / "input.dat.bak"), Text);
  EXPECT_EQ(ReadWholeFile(T.Path / "m" / "input.dat"), DescriptionText(&O));
}

// A description that exists but cannot be read is not reported as missing.
TEST_F(ModelFileTest, UnreadableDescriptionSaysWhy) {
  TTempFolder T;
  fs::create_directories(T.Path / "m" / "input.dat");
  TVXSimpleObject O(nullptr);
  MessageLog->clear();
  EXPECT_FALSE(LoadModel(&O, T.Path / "m"));
  ASSERT_EQ(MessageLog->size(), 1u);
  EXPECT_FALSE(LogHas(LoadString(304).substr(0, 10)));
  // The reason in the table's words, not the system's English.
  EXPECT_TRUE(LogHas(LoadString(92626))) << MessageLog->front();
  EXPECT_TRUE(LogHas((T.Path / "m" / "input.dat").string()));
  MessageLog->clear();
  EXPECT_FALSE(LoadModel(&O, T.Path / "none"));
  EXPECT_TRUE(LogHas(LoadString(304).substr(0, 10)));
}

// Saving through a symbolic link writes the file it points to; the link stays.
TEST_F(ModelFileTest, SaveThroughASymbolicLinkWritesItsTarget) {
  TTempFolder T;
  WriteWholeFile(T.Path / "store" / "pend.dat", "with main; version=30 ;\r\nwith end;\r\n");
  fs::create_directories(T.Path / "m");
  fs::create_symlink("../store/pend.dat", T.Path / "m" / "input.dat");
  TVXSimpleObject O(nullptr);
  ASSERT_TRUE(LoadModel(&O, T.Path / "m"));
  AddBody(&O, "b");
  O.SetChanged(true);
  ASSERT_TRUE(SaveModel(&O));
  EXPECT_TRUE(fs::is_symlink(T.Path / "m" / "input.dat"));
  EXPECT_EQ(ReadWholeFile(T.Path / "store" / "pend.dat"), DescriptionText(&O));
  EXPECT_NE(DescriptionText(&O).find("\"b\""), std::string::npos);
}

// A statement of any length is quoted by its beginning only.
TEST_F(ModelFileTest, LongStatementsAreCutInMessages) {
  TVXSimpleObject O(nullptr);
  const std::string Long = "x" + std::string(1 << 20, 'y') + "=1;";
  MessageLog->clear();
  EXPECT_FALSE(ReadText(&O, {"with main; version=30 ;", "  " + Long, "with end;"}));
  ASSERT_FALSE(MessageLog->empty());
  for (const std::string& L : *MessageLog) EXPECT_LT(L.size(), 1000u);
  EXPECT_TRUE(LogHas("xyyyyyyyy"));
  // The table's text 90425: "... (%s more bytes not shown)".
  EXPECT_TRUE(LogHas(LongestTextPiece(LoadString(90425)))) << MessageLog->front();
}

// What was read is written as it reads back: reading and writing the
// written text again gives the same text (cases found by fuzzing).
TEST_F(ModelFileTest, WrittenTextReadsBackAsWritten) {
  const std::vector<TStrings> Cases = {
      // Display settings of 0 (a missing key reads as the default).
      {"with main; version=30 ;", "  gridstep=0; axessaturation=0; axelengthy=0;", "with end;"},
      // Gravity in the main block, over a name not yet defined.
      {"with main; version=30 ;", "  gravityz=-g;", "with end;"},
      // The main block stops on an error after a size of 0.
      {"with main; version=30 ;", "  size=0; bkgcolor=abc;", "with end;"},
      // An included subsystem without "ident", read completely or stopped early.
      {"with main; version=30 ;", "with subs1; name=\"w\"; type=mbsincluded;", "with main;",
       "with end;", "with end;"},
      {"with main; version=30 ;", "with subs1; name=\"w\"; type=mbsincluded; angle1=x;",
       "with end;"},
      // A wheelset whose description stops: its first body is still its axle.
      {"with main; version=30 ;", "with subs1; name=\"w\"; type=rwheel;", "with main;",
       "with body1; name=\"axle\"; igrobj=x;", "with end;", "with end;"},
      // An unnamed body or joint whose block stops on an error.
      {"with main; version=30 ;", "with body1; igrobj=x;", "with end;"},
      {"with main; version=30 ;", "with sfrc1; type=notype; nme=1;", "with end;"},
      {"with main; version=30 ;", "with lfrc1; nme=1;", "with end;"},
      {"with main; version=30 ;", "with joint1; type=notype; nme=1;", "with end;"},
      // A subsystem block stopped before its type: the holder has no model.
      {"with main; version=30 ;", "with subs1; name=\"w\"; ident=x;", "with end;"},
      // A mass text holding a stray "=".
      {"with main; version=30 ;", "with body1; ixy=0.013tyz=-g;", "with end;"},
      {"with main; version=30 ;", "with body1; m=m*l*l/12; ixx=m*l*l/12;", "with end;"},
      {"with main; version=30 ;", "with body1; name=\"b\";", "  m=2; iyy=0.0 1;coor izz=0.001;",
       "with joint1; name=\"j\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";", "with end;"},
  };
  for (const TStrings& Lines : Cases) {
    SCOPED_TRACE(Lines[1]);
    TVXSimpleObject A(nullptr);
    ReadText(&A, Lines);
    const std::string First = DescriptionText(&A);
    TVXSimpleObject B(nullptr);
    ReadText(&B, TextLines(First));
    EXPECT_EQ(DescriptionText(&B), First);
  }
}

// The section headings of a saved description are the language table's
// texts, written as comments: the shipped table's headings are written in
// UTF-8 and read back byte for byte (also from a file of an older
// installation in CP1251); a table whose heading lacks the "$" or breaks the
// line still gives a description that reads back as written.
TEST_F(ModelFileTest, SectionHeadingsOfTheTableAreCommentsInEitherLanguage) {
  const TStrings Model = {"with main; version=30 ;",
                          "  type=mbs; size=2; scene=0;",
                          "with body1; name=\"b\";",
                          "  m=2;",
                          "with joint1; name=\"j\"; type=rotat; bd1=\"Base0\"; bd2=\"b\";",
                          "with end;"};
  TTempFolder T;
  const fs::path File = T.Path / "m" / "input.dat";
  {
    TVXSimpleObject O(nullptr);
    ASSERT_TRUE(ReadText(&O, Model));
    O.SetName("m");
    O.Dir = T.Path.string();
    ASSERT_TRUE(SaveModel(&O));
  }
  const std::string Written = ReadWholeFile(File);
  for (int32_t Heading : {309, 310}) {
    ASSERT_EQ(LoadString(Heading).substr(0, 1), "$");
    EXPECT_NE(Written.find("\r\n" + LoadString(Heading) + "\r\n"), std::string::npos) << Heading;
  }
  // The shipped table's bodies heading, "$ Тела", as UTF-8 bytes.
  const std::string BodiesUtf8 = "$ \xD0\xA2\xD0\xB5\xD0\xBB\xD0\xB0";
  EXPECT_NE(Written.find("\r\n" + BodiesUtf8 + "\r\n"), std::string::npos) << Written;
  // Read back and saved again: the same bytes. A heading in CP1251 among
  // the UTF-8 ones reads as the same text (the file stays UTF-8, the four
  // bytes of no UTF-8 sequence are read as CP1251), is named with its line,
  // and the file is kept aside before the model is saved in UTF-8.
  std::string Cp1251 = Written;
  const size_t At = Cp1251.find(BodiesUtf8);
  Cp1251.replace(At, BodiesUtf8.size(), "$ \xD2\xE5\xEB\xE0");
  const size_t Line = size_t(std::count(Cp1251.begin(), Cp1251.begin() + long(At), '\n')) + 1;
  for (const std::string& Bytes : {Written, Cp1251}) {
    WriteWholeFile(File, Bytes);
    fs::remove(File.string() + ".bak");
    MessageLog->clear();
    TVXSimpleObject O(nullptr);
    ASSERT_TRUE(LoadModel(&O, T.Path / "m"));
    EXPECT_EQ(O.Bodies.Count(), 1);
    EXPECT_EQ(O.Joints.Count(), 1);
    O.SetChanged(true);
    ASSERT_TRUE(SaveModel(&O));
    EXPECT_EQ(ReadWholeFile(File), Written);
    if (Bytes == Written) {
      EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
      EXPECT_FALSE(fs::exists(File.string() + ".bak"));
    } else {
      ASSERT_FALSE(MessageLog->empty());
      EXPECT_NE(MessageLog->front().find(File.string()), std::string::npos) << MessageLog->front();
      EXPECT_NE(MessageLog->front().find(
                    FormatText(LoadString(92601), {std::to_string(Line), "D2 E5 EB E0"})),
                std::string::npos)
          << MessageLog->front();
      EXPECT_EQ(ReadWholeFile(File.string() + ".bak"), Cp1251);
    }
  }
  MessageLog->clear();

  // A table whose headings are no comment lines of their own.
  const fs::path Table = T.Path / "vx.rsc";
  WriteWholeFile(Table, ReadWholeFile(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc") +
                            "\n309=Bodies\\nbody1=1;\n310= with joint2; name=x;\n");
  ASSERT_TRUE(LoadStringTableFrom(Table));
  TVXSimpleObject A(nullptr);
  ASSERT_TRUE(ReadText(&A, Model));
  const std::string Text = DescriptionText(&A);
  EXPECT_NE(Text.find("\r\n$ Bodies  body1=1;\r\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\r\n$  with joint2; name=x;\r\n"), std::string::npos) << Text;
  TVXSimpleObject B(nullptr);
  EXPECT_TRUE(ReadText(&B, TextLines(Text)));
  EXPECT_EQ(B.Bodies.Count(), 1);
  EXPECT_EQ(B.Joints.Count(), 1);
  EXPECT_EQ(DescriptionText(&B), Text);
  EXPECT_TRUE(MessageLog->empty()) << MessageLog->front();
  ASSERT_TRUE(LoadStringTableFrom(fs::path(VX_SOURCE_ROOT) / "lang" / "vx.rsc"));
}

TEST_F(ModelFileTest, SaveFailsWhenTheFileCannotBeWritten) {
  TTempFolder T;
  TVXSimpleObject O(nullptr);
  O.SetName("m");
  O.Dir = (T.Path / "file").string();
  WriteWholeFile(T.Path / "file", "not a folder");
  EXPECT_FALSE(SaveModel(&O));
  // The message gives the system's reason, all of it in the table's words
  // (a full disk is told the same way).
  const std::string& Msg = MessageLog->back();
  EXPECT_NE(Msg.find(LoadString(92615) + " " + (T.Path / "file" / "m").string() + ": " +
                     LoadString(92628)),
            std::string::npos)
      << Msg;
  EXPECT_EQ(Msg.find(std::generic_category().message(ENOTDIR)), std::string::npos) << Msg;
  EXPECT_EQ(SystemErrorText(ENOSPC), LoadString(92620));
  EXPECT_NE(LoadString(92620), std::generic_category().message(ENOSPC));
  // A model name that is not a plain folder name is refused.
  O.Dir = T.Path.string();
  O.SetName("../vxmf_outside");
  EXPECT_FALSE(SaveModel(&O));
  EXPECT_FALSE(fs::exists(T.Path.parent_path() / "vxmf_outside"));
}

TEST_F(ModelFileTest, InpgraphIsReadOnlyForAModelWithoutPictures) {
  TTempFolder T;
  const std::string Graph = "OBJECT;\n  name=\"wheel\";\n BAR;\n  box=1,1,1;\nEND;\n";
  WriteWholeFile(T.Path / "a" / "input.dat", "with main;\nwith end;\n");
  WriteWholeFile(T.Path / "a" / "inpgraph.dat", Graph);
  TVXSimpleObject A(nullptr);
  ASSERT_TRUE(LoadModel(&A, T.Path / "a"));
  ASSERT_EQ(A.GraphicObjects.Count(), 1);
  EXPECT_EQ(A.GraphicObjects.Object(0)->GetName(), "wheel");

  // The same model written with its picture reads it from input.dat only.
  ASSERT_TRUE(SaveModel(&A));
  WriteWholeFile(
      T.Path / "a" / "inpgraph.dat",
      "OBJECT;\n name=\"other\";\n BAR;\n box=1,1,1;\nOBJECT;\n BAR;\n box=1,1,1;\nEND;\n");
  TVXSimpleObject B(nullptr);
  ASSERT_TRUE(LoadModel(&B, T.Path / "a"));
  ASSERT_EQ(B.GraphicObjects.Count(), 1);
  EXPECT_EQ(B.GraphicObjects.Object(0)->GetName(), "wheel");
}

}  // namespace

namespace {

TEST_F(ModelFileTest, VerifyReportsTheFaultsOfABrokenModel) {
  // A body without a joint to the base, a joint without a second body, an
  // included subsystem without bodies.
  TVXSimpleObject M(nullptr);
  M.Name = "broken";
  ASSERT_TRUE(ReadText(
      &M,
      {"with main; version=30 ;", "with subs1; name=\"empty\"; type=mbsincluded;", "  ident=empty;",
       "with main;", "with end;", "with body1; name=\"loose\";", "with body2; name=\"b\";",
       "with joint1; name=\"j\"; type=rotat; bd1=\"Base0\"; bd2=\"none\";", "with end;"}))
      << (MessageLog->empty() ? "" : MessageLog->front());
  M.UpdateLists(true);
  TErrorLines Errors;
  M.Verify(Errors, "broken", &M);
  auto Has = [&](const std::string& Text) {
    for (const auto& L : Errors)
      if (L.Text.find(Text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(Has(LoadString(272) + ": " + LoadString(260) + " empty - " + LoadString(799)));
  EXPECT_TRUE(Has(LoadString(262) + " loose - " + LoadString(241)));
  EXPECT_TRUE(Has(LoadString(243)));
  EXPECT_FALSE(M.Verified);
}

}  // namespace
