#include "model/GraphicObject.h"

#include <cmath>
#include <numbers>

#include "elementbase/MessageLog.h"
#include "elementbase/ReadFileScope.h"
#include "elementbase/ReaderChecks.h"
#include "foundation/ExprTransforms.h"
#include "foundation/LangTable.h"
#include "foundation/NumUtils.h"
#include "foundation/Parser.h"
#include "foundation/Rotations.h"
#include "platform/Paths.h"
#include "platform/Text.h"

// ---------------------------------------------------------------------------
// TInpGraphicObject

TInpGraphicObject::TInpGraphicObject(TBasicElement* AOwner) : TBasicElement(AOwner) {
  MatIdentity(Rotation);
  Copyable = true;
  auto* M = dynamic_cast<TVXObject*>(AOwner);
  ImageIndex = M != nullptr ? M->GraphicObjects.Count() : -1;
}

TInpGraphicObject::~TInpGraphicObject() {
  Elements.clear();
  if (ImageIndex != -1)
    if (auto* M = dynamic_cast<TVXObject*>(Owner)) M->GraphicObjectRemoved(ImageIndex);
}

TBasicElement* TInpGraphicObject::Create(TBasicElement* AOwner) const {
  return new TInpGraphicObject(AOwner);
}

TVXObject* TInpGraphicObject::Model() const { return dynamic_cast<TVXObject*>(Owner); }

void TInpGraphicObject::SetOwner(TBasicElement* AOwner) {
  TBasicElement::SetOwner(AOwner);
  for (auto& E : Elements) E->SetOwner(AOwner);
}

TGraphicElement* TInpGraphicObject::AddElement(int32_t Kind) {
  Elements.push_back(std::make_unique<TGraphicElement>(Owner));
  TGraphicElement* E = Elements.back().get();
  E->SetKind(Kind);
  E->Name = "GE" + std::to_string(Elements.size());
  return E;
}

void TInpGraphicObject::Save(TStrings& Lines) {
  Lines.push_back("OBJECT;");
  Lines.push_back("  name=\"" + ReplaceChar(GetName(), '"', '\'') + "\";");
  auto AnyText = [](const std::array<std::string, 3>& T) {
    return !T[0].empty() || !T[1].empty() || !T[2].empty();
  };
  if (AnyText(goshift1))
    Lines.push_back("  goshift1=" + goshift1[0] + "," + goshift1[1] + "," + goshift1[2] + ";");
  std::string Rot;
  for (size_t i = 0; i < 3; ++i)
    if (RotAxes[i] >= 1 && RotAxes[i] <= 3 && RotAngles[i] != 0)
      Rot += std::string(RotationStyle == 0 ? " gorot" : " gorotation") + "xyz"[RotAxes[i] - 1] +
             "=" + FormatGeneral(RotAngles[i], 5) + ";";
  if (!Rot.empty()) Lines.push_back(" " + Rot);
  if (AnyText(goshift2))
    Lines.push_back("  goshift2=" + goshift2[0] + "," + goshift2[1] + "," + goshift2[2] + ";");
  for (auto& E : Elements) E->Save(Lines);
}

// A copy keeps the composition style of its rotations: the same axes and
// angles composed the other way would turn the copy differently.
void TInpGraphicObject::ElAssign(const TBasicElement* Source, bool CopyNumber) {
  TBasicElement::ElAssign(Source, CopyNumber);
  auto* G = dynamic_cast<const TInpGraphicObject*>(Source);
  if (G == nullptr || G == this) return;
  Elements.clear();
  for (const auto& E : G->Elements) {
    Elements.push_back(std::make_unique<TGraphicElement>(Owner));
    Elements.back()->ElAssign(E.get(), false);
  }
  RotAxes = G->RotAxes;
  RotAngles = G->RotAngles;
  RotationStyle = G->RotationStyle;
  goshift1 = G->goshift1;
  goshift2 = G->goshift2;
  UpdateGeometry();
}

int32_t TInpGraphicObject::ReplaceIdent(const std::string& OldName, const std::string& NewName) {
  int32_t N = 0;
  for (auto* T : {&goshift1, &goshift2})
    for (auto& S : *T) N += ::ReplaceIdentifier(OldName, NewName, S);
  for (auto& E : Elements) N += E->ReplaceIdent(OldName, NewName);
  return N;
}

void TInpGraphicObject::Scan(const TScanProc& Proc, void* Data) {
  TBasicElement::Scan(Proc, Data);
  for (auto& E : Elements) E->Scan(Proc, Data);
}

void TInpGraphicObject::UpdatePlacement() {
  MatIdentity(Rotation);
  for (size_t i = 0; i < 3; ++i)
    if (RotAxes[i] != 0)
      RotateAboutAxis(RotAxes[i], Rotation, RotationStyle == 1,
                      RotAngles[i] * std::numbers::pi / 180);
  TIdentifierList* Ids = Owner != nullptr ? Owner->GetIdentifierList() : nullptr;
  TVector3 S1, S2;
  for (int32_t k = 1; k <= 3; ++k) {
    S1.Comp(k) = EvaluateText(Ids, goshift1[size_t(k - 1)]);
    S2.Comp(k) = EvaluateText(Ids, goshift2[size_t(k - 1)]);
  }
  VecSumTo(Position, S1, MatVecMul(Rotation, S2));
}

void TInpGraphicObject::UpdateGeometry() {
  UpdatePlacement();
  for (auto& E : Elements) E->BuildMesh();
}

bool TInpGraphicObject::LoadFromFile(const std::filesystem::path& AFileName) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(AFileName, Ec)) return false;
  TStrings Lines;
  if (!LoadTextFile(AFileName, &Lines)) return false;
  TOOList Temp;
  int32_t Index = 0;
  // A picture that does not read whole is refused with its file and line.
  const TReadFileScope Reading(AFileName);
  const TGraphicReadResult R = ReadGraphicObjects(Model(), Temp, Lines, Index);
  ReportGraphicReadError(R);
  Elements.clear();
  if (R.Code != 0) return false;
  if (Temp.Count() == 0) return false;
  auto* First = static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(Temp.Get(0)));
  First->UpdateGeometry();
  Elements = std::move(First->Elements);
  return true;
}

bool TInpGraphicObject::SaveToFile(const std::filesystem::path& AFileName) {
  TStrings Lines;
  Save(Lines);
  Lines.push_back("END;");
  std::string Text;
  for (const auto& L : Lines) Text += L + "\r\n";
  if (AtomicWriteText(AFileName, Text)) return true;
  // The file that cannot be written is named in an error box (text 284).
  LoggedMessageDlg(FormatText(LoadString(284), {AFileName.string()}), mtError,
                   TMsgDlgButtons{mbOK});
  return false;
}

void TInpGraphicObject::SetWireframe(bool Value) {
  Wireframe = Value;
  for (auto& E : Elements) E->Wired = Value ? true : E->OwnWired;
}

// The elements give their mass, first moment and inertia about the object's
// origin in the object's axes. With the object placed by R and P (a point r
// of the object is P + R r in the outer frame) and c the object's centre of
// mass, the inertia about the outer origin is
//   R J R^T + M (|P|^2 I - P P^T) + M (2 (P.c') I - P c'^T - c' P^T),  c' = R c,
// the last term being the shift of a tensor that is not taken about the
// centre of mass.
int32_t TInpGraphicObject::GetMassProperties(double& M, TVector3& C, TMatrix3& J) const {
  long double Mass = 0;
  TVector3 First;
  TMatrix3 Second;
  int32_t Open = 0;
  for (const auto& E : Elements)
    if (E->GetMassProperties(Mass, First, Second) == TMassStatus::OpenSurface) ++Open;
  M = double(Mass);
  TVector3 c;
  if (M != 0) VecScaleTo(c, First, 1.0 / M);
  const TVector3 cr = MatVecMul(Rotation, c);
  MatProductTo(J, Rotation, Second);
  MatProductTo(J, J, MatTransposed(Rotation));
  TMatrix3 T;
  SkewProductTo(T, Position, Position);  // S(P) S(P)
  MatSub(J, MatScaled(T, M));
  TMatrix3 Cross;
  SkewProductTo(Cross, Position, cr);
  TMatrix3 Cross2;
  SkewProductTo(Cross2, cr, Position);
  MatAdd(Cross, Cross2);
  MatSub(J, MatScaled(Cross, M));
  VecSumTo(C, Position, cr);
  return Open;
}

// The element meshes are kept in scene units (the object's lengths divided
// by the model's size); the box is given in the object's own lengths.
void TInpGraphicObject::GetBounds(TVector3& Min, TVector3& Max) const {
  VecSet(Min, 1e300, 1e300, 1e300);
  VecSet(Max, -1e300, -1e300, -1e300);
  for (const auto& E : Elements) E->ExpandBounds(Min, Max);
  const TVXObject* M = Model();
  const double S = M != nullptr ? M->Size : 1.0;
  for (int32_t k = 1; k <= 3; ++k)
    if (Min.Comp(k) <= Max.Comp(k)) {
      Min.Comp(k) *= S;
      Max.Comp(k) *= S;
    }
}

void TInpGraphicObject::RenumberReferences(int32_t Removed) {
  for (auto& E : Elements) {
    auto* P = E->ParamsAs<IGoRec>();
    if (E->Kind != gekGo || P == nullptr) continue;
    if (P->igo == Removed)
      P->igo = -1;
    else if (P->igo > Removed)
      --P->igo;
  }
}

// ---------------------------------------------------------------------------
// The reader

namespace {

// "element %s (%s) of the graphic object %s: %s=%s asks for a mesh of more
// than %s points".
constexpr int32_t TextMeshTooLarge = 90013;

// The statement reader of a graphic-object text and its state.
class TGraphicReader : public TElementLineSource {
 public:
  TGraphicReader(TVXObject* AModel, TOOList& AList, TStrings& ALines, int32_t First, bool ARecover)
      : Model(AModel), List(AList), Lines(ALines), Next(First), Recover(ARecover) {}

  TGraphicReadResult Run();
  int32_t LastLine() const { return Last; }

  // The lines of a vertex or face list, each blanked as it is taken.
  bool NextLine(std::string& Line) override {
    if (Next < 0 || Next >= int32_t(Lines.size())) return false;
    Last = Next;
    Line = std::move(Lines[size_t(Next)]);
    Lines[size_t(Next)].clear();
    ++Next;
    return true;
  }

 private:
  TVXObject* Model;
  TOOList& List;
  TStrings& Lines;
  int32_t Next;       // the next line to take
  int32_t Last = -1;  // the last line taken
  std::string Cur;    // the rest of the current line
  size_t Pos = 0;
  bool Exhausted = false;
  TInpGraphicObject* Object = nullptr;
  TGraphicElement* Element = nullptr;
  int32_t ObjectRotations = 0;
  TGraphicReadResult Result;
  bool Ended = false;
  bool Recover;              // go on at the next item after an error
  TGraphicReadResult First;  // the first error

  void Resync();

  bool TakeLine();
  void ReadStatement(std::string& S);
  void StartItem(const std::string& Keyword);
  void ReadKey(std::string Key, const std::string& Value);
  int32_t ReadTriple(const std::string& Value, std::array<std::string, 3>& Dest);
};

bool TGraphicReader::TakeLine() {
  for (;;) {
    std::string Line;
    if (!NextLine(Line)) {
      Cur = "END;";
      Pos = 0;
      Exhausted = true;
      return false;
    }
    const std::string T = TrimText(Line);
    if (T.empty() || T[0] == '$') continue;
    Cur = std::move(Line);
    Pos = 0;
    return true;
  }
}

void TGraphicReader::ReadStatement(std::string& S) {
  S.clear();
  for (;;) {
    if (Pos >= Cur.size()) {
      if (Exhausted) {
        S = "END";
        return;
      }
      TakeLine();
      continue;
    }
    const char C = Cur[Pos++];
    if (C == ';') return;
    if (C != '{') {
      S += C;
      continue;
    }
    const std::string Lower = LowerText(S);
    if (Lower.find("vertices") != std::string::npos || Lower.find("faces") != std::string::npos) {
      // The list's lines follow; the element's reader takes them.
      Cur.clear();
      Pos = 0;
      return;
    }
    // A braced value: everything up to the closing brace, over lines.
    S += '{';
    for (;;) {
      const size_t Close = Cur.find('}', Pos);
      if (Close != std::string::npos) {
        // Nothing is added after the brace: a name holding braces reads
        // back as written, not one blank longer at every reading.
        S.append(Cur, Pos, Close + 1 - Pos);
        Pos = Close + 1;
        break;
      }
      S.append(Cur, Pos, std::string::npos);
      S += '\n';
      std::string Line;
      if (!NextLine(Line)) {
        Cur.clear();
        Pos = 0;
        Exhausted = true;
        break;
      }
      Cur = std::move(Line);
      Pos = 0;
    }
  }
}

void TGraphicReader::StartItem(const std::string& Keyword) {
  std::string K = Keyword;
  LowerNoBlanks(K);
  Element = nullptr;
  if (K.find("object") != std::string::npos) {
    Object = new TInpGraphicObject(Model);
    List.Add(Object);
    Object->ImageIndex =
        Model != nullptr && &List == &Model->GraphicObjects ? List.Count() - 1 : -1;
    Object->Name = std::to_string(List.Count());
    ObjectRotations = 0;
    return;
  }
  if (K == "end") {
    Ended = true;
    return;
  }
  if (K == "empty") return;
  const int32_t Kind = ElementKindFromKeyword(K);
  if (Kind < gekPolygon || Kind > gekAsc) {
    Result.Code = 8;
    return;
  }
  // An element keyword before the first object has no object to go to.
  if (Object != nullptr) Element = Object->AddElement(Kind);
}

int32_t TGraphicReader::ReadTriple(const std::string& Value, std::array<std::string, 3>& Dest) {
  std::string V = Value;
  RemoveBlanks(V);
  V = LowerText(V);
  const size_t A = V.find(',');
  const size_t B = A == std::string::npos ? A : V.find(',', A + 1);
  if (A == std::string::npos || B == std::string::npos || V.find(',', B + 1) != std::string::npos)
    return 4;
  const std::string Items[3] = {V.substr(0, A), V.substr(A + 1, B - A - 1), V.substr(B + 1)};
  for (size_t i = 0; i < 3; ++i) {
    Dest[i] = Items[i];
    if (HasNonFiniteNumber(Items[i])) return 3;  // "inf" is no number to place a picture by
    long double X;
    int32_t Pos = 0;
    if (Model != nullptr && !Items[i].empty() && !ParseFloat(Items[i], X))
      CheckExpression(Items[i], ExprKind::General, Model, false, Pos);
  }
  return 0;
}

void TGraphicReader::ReadKey(std::string Key, const std::string& Value) {
  // The message of an error quotes the whole statement, its key with it.
  Result.LastValue = Key + "=" + Value;
  LowerNoBlanks(Key);
  if (Key.compare(0, 5, "color") == 0) return;
  if (Key == "name") {
    if (Object != nullptr) {
      std::string N;
      Unquote(Value, N);
      Object->Name = N;
    }
    return;
  }
  if (Key == "goshift1" || Key == "goshift2") {
    std::array<std::string, 3> T;
    Result.Code = ReadTriple(Value, T);
    if (Result.Code == 0 && Object != nullptr)
      (Key == "goshift1" ? Object->goshift1 : Object->goshift2) = T;
    return;
  }
  const bool Long = Key.compare(0, 10, "gorotation") == 0;
  if (Long || Key.compare(0, 5, "gorot") == 0) {
    const std::string Part = Key.substr(Long ? 10 : 5);
    std::string V = Value;
    while (!V.empty() && V.back() == ' ') V.pop_back();
    double A;
    if (!ParseFloat(TrimText(V), A)) {
      Result.Code = 3;
      return;
    }
    if (Part.size() != 1 || Part.find_first_of("xyz") != 0) {
      Result.Code = 7;  // no such axis: the key is not one of the object's
      return;
    }
    if (Object == nullptr) return;
    if (!Long) Object->RotationStyle = 0;
    if (ObjectRotations >= 3) return;
    Object->RotAxes[size_t(ObjectRotations)] = int32_t(std::string("xyz").find(Part)) + 1;
    Object->RotAngles[size_t(ObjectRotations)] = A;
    ++ObjectRotations;
    return;
  }
  // A key outside every element is none the reader knows: refused, not
  // dropped from the picture written back.
  if (Element == nullptr) {
    Result.Code = 7;
    return;
  }
  const int32_t Code = Element->ReadElementKey(Key, Value, this, true);
  if (Code > 0) Result.Code = Code;
  // A count whose mesh cannot be held: the message names the element and
  // the key.
  if (Code == reMeshTooLarge && Object != nullptr)
    Result.LastValue =
        FormatText(LoadString(TextMeshTooLarge),
                   {Element->GetName(), ElementKindKeyword(Element->Kind), Object->GetName(), Key,
                    TrimText(Value), std::to_string(MaxElementMeshVertices)});
}

// After an error: the rest of the faulty item is passed over up to the next
// line that starts an object or an element (or ends the text).
void TGraphicReader::Resync() {
  Element = nullptr;
  Cur.clear();
  Pos = 0;
  std::string Line;
  while (NextLine(Line)) {
    std::string K = Line;
    LowerNoBlanks(K);
    const size_t Semi = K.find(';');
    if (Semi == std::string::npos || K.find('=') < Semi) continue;
    const std::string Word = K.substr(0, Semi);
    if (Word.find("object") != std::string::npos || Word == "end" || Word == "empty" ||
        ElementKindFromKeyword(Word) >= gekPolygon) {
      Cur = std::move(Line);
      return;
    }
  }
  Ended = true;
}

TGraphicReadResult TGraphicReader::Run() {
  std::string S;
  while (!Ended) {
    Result.Code = 0;
    ReadStatement(S);
    const int32_t LineOfStatement = Last;
    S = TrimText(S);
    const size_t Eq = S.find('=');
    if (Eq == std::string::npos) {
      StartItem(S);
    } else {
      const std::string Key = TrimText(S.substr(0, Eq));
      if (Key.empty())
        Result.Code = 2;
      else
        ReadKey(Key, TrimText(S.substr(Eq + 1)));
    }
    if (Result.Code == 0) continue;
    if (First.Code == 0) {
      First = Result;
      First.Line = LineOfStatement + 1;
    }
    if (!Recover) break;
    Resync();
  }
  return First;
}

}  // namespace

TGraphicReadResult ReadGraphicObjects(TVXObject* Model, TOOList& List, TStrings& Lines,
                                      int32_t& LineIndex, bool ClearOnError) {
  TGraphicReader Reader(Model, List, Lines, LineIndex, !ClearOnError);
  TGraphicReadResult R = Reader.Run();
  LineIndex = Reader.LastLine() >= 0 ? Reader.LastLine() : LineIndex - 1;
  if (R.Code != 0 && ClearOnError) {
    for (int32_t i = 0; i < List.Count(); ++i)
      static_cast<TInpGraphicObject*>(static_cast<TBasicElement*>(List.Get(i)))->ImageIndex = -1;
    List.Clear();
  }
  return R;
}

void WriteImagesSection(TVXObject* Model, TStrings& Lines) {
  if (Model->GraphicObjects.Count() == 0) return;
  Lines.push_back("with images;");
  for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i) {
    TStrings Obj;
    Model->GraphicObjects.Object(i)->Save(Obj);
    for (auto& L : Obj) Lines.push_back("  " + L);
  }
  Lines.push_back("end;");
}

// A faulty section is reported with the code and line of its first error;
// the faulty item is passed over, every other object stays in the model at
// its place (so the pictures keep their numbers and are not lost when the
// model is saved again), and the description is read on behind the section.
bool ReadImagesSection(TVXObject* Model, TReadUtilRec& Rec) {
  int32_t Index = Rec.LineIndex + 1;
  TGraphicReadResult R = ReadGraphicObjects(Model, Model->GraphicObjects, Rec.Lines, Index, false);
  Rec.LineIndex = Index;
  Rec.Text.Clear();
  for (int32_t i = 0; i < Model->GraphicObjects.Count(); ++i)
    Model->GraphicObjects.Object(i)->UpdateGeometry();
  ReportGraphicReadError(R);
  return R.Code == 0;
}

void ReportGraphicReadError(const TGraphicReadResult& R) {
  if (R.Code == 0) return;
  // The message says its line; the file being read goes in front.
  LoggedMessageDlg(AtReadFile(FormatText(LoadString(90011), {std::to_string(R.Code),
                                                             std::to_string(R.Line), R.LastValue})),
                   mtError, TMsgDlgButtons{mbOK}, 0);
}

// ---------------------------------------------------------------------------
// The prebuilt arrows

TInpGraphicObject* VectorArrowObject = nullptr;
TInpGraphicObject* MomentArrowObject = nullptr;

namespace {

// Head and shaft of an arrow of length 1 along z.
void AddArrowElements(TInpGraphicObject& O) {
  TGraphicElement* Head = O.AddElement(gekCylinder);
  auto* H = Head->ParamsAs<ICylRec>();
  if (H == nullptr) return;  // a cylinder element always has cylinder parameters
  H->h = "0.2";
  H->r1 = "0.05";
  H->r2 = "0";
  Head->Shift[2] = "0.9";
  TGraphicElement* Shaft = O.AddElement(gekCylinder);
  auto* S = Shaft->ParamsAs<ICylRec>();
  if (S == nullptr) return;
  S->h = "0.5";
  S->r1 = "0.025";
  S->r2 = "0.025";
}

// The arrows neither shine nor glow: black specular and emission colours.
void DullColours(TInpGraphicObject& O) {
  for (auto& E : O.Elements) {
    TMaterial& M = E->Material;
    SetGLColor4(M.Specular, 0, 0, 0, M.Specular[3]);
    SetGLColor4(M.Emission, 0, 0, 0, M.Emission[3]);
  }
}

}  // namespace

TInpGraphicObject* MakeVectorArrow() {
  auto* O = new TInpGraphicObject(nullptr);
  AddArrowElements(*O);
  DullColours(*O);
  O->UpdateGeometry();
  return O;
}

TInpGraphicObject* MakeMomentArrow() {
  auto* O = new TInpGraphicObject(nullptr);
  AddArrowElements(*O);
  TGraphicElement* Ring = O->AddElement(gekParametrical);
  auto* R = Ring->ParamsAs<IParRec>();
  R->x = "(1+cos(p1))*cos(p2)";
  R->y = "(1+cos(p1))*sin(p2)";
  R->z = "sin(p1)";
  R->p1min = 0;
  R->p1max = 2 * std::numbers::pi;
  R->np1 = 6;
  R->p2min = 0;
  R->p2max = 2 * std::numbers::pi;
  R->np2 = 10;
  DullColours(*O);
  O->UpdateGeometry();
  return O;
}

void MakeArrowObjects() {
  if (VectorArrowObject == nullptr) VectorArrowObject = MakeVectorArrow();
  if (MomentArrowObject == nullptr) MomentArrowObject = MakeMomentArrow();
}

void FreeArrowObjects() {
  delete VectorArrowObject;
  VectorArrowObject = nullptr;
  delete MomentArrowObject;
  MomentArrowObject = nullptr;
}
