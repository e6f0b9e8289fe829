/*
 * Drives TCustomVariable and the free functions around it through their edge cases, then through a
 * full Assign. The first test keeps its cases in a table of lambdas, each building its own
 * variables, so they share no state and may be reordered. The second fills one source with
 * handlers that log or return recognisable values, assigns it to a fresh variable and reads
 * everything back through the copy. There the order of the log matters, since it shows when the
 * descriptor arrives.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "sim/variables/CustomVariable.h"

namespace {

// Packed colours written out by hand: red + 256 green + 65536 blue.
constexpr TColor Black = 0x000000, Maroon = 0x000080, Green = 0x008000, Olive = 0x008080,
                 Navy = 0x800000, Purple = 0x800080, Teal = 0x808000, Gray = 0x808080,
                 Silver = 0xC0C0C0, Red = 0x0000FF, Lime = 0x00FF00, Yellow = 0x00FFFF,
                 Blue = 0xFF0000, Fuchsia = 0xFF00FF, Aqua = 0xFFFF00, White = 0xFFFFFF;

// Refuses storage while everything else stays as in the base, so an empty result from WriteToText
// can be blamed on IsStored alone.
class TUnstoredVariable : public TCustomVariable {
 public:
  bool IsStored() const override { return false; }
};

// Adds one line of its own, which lets the test see that WriteToText puts it after the header and
// before the handler's lines.
class TKeyedVariable : public TCustomVariable {
 public:
  void WriteData(TStrings& Strings, int32_t Indent) const override {
    // Data lines go two spaces deeper than the header: at indent 4 the header has four spaces and
    // this line six.
    Strings.push_back(std::string(Indent + 2, ' ') + "color=255;");
  }
};

}  // namespace

TEST(CustomVariable, EdgeCases) {
  struct TCase {
    const char* What;
    // The checks return nothing and report through the EXPECT macros, so a failed one does not
    // stop the rest of its case.
    std::function<void()> Check;
  };
  const std::vector<TCase> Cases = {
      {"a name without text or handler leaves the argument",
       [] {
         TCustomVariable V;
         std::string S = "kept";
         V.GetName(S);
         V.GetComment(S);
         EXPECT_EQ(S, "kept");
         // With Name still empty the handler is asked, and it must cope with a null descriptor
         // because none has been set yet.
         V.OnGetName = [](TVariableInfo* I, std::string& T) { T = I ? "from info" : "no info"; };
         V.GetName(S);
         EXPECT_EQ(S, "no info");
         V.SetInfo(new TVariableInfo);
         EXPECT_EQ(V.GetName(), "from info");
         // A stored name wins over the handler, which is still installed.
         V.Name = "stored";
         EXPECT_EQ(V.GetName(), "stored");
       }},
      {"interval copy keeps the values on the bounds",
       [] {
         TCustomVariable S, D;
         // All these values are exact in single precision, so the comparisons with the bounds 0.5
         // and 1 carry no rounding.
         S.X = {0, 0.5f, 1, 1.5f};
         S.Y = {10, 11, 12, 13};
         S.SetUseInterval(true);
         S.SetIntervalMin(0.5f);
         S.SetIntervalMax(1);
         D.Assign(S, -1);
         EXPECT_EQ(D.X, (TSingleArray{0.5f, 1}));
         EXPECT_EQ(D.Y, (TSingleArray{11, 12}));
         // The interval 2..3 lies beyond the last X of 1.5. D still holds two points from the copy
         // before, so empty arrays also show that Assign replaces the old data.
         S.SetIntervalMin(2);
         S.SetIntervalMax(3);
         D.Assign(S, -1);
         EXPECT_TRUE(D.X.empty());
         EXPECT_TRUE(D.Y.empty());
       }},
      {"a copy without interval keeps arrays of different lengths",
       [] {
         TCustomVariable S, D;
         // Three X against one Y: without an interval nothing pairs the samples, so each array
         // keeps its own length.
         S.X = {1, 2, 3};
         S.Y = {4};
         D.Assign(S, -1);
         EXPECT_EQ(D.X, (TSingleArray{1, 2, 3}));
         EXPECT_EQ(D.Y, (TSingleArray{4}));
       }},
      {"GetValues with an empty X leaves the arguments",
       [] {
         TCustomVariable V;
         V.Y = {1};
         // Different from the stored data in value and length, so that an untouched argument can
         // be told from a written one.
         TSingleArray AX = {7}, AY = {8, 9};
         V.GetValues(AX, AY);
         EXPECT_EQ(AX, TSingleArray{7});
         EXPECT_EQ(AY, (TSingleArray{8, 9}));
         V.X = {5};
         V.GetValues(AX, AY);
         EXPECT_EQ(AX, TSingleArray{5});
         EXPECT_EQ(AY, TSingleArray{1});
         // A group answers from its result files, or not at all.
         V.OnIsGroup = [](TVariableInfo*, bool& R) { R = true; };
         V.GetValues(AX, AY);
         EXPECT_EQ(AX, TSingleArray{5});
         // The handler's values must win over the variable's own X = {5}, Y = {1}, because the
         // variable now counts as a group.
         V.OnGetValues = [](TVariableInfo*, TSingleArray& X, TSingleArray& Y) {
           X = {-1};
           Y = {-2};
         };
         V.GetValues(AX, AY);
         EXPECT_EQ(AX, TSingleArray{-1});
         EXPECT_EQ(AY, TSingleArray{-2});
       }},
      {"WriteToText at indent 4, nothing when not stored",
       [] {
         TKeyedVariable V;
         V.OnWriteData = [](TVariableInfo*, TStrings& S, int32_t Indent) {
           S.push_back(std::string(Indent + 2, ' ') + "with grvar;");
         };
         TStrings Lines = {"before"};
         V.WriteToText(Lines, 4);
         EXPECT_EQ(Lines, (TStrings{"before", "    with grwindowvar;", "      color=255;",
                                    "      with grvar;"}));
         Lines.clear();
         // Called directly, it gives the handler's lines alone, without the header or the class's
         // own line.
         V.WriteHandlerData(Lines, 0);
         EXPECT_EQ(Lines, TStrings{"  with grvar;"});
         TUnstoredVariable U;
         // The same handler that wrote a line above is installed here, yet it must add nothing to
         // an unstored variable.
         U.OnWriteData = V.OnWriteData;
         Lines.clear();
         U.WriteToText(Lines, 4);
         EXPECT_TRUE(Lines.empty());
       }},
      {"NextGraphColor cycles through 15 colours",
       [] {
         // Cycle[0] is the starting colour, so step i is expected at i % 15 and step 15 must land
         // on Black again. White is left out of the cycle.
         const std::vector<TColor> Cycle = {Black, Green,   Purple, Blue, Red,   Teal, Maroon, Navy,
                                            Gray,  Fuchsia, Silver, Lime, Olive, Aqua, Yellow};
         TColor C = Black;
         for (size_t i = 1; i <= 15; ++i) {
           C = NextGraphColor(C);
           EXPECT_EQ(C, Cycle[i % 15]) << i;
         }
         // A colour outside the cycle, standard or not, restarts it at Black.
         EXPECT_EQ(NextGraphColor(White), Black);
         EXPECT_EQ(NextGraphColor(0x123456), Black);
       }},
      {"standard colours and their image indices",
       [] {
         const std::vector<TColor> Table = {Black, Maroon,  Green,  Olive, Navy, Purple,
                                            Teal,  Gray,    Silver, Red,   Lime, Yellow,
                                            Blue,  Fuchsia, Aqua,   White};
         // The position in the table is also the image index, so reordering StandardColors would
         // change which image a colour gets.
         for (size_t i = 0; i < Table.size(); ++i) {
           EXPECT_EQ(StandardColors[i], Table[i]) << i;
           EXPECT_EQ(ColorToImageIndex(Table[i]), int32_t(i));
           EXPECT_TRUE(IsStandardColor(Table[i]));
         }
         // An unknown colour gets index 0, the same as Black; IsStandardColor is needed to tell
         // the two apart.
         EXPECT_EQ(ColorToImageIndex(0x010203), 0);
         EXPECT_FALSE(IsStandardColor(0x010203));
       }},
      {"SelectXInterval",
       [] {
         TSingleArray OX = {9}, OY = {9};
         // X has three values and Y four. Such a pair gives empty outputs, not the old {9} and not
         // the part that matches.
         SelectXInterval({1, 2, 3}, {1, 2, 3, 4}, 0, 10, OX, OY);
         EXPECT_TRUE(OX.empty() && OY.empty());
         SelectXInterval({0, 1, 2, 3}, {5, 6, 7, 8}, 1, 2, OX, OY);
         EXPECT_EQ(OX, (TSingleArray{1, 2}));
         EXPECT_EQ(OY, (TSingleArray{6, 7}));
       }},
      {"SafeLog10, MinOfSingles, MaxOfSingles",
       [] {
         // Zero and negative arguments give the floor -10 in place of minus infinity or NaN.
         EXPECT_EQ(SafeLog10(0), -10);
         EXPECT_EQ(SafeLog10(-5), -10);
         EXPECT_DOUBLE_EQ(SafeLog10(1000), 3);
         // An empty array has no extreme, and 0 stands in for it.
         EXPECT_EQ(MinOfSingles({}), 0);
         EXPECT_EQ(MaxOfSingles({}), 0);
         EXPECT_EQ(MinOfSingles({3, -2.5f, 5}), -2.5);
         EXPECT_EQ(MaxOfSingles({3, -2.5f, 5}), 5);
       }},
      {"rectangles include their edges",
       [] {
         const TRect R{0, 0, 10, 5};
         EXPECT_TRUE(PointInRect({10, 5}, R));
         EXPECT_TRUE(PointInRect({0, 0}, R));
         EXPECT_FALSE(PointInRect({11, 5}, R));
         EXPECT_FALSE(PointInRect({3, -1}, R));
         EXPECT_TRUE(RectInRect(R, R));
         EXPECT_TRUE(RectInRect({2, 1, 8, 4}, R));
         // One side outside is enough: the bottom 6 passes the outer 5 while the other three sides
         // fit.
         EXPECT_FALSE(RectInRect({2, 1, 8, 6}, R));
       }},
  };
  for (const TCase& C : Cases) {
    // Adds the case's name to failure messages, which would otherwise show just the line inside a
    // lambda.
    SCOPED_TRACE(C.What);
    C.Check();
  }
}

// Assign copies all eleven handlers, texts, flags and the interval (telling
// the copied interval handler each time), and takes the descriptor the clone
// handler makes for the member asked for.
TEST(CustomVariable, AssignCopiesHandlersAndClonesTheDescriptor) {
  TCustomVariable S;
  S.SetInfo(new TVariableInfo);
  S.Info()->Name = "src";
  std::vector<std::string> Calls;
  // Puts the source name and the index into the new name, so index 1 gives "src#1" and the log
  // shows which member was asked for.
  S.OnCloneInfo = [&](TVariableInfo* I, TVariableInfo*& New, int32_t Index) {
    Calls.push_back("clone " + I->Name + " " + std::to_string(Index));
    New = new TVariableInfo;
    New->Name = I->Name + "#" + std::to_string(Index);
  };
  S.OnGetCurrentPoint = [](TVariableInfo*, double& X, double& Y) { X = 1.5, Y = -2; };
  S.OnGetComment = [](TVariableInfo*, std::string& T) { T = "comment"; };
  S.OnGetName = [](TVariableInfo* I, std::string& T) { T = I ? I->Name : "?"; };
  S.OnGetUsage = [](TVariableInfo*, uint8_t& U) { U = 6; };
  S.OnWriteData = [](TVariableInfo* I, TStrings& L, int32_t) { L.push_back(I->Name); };
  S.OnIsGroup = [](TVariableInfo*, bool& R) { R = true; };
  S.OnGetValues = [](TVariableInfo*, TSingleArray& X, TSingleArray&) { X = {42}; };
  S.OnGetGroupCount = [](TVariableInfo*, int32_t& C) { C = 3; };
  S.OnSetAbscissaName = [&](TVariableInfo*, const std::string& N) {
    Calls.push_back("abscissa " + N);
  };
  S.Comment = "note";
  // Set as a plain field and before OnIntervalChange is installed, so S itself logs nothing.
  S.UseInterval = true;
  S.IntervalMin = -1;
  S.IntervalMax = 2;
  S.IsStatic = true;
  S.DefaultUsage = 4;
  S.OnIntervalChange = [&](TVariableInfo* I, TCustomVariable& V) {
    Calls.push_back(std::string("interval ") + (I ? I->Name : "nil") + " " +
                    std::to_string(V.UseInterval) + " " + std::to_string(int(V.IntervalMin)) + " " +
                    std::to_string(int(V.IntervalMax)));
  };

  TCustomVariable D;
  EXPECT_EQ(D.GetUsage(), 0);
  EXPECT_FALSE(D.IsGroup());
  EXPECT_EQ(D.GetGroupCount(), 0);
  D.Assign(S, 1);
  // D starts with the interval 0..1. The switch goes on first (1 0 1), then the minimum (1 -1 1),
  // then the maximum (1 -1 2). The descriptor is "nil" in all three since it is cloned last; an
  // interval handler must therefore accept null during Assign.
  EXPECT_EQ(Calls, (std::vector<std::string>{"interval nil 1 0 1", "interval nil 1 -1 1",
                                             "interval nil 1 -1 2", "clone src 1"}));
  ASSERT_NE(D.Info(), nullptr);
  EXPECT_NE(D.Info(), S.Info());
  // S has no stored name, so the copied handler answers, and it is given D's own descriptor
  // instead of the source's.
  EXPECT_EQ(D.GetName(), "src#1");
  EXPECT_EQ(D.Comment, "note");
  EXPECT_EQ(D.GetComment(), "note");
  // The handler's 6 takes precedence over the DefaultUsage of 4 copied along with it.
  EXPECT_EQ(D.GetUsage(), 6);
  EXPECT_TRUE(D.IsGroup());
  EXPECT_EQ(D.GetGroupCount(), 3);
  EXPECT_TRUE(D.IsStatic);
  EXPECT_EQ(D.DefaultUsage, 4);
  double X = 0, Y = 0;
  D.OnGetCurrentPoint(D.Info(), X, Y);
  EXPECT_EQ(X, 1.5);
  TSingleArray AX, AY;
  D.GetValues(AX, AY);
  EXPECT_EQ(AX, TSingleArray{42});
  TStrings L;
  D.WriteHandlerData(L, 0);
  EXPECT_EQ(L, TStrings{"src#1"});
  // The copied handler still refers to the local Calls of this test, so its entry lands in the
  // same log.
  D.OnSetAbscissaName(D.Info(), "t");
  EXPECT_EQ(Calls.back(), "abscissa t");

  // Without a clone handler the copy has no descriptor.
  S.OnCloneInfo = nullptr;
  D.Assign(S, -1);
  // The second Assign also drops the descriptor D had from the first, and the name handler then
  // sees null and answers "?".
  EXPECT_EQ(D.Info(), nullptr);
  EXPECT_EQ(D.GetName(), "?");
  D.SetStatic(false);
  EXPECT_FALSE(D.IsStatic);
}
