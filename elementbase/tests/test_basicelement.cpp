#include "elementbase/BasicElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "elementbase/MessageLog.h"
#include "elementbase/tests/BaseTestSupport.h"
#include "foundation/LangTable.h"
#include "platform/Messages.h"

namespace {

// A model object as the model classes present themselves to the protocol.
class TFakeModel : public TBasicElement {
 public:
  using TBasicElement::TBasicElement;
  TBasicElement* Holder = nullptr;
  // Keeps the pointers in the order of the notices, so a test can check both who reported and
  // when.
  std::vector<TBasicElement*> ChangedElements;
  bool IsModelObject() const override { return true; }
  TBasicElement* GetHolder() const override { return Holder; }
  void ElementChanged(TBasicElement* Element) override { ChangedElements.push_back(Element); }
};

// A subsystem holder: owns nothing here, only points at its object.
class TFakeHolder : public TBasicElement {
 public:
  using TBasicElement::TBasicElement;
  TBasicElement* Object = nullptr;
  // 0 stands for an included subsystem and 1 for an external one. The value decides whether the
  // search for the model object goes on outwards or ends at the held object.
  int32_t Kind = 0;
  TBasicElement* GetHeldObject() const override { return Object; }
  int32_t GetHolderKind() const override { return Kind; }
};

// An element with a number, an expression text and owned sub-elements.
class TTestElement : public TBasicElement {
 public:
  double Mass = 0;
  std::string Expr;
  std::vector<std::unique_ptr<TTestElement>> Parts;
  int32_t BeginCount = 0, EndCount = 0;

  // The base class starts with Copyable false, and a plain element left that way clones to
  // nullptr.
  explicit TTestElement(TBasicElement* AOwner) : TBasicElement(AOwner) { Copyable = true; }
  TBasicElement* Create(TBasicElement* AOwner) const override { return new TTestElement(AOwner); }
  // The base part goes first and handles the common fields. A source of another type then adds
  // nothing, because the cast yields nullptr. Parts are not copied, so a clone starts without
  // sub-elements.
  void ElAssign(const TBasicElement* Source, bool CopyNumber) override {
    TBasicElement::ElAssign(Source, CopyNumber);
    if (auto* S = dynamic_cast<const TTestElement*>(Source)) {
      Mass = S->Mass;
      Expr = S->Expr;
    }
  }
  // Visits the element itself and then its parts in order, depth first. Base class operations can
  // reach Parts only through this override, and the visiting order is the order of the entries in
  // a rename report.
  void Scan(const TScanProc& Proc, void* Data) override {
    TBasicElement::Scan(Proc, Data);
    for (auto& P : Parts) P->Scan(Proc, Data);
  }
  // Counts the matches before replacing them, since afterwards they are gone. The word boundaries
  // leave "kk" alone when "k" is renamed, while "k*2+k" counts 2. Both names have to be plain
  // identifiers, because they go unescaped into a pattern and a replacement format. Parts are not
  // touched here; Scan leads to them.
  int32_t ReplaceIdent(const std::string& OldName, const std::string& NewName) override {
    std::regex Word("\\b" + OldName + "\\b");
    int32_t N = static_cast<int32_t>(std::distance(
        std::sregex_iterator(Expr.begin(), Expr.end(), Word), std::sregex_iterator()));
    Expr = std::regex_replace(Expr, Word, NewName);
    return N;
  }
  // True means that the key is known, even if its value is bad; a bad value is reported through
  // Err alone. The two failures give different messages, so returning false for "m=abc" would log
  // it as an unknown key. Keys not handled here, such as name and candelete, must reach the base
  // class.
  bool ReadKey(const std::string& Key, const std::string& Value, int32_t& Err) override {
    if (Key == "m") {
      Mass = ReadFloat(Value, Err);
      return true;
    }
    if (Key == "expr") {
      Expr = Value;
      return true;
    }
    return TBasicElement::ReadKey(Key, Value, Err);
  }
  void BeginRead() override { ++BeginCount; }
  void EndRead() override { ++EndCount; }
};

class BasicElementTest : public LoggedBatchTest {};

TEST_F(BasicElementTest, NewElementsAndCopies) {
  TFakeModel Model(nullptr);
  TBasicElement Plain(&Model);
  EXPECT_EQ(Plain.Name, "NoName");
  EXPECT_EQ(Plain.Comment, "");
  EXPECT_FALSE(Plain.Copyable);
  EXPECT_TRUE(Plain.Deletable);
  EXPECT_EQ(Plain.GetOwner(), &Model);
  EXPECT_EQ(Plain.Clone(), nullptr);
  // Numbers are handed out in order of construction, so this holds only while no other element is
  // created between Model and Plain.
  EXPECT_EQ(Plain.Number, Model.Number + 1);

  TTestElement A(&Model);
  A.SetName("arm");
  A.Comment = "left";
  A.Mass = 2.5;
  A.Expr = "k*2";
  // The default is true, so only a false value can show that the flag was really copied.
  A.Deletable = false;
  // The clone is a new object that belongs to the caller.
  std::unique_ptr<TBasicElement> C(A.Clone());
  ASSERT_NE(C, nullptr);
  auto* Copy = dynamic_cast<TTestElement*>(C.get());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->Owner, &Model);
  EXPECT_NE(Copy->Number, A.Number);
  EXPECT_EQ(Copy->Name, "arm");
  EXPECT_EQ(Copy->Comment, "left");
  EXPECT_FALSE(Copy->Deletable);
  EXPECT_DOUBLE_EQ(Copy->Mass, 2.5);
  EXPECT_EQ(Copy->Expr, "k*2");

  // The number is copied only on request; an owner is taken only when the
  // element has none.
  TTestElement B(nullptr);
  const int32_t OwnNumber = B.Number;
  B.ElAssign(&A, false);
  EXPECT_EQ(B.Number, OwnNumber);
  EXPECT_EQ(B.Owner, &Model);
  TFakeModel Other(nullptr);
  TTestElement D(&Other);
  D.ElAssign(&A, true);
  EXPECT_EQ(D.Number, A.Number);
  EXPECT_EQ(D.Owner, &Other);
}

TEST_F(BasicElementTest, VerifySaveAndRename) {
  TBasicElement E(nullptr);
  TErrorLines Errors;
  E.Verify(Errors, "body b1", &E);
  EXPECT_TRUE(Errors.empty());
  // A name of blanks alone counts as no name. The error joins the context text passed in and keeps
  // a pointer to the object, so the reader of the list can find the element.
  E.SetName("   ");
  E.Verify(Errors, "body b1", &E);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Text, LoadString(272) + ": body b1 - " + LoadString(2));
  EXPECT_EQ(Errors[0].Object, &E);

  // Save extends the last line instead of adding one, so the list must not be empty. A deletable
  // element writes nothing, because true is the default on reading.
  TStrings Lines{"with body;", "  name=\"b\"; "};
  E.Save(Lines);
  EXPECT_EQ(Lines.back(), "  name=\"b\"; ");
  E.Deletable = false;
  E.Save(Lines);
  EXPECT_EQ(Lines.back(), "  name=\"b\"; candelete=false; ");
  EXPECT_EQ(Lines.size(), 2u);
}

// GetName prefers the holder's name, so Sub answers "wheel" although its own field says "inner".
// SetName compares with that answer, not with the field: "wheel" is taken as no change, while
// "axle" is stored in the field.
TEST_F(BasicElementTest, SubsystemObjectsAreNamedByTheirHolder) {
  TFakeModel Root(nullptr);
  TFakeHolder Holder(&Root);
  Holder.SetName("wheel");
  TFakeModel Sub(&Root);
  Sub.Name = "inner";
  Sub.Holder = &Holder;
  Holder.Object = &Sub;
  EXPECT_EQ(Sub.GetName(), "wheel");
  // Setting the name it already answers changes nothing.
  Sub.SetName("wheel");
  EXPECT_EQ(Sub.Name, "inner");
  Sub.SetName("axle");
  EXPECT_EQ(Sub.Name, "axle");
}

// The search climbs to the enclosing model object and goes on past it while its holder is of kind
// 0. For InNested it meets NestedObj, leaves it through Nested, and stops at ExtObj because Ext
// has kind 1. Holder and object must point at each other. An external holder answers with the
// object it holds, although Root owns it.
TEST_F(BasicElementTest, ModelObjectOfAnElement) {
  TFakeModel Root(nullptr);
  TFakeHolder Included(&Root), Ext(&Root);
  TFakeModel IncObj(&Root), ExtObj(&Root);
  Included.Object = &IncObj;
  IncObj.Holder = &Included;
  Ext.Object = &ExtObj;
  Ext.Kind = 1;
  ExtObj.Holder = &Ext;
  // An included subsystem inside the external one.
  TFakeHolder Nested(&ExtObj);
  TFakeModel NestedObj(&ExtObj);
  Nested.Object = &NestedObj;
  NestedObj.Holder = &Nested;

  TTestElement InRoot(&Root), InIncluded(&IncObj), InExternal(&ExtObj), InNested(&NestedObj);
  TTestElement Point(&InIncluded);  // a point of a body
  struct Case {
    const char* What;
    TBasicElement* Element;
    TBasicElement* Expected;
  };
  const Case Cases[] = {
      {"root", &Root, &Root},
      {"element of the root", &InRoot, &Root},
      {"element of an included subsystem", &InIncluded, &Root},
      {"holder of an included subsystem", &Included, &Root},
      {"element of an external subsystem", &InExternal, &ExtObj},
      {"holder of an external subsystem", &Ext, &ExtObj},
      {"included inside external", &InNested, &ExtObj},
      {"point of a body", &Point, &Root},
      {"no element", nullptr, nullptr},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TBasicElement::GetModelObject(C.Element), C.Expected) << C.What;
}

// The notice carries the element that changed, not its owner: Point reports itself although it
// belongs to Body. An element without a model has nobody to tell, and the call does nothing.
TEST_F(BasicElementTest, ChangeNoticesReachTheModelObject) {
  TFakeModel Model(nullptr);
  TTestElement Body(&Model);
  TTestElement Point(&Body);
  Body.Changed();
  Point.Changed();
  TTestElement Loose(nullptr);
  Loose.Changed();
  EXPECT_EQ(Model.ChangedElements, (std::vector<TBasicElement*>{&Body, &Point}));
}

TEST_F(BasicElementTest, ReplaceIdentifierReportsEachElement) {
  TTestElement Top(nullptr);
  Top.SetName("top");
  Top.Expr = "1+x";
  for (const char* E : {"k*2+k", "sin(kk)", "k/3"}) {
    Top.Parts.push_back(std::make_unique<TTestElement>(&Top));
    Top.Parts.back()->Expr = E;
    // The name is set after the push, so the size gives numbers from 1: p1, p2, p3.
    Top.Parts.back()->SetName(std::string("p") + std::to_string(Top.Parts.size()));
  }
  // The old text shows that the report is replaced and not extended. Elements without a match are
  // left out, so top and p2 do not appear, and the result is the sum 2 + 1.
  std::string Report = "old";
  EXPECT_EQ(Top.ReplaceIdentifier("k", "mass", Report), 3);
  EXPECT_EQ(Report, "p1(2), p3(1)");
  EXPECT_EQ(Top.Parts[0]->Expr, "mass*2+mass");
  EXPECT_EQ(Top.Parts[1]->Expr, "sin(kk)");
  EXPECT_EQ(Top.ReplaceIdentifier("nosuch", "y", Report), 0);
  EXPECT_EQ(Report, "");
}

TEST_F(BasicElementTest, ReadingABlock) {
  struct Case {
    const char* What;
    TStrings Lines;
    // 2 when a joint block follows, 17 at the end of the text, 0 when the reading stopped early.
    int32_t Code;      // result of Read
    const char* Next;  // statement handed back
    double Mass;
    uint8_t Flag;
    int32_t Ends;        // EndRead calls
    std::string Logged;  // message, empty for none
  };
  // A stop keeps what was read before it: the mass stays 3 after "zz=1" and 5 after "m 6", and the
  // statements that follow are not used. EndRead is called only for a block read to its end. Text
  // that runs out without a closing statement counts as properly ended.
  const Case Cases[] = {
      {"keys up to the next block",
       {"with body;", "  name=b1; m= 1.5; expr=a*2; candelete=false; ", "with joint;", "with end;"},
       2,
       "with joint",
       1.5,
       0,
       1,
       ""},
      {"end of the text", {"with body;", "m=2;"}, 17, "with end", 2, 0, 1, ""},
      {"unknown key stops",
       {"with body;", "m=3; zz=1;", "with joint;", "m=4;"},
       0,
       "",
       3,
       1,
       0,
       LoadString(871) + " " + FormatText(LoadString(319), {"zz=1"})},
      {"bad value stops",
       {"with body;", "m=abc;", "with joint;"},
       0,
       "",
       0,
       1,
       0,
       LoadString(871) + " " + FormatText(LoadString(317), {"m=abc"})},
      {"statement without equals stops silently",
       {"with body;", "m=5;", "m 6;", "m=7;"},
       0,
       "",
       5,
       1,
       0,
       ""},
  };
  for (const Case& C : Cases) {
    // The fixture clears the log once for each test, not for each case.
    MessageLog->clear();
    TReadUtilRec Rec;
    LoadReadUtilRec(Rec, C.Lines);
    std::string S, Next;
    // Takes the "with body" statement, so that Read starts at the first key of the block.
    ASSERT_EQ(ReadBlockKeyword(Rec, S), 1) << C.What;
    TTestElement E(nullptr);
    EXPECT_EQ(E.Read(Rec, Next), C.Code) << C.What;
    EXPECT_EQ(Next, C.Next) << C.What;
    EXPECT_DOUBLE_EQ(E.Mass, C.Mass) << C.What;
    EXPECT_EQ(Rec.ErrorFlag, C.Flag) << C.What;
    EXPECT_EQ(E.BeginCount, 1) << C.What;
    EXPECT_EQ(E.EndCount, C.Ends) << C.What;
    if (C.Logged.empty())
      EXPECT_TRUE(MessageLog->empty()) << C.What;
    else
      EXPECT_EQ(*MessageLog, TStrings{C.Logged}) << C.What;
    if (C.Code == 2) {
      EXPECT_EQ(E.Name, "b1");
      EXPECT_EQ(E.Expr, "a*2");
      EXPECT_FALSE(E.Deletable);
    }
  }
}

TEST_F(BasicElementTest, SavedElementReadsBack) {
  TTestElement A(nullptr);
  A.SetName("b1");
  A.Deletable = false;
  A.Mass = 0.001;
  TStrings Lines{"with body;", "  "};
  // The name is written separately, because Save does not write it.
  WriteTextKey(Lines, A.Name, "name");
  WriteFloatKey(Lines, "m", false, A.Mass);
  A.Save(Lines);
  // Added as a line of its own after Save, which still writes to the last line.
  Lines.push_back("with end;");
  TReadUtilRec Rec;
  LoadReadUtilRec(Rec, Lines);
  std::string S, Next;
  ASSERT_EQ(ReadBlockKeyword(Rec, S), 1);
  TTestElement B(nullptr);
  EXPECT_EQ(B.Read(Rec, Next), 17);
  EXPECT_EQ(B.Name, "b1");
  EXPECT_DOUBLE_EQ(B.Mass, 0.001);
  EXPECT_FALSE(B.Deletable);
  EXPECT_EQ(Rec.ErrorCode, 0);
}

}  // namespace
