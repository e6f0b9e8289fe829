// The Pascal frame declares the interface records field for field as
// VxLibIface.h does: a probe library built by fpc reports the size and every
// field offset of its records, which must equal the C++ ones.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "modellib/VxLibIface.h"
#include "modellib/tests/harness/LibHarness.h"

namespace {

// One value both frames must agree on. A row's position in the table is also the number under
// which the probe answers it.
struct TLayoutRow {
  const char* Name;       // "Record.Field" or "Record" for its size
  const char* PascalRef;  // the field in a variable of the record; "@" first for a routine;
                          // "=" first for a constant of the frame
  int64_t Value;
};

// Fits only fields that have the same name and path in both languages. FIELD(DllConnRec, mass)
// gives the name "DllConnRec.mass", the Pascal reference "mass" and the C++ offset; other cases
// are written out by hand.
#define FIELD(rec, field) \
  { #rec "." #field, #field, int64_t(offsetof(rec, field)) }
// The empty Pascal reference is what makes ProbeSource ask for SizeOf.
#define SIZE(rec) \
  { #rec, "", int64_t(sizeof(rec)) }

// The handwritten element rows check strides and index order. Pascal matrix indexes start at 1
// here, so trans_matr[2,3] lies one full row of three plus two elements in, which is 5 elements. A
// row that looks inside a record type not used so far also needs a variable of that type in
// ProbeSource.
const TLayoutRow Layout[] = {
    SIZE(DllConnRec),
    FIELD(DllConnRec, SIndx),
    FIELD(DllConnRec, NSubsys),
    FIELD(DllConnRec, PArr),
    FIELD(DllConnRec, FrcJCalc_),
    FIELD(DllConnRec, RwDllPar),
    FIELD(DllConnRec, Reserved),
    FIELD(DllConnRec, UVarsPtr),
    FIELD(DllConnRec, CommonDataSource),
    FIELD(DllConnRec, GetVarsProcPtr),
    FIELD(DllConnRec, bForce),
    FIELD(DllConnRec, bMoment),
    FIELD(DllConnRec, bQuaternion),
    FIELD(DllConnRec, eQuaternion),
    FIELD(DllConnRec, mass),
    FIELD(DllConnRec, rcenter),
    FIELD(DllConnRec, tinertia),
    FIELD(DllConnRec, __NAV),
    SIZE(UserVarsRec),
    FIELD(UserVarsRec, MMatrixPtr),
    FIELD(UserVarsRec, APredVector),
    FIELD(UserVarsRec, Reserved1),
    FIELD(UserVarsRec, Reserved2),
    FIELD(UserVarsRec, KinemCalculation),
    FIELD(UserVarsRec, ForcesCalculation),
    FIELD(UserVarsRec, MassMatrixCalculation),
    SIZE(CommonDataRec),
    FIELD(CommonDataRec, Slots),
    {"CommonDataRec.Slots[79]", "@Slots[79]", int64_t(79 * sizeof(TServiceProc))},
    SIZE(TBDBodyI),
    {"TBDBodyI[1,2]", "[1, 2]", int64_t(sizeof(real_))},
    {"TBDBodyI[2,1]", "[2, 1]", int64_t(TBDBodyIColumns * sizeof(real_))},
    SIZE(coordin),
    SIZE(trans_matr),
    {"trans_matr[2,3]", "[2, 3]", int64_t(5 * sizeof(real_))},
    SIZE(TMatrix6x6_),
    SIZE(TMatrix6x6x6),
    SIZE(TNormRec),
    FIELD(TNormRec, aij),
    {"TNormRec.aij[2,3]", "aij[2, 3]", int64_t(5 * sizeof(real_))},
    FIELD(TNormRec, rij),
    FIELD(TNormRec, vij),
    FIELD(TNormRec, omij),
    FIELD(TNormRec, acc),
    FIELD(TNormRec, acca),
    SIZE(TBeamRec),
    FIELD(TBeamRec, ro),
    {"TBeamRec.ro[2,1]", "ro[2, 1]", int64_t(3 * sizeof(real_))},
    FIELD(TBeamRec, leng),
    FIELD(TBeamRec, dleng),
    FIELD(TBeamRec, ddleng),
    SIZE(TArtBodyRec),
    FIELD(TArtBodyRec, acca),
    FIELD(TArtBodyRec, slocal),
    {"TArtBodyRec.slocal[2,3]", "slocal[2, 3]", int64_t(offsetof(TArtBodyRec, slocal[1][2]))},
    FIELD(TArtBodyRec, rij),
    FIELD(TArtBodyRec, a0),
    FIELD(TArtBodyRec, omega),
    FIELD(TArtBodyRec, massm),
    {"TArtBodyRec.massm[3,1]", "massm[3, 1]", int64_t(offsetof(TArtBodyRec, massm[2][0]))},
    FIELD(TArtBodyRec, jforce),
    FIELD(TArtBodyRec, jmoment),
    // The array of ArtBodiesCalc: its bound and the stride of its records.
    SIZE(TArtBodyRecs),
    {"TArtBodyRecs[2].jmoment", "[2].jmoment",
     int64_t(sizeof(TArtBodyRec) + offsetof(TArtBodyRec, jmoment))},
    SIZE(ConditionModRec),
    FIELD(ConditionModRec, Kind),
    FIELD(ConditionModRec, Name),
    {"ConditionModRec.Value", "Value", int64_t(offsetof(ConditionModRec, Data.Value))},
    {"ConditionModRec.Files[3]", "Files[3]", int64_t(offsetof(ConditionModRec, Data.Files[3]))},
    {"ConditionModRec.Track.TrackKind", "Track.TrackKind",
     int64_t(offsetof(ConditionModRec, Data.Track.TrackKind))},
    {"ConditionModRec.Track.Numbers[11]", "Track.Numbers[11]",
     int64_t(offsetof(ConditionModRec, Data.Track.Numbers[11]))},
// The items of VXModelInfo: constants of both frames ("=" and the name).
#define ITEM(name) \
  { #name, "=" #name, int64_t(name) }
    ITEM(miCoordinates),
    ITEM(miBodies),
    ITEM(miJoints),
    ITEM(miIdentifiers),
    ITEM(miMethod),
    ITEM(miLinear),
    ITEM(miModelType),
    ITEM(miMassUpper),
    ITEM(miMassLower),
    ITEM(miFingerprint),
#undef ITEM
};

#undef FIELD
#undef SIZE

// A Pascal library that answers the size or offset of every row by number.
std::string ProbeSource() {
  // The generated function is one case statement over the row number. It answers -1 for a number
  // without a row, which no size or offset can equal.
  std::string s =
      "library probe;\n{$PACKRECORDS C}\nuses NoxSt, NoxDll;\n"
      "function ProbeValue(i: integer): Int64; cdecl;\n"
      "var d: DllConnRec; u: UserVarsRec; c: CommonDataRec; b: TBDBodyI; m: trans_matr;\n"
      "  n: TNormRec; r: TBeamRec; q: ConditionModRec; a: TArtBodyRec;\n"
      "  s: ^TArtBodyRecs;\n"  // too large for the stack: offsets from nil
      "begin\n  Result := -1;\n  s := nil;\n  case i of\n";
  // Counts from 0 in table order, exactly as the test does when it asks.
  int i = 0;
  for (const TLayoutRow& row : Layout) {
    std::string name = row.Name;
    // Cuts the name at the first dot or bracket: "TBDBodyI[1,2]" gives "TBDBodyI". A constant such
    // as "miBodies" has neither and stays whole.
    std::string rec = name.substr(0, name.find_first_of(".["));
    // Names the probe's variable of that record. It stays empty for constants and for records
    // listed by size alone, where no variable is needed. The "s^" goes through a nil pointer,
    // which works because only addresses are formed and nothing is read.
    std::string var = rec == "DllConnRec"        ? "d"
                      : rec == "UserVarsRec"     ? "u"
                      : rec == "CommonDataRec"   ? "c"
                      : rec == "TBDBodyI"        ? "b"
                      : rec == "trans_matr"      ? "m"
                      : rec == "TNormRec"        ? "n"
                      : rec == "TBeamRec"        ? "r"
                      : rec == "ConditionModRec" ? "q"
                      : rec == "TArtBodyRec"     ? "a"
                      : rec == "TArtBodyRecs"    ? "s^"
                                                 : "";
    std::string value;
    // An empty reference is fine here, as its first character is the terminating zero.
    if (row.PascalRef[0] == '=')
      value = row.PascalRef + 1;
    else if (std::string(row.PascalRef).empty())
      value = "SizeOf(" + rec + ")";
    else {
      // "@" on a procedure variable gives the routine; "@@" its address.
      std::string ref = row.PascalRef, at = "@";
      // The marker is removed from the reference once it has chosen the operator, so "@Slots[79]"
      // becomes "@@c.Slots[79]".
      if (ref[0] == '@') {
        at = "@@";
        ref.erase(0, 1);
      }
      // An index follows the variable directly, a field needs a dot: "[1, 2]" gives "b[1, 2]",
      // "rij" gives "n.rij", and "[2].jmoment" gives "s^[2].jmoment".
      std::string field = ref[0] == '[' ? var + ref : var + "." + ref;
      // The offset is the member's address minus that of the whole variable, so it does not matter
      // where the variable lies.
      value = "PtrUInt(" + at + field + ") - PtrUInt(@" + var + ")";
    }
    // The first two rows come out as "0: Result := SizeOf(DllConnRec);" and "1: Result :=
    // PtrUInt(@d.SIndx) - PtrUInt(@d);".
    s += "    " + std::to_string(i++) + ": Result := " + value + ";\n";
  }
  s += "  end;\nend;\nexports ProbeValue;\nend.\n";
  return s;
}

TEST(ModelLibLayout, PascalFrameRecordsMatchTheCHeader) {
  // Declared before the loaded library, so the folder is removed after the library object is gone.
  THarnessTempFolder dir("vx-probe");
  const auto source = dir.Path() / "probe.pas";
  // The temporary stream is closed at the end of this statement, so the whole source is on disk
  // before fpc reads it.
  std::ofstream(source) << ProbeSource();
  const auto lib = dir.Path() / "probe.so";
  std::string log;
  // A missing fpc fails the test here too, with the reason from the log.
  ASSERT_TRUE(CompilePascalLibrary(source, lib, log)) << log;

  TDynLib probe(lib);
  ASSERT_TRUE(probe.Loaded()) << probe.LastError();
  // The signature must match the generated one: cdecl, a 32-bit integer in (the size of integer in
  // Delphi mode) and Int64 out.
  auto value = probe.ProcAs<int64_t (*)(int32_t)>("ProbeValue");
  ASSERT_NE(value, nullptr);
  int32_t i = 0;
  // EXPECT carries on after a mismatch, so one run names every row that differs.
  for (const TLayoutRow& row : Layout) EXPECT_EQ(value(i++), row.Value) << row.Name;
}

}  // namespace
