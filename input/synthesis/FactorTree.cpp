#include "input/synthesis/FactorTree.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

#include "input/synthesis/ExpressionText.h"
#include "input/synthesis/Poly.h"
#include "input/synthesis/PolyEngineState.h"

namespace {

TFactorTree& Tree() { return PolyState().FactorTree; }

// Position of the first occurrence of each factor of A in B, walking B once
// (A must occur in B as an ordered subsequence); B keeps the others and gets
// K in front.
template <typename Keep>
void ReplaceOrdered(const std::vector<int32_t>& A, std::vector<int32_t>& B, Keep&& KeepEntry) {
  size_t J = 0;
  for (const int32_t X : A) {
    while (J < B.size() && B[J] != X) KeepEntry(J++);
    if (J < B.size()) ++J;  // the occurrence itself is dropped
  }
  while (J < B.size()) KeepEntry(J++);
}

// Product compare of the pair tree: hash, then second factor, then first.
int32_t ComparePairs(int32_t HashA, const std::vector<int32_t>& A, const FactorNode* B) {
  if (HashA != B->Hash) return HashA > B->Hash ? 1 : -1;
  if (A[1] != B->Factors[1]) return A[1] > B->Factors[1] ? 1 : -1;
  if (A[0] != B->Factors[0]) return A[0] > B->Factors[0] ? 1 : -1;
  return 0;
}

FactorNode* NextNodeOfKind(FactorNode* Node, int32_t Kind) {
  while (Node && Node->Kind != Kind) Node = Node->Next;
  return Node;
}

bool IsOpenProduct(const FactorNode* N) {
  return N->Kind == FactorNodeProduct && N->Factors.size() > 2;
}

// The first product of more than two factors from Node on along the skip
// links; shortens Node's skip link to it.
FactorNode* NextOpenProduct(FactorNode* Node) {
  FactorNode* N = Node;
  while (N && !IsOpenProduct(N)) N = N->Skip;
  if (N && N != Node) Node->Skip = N;
  return N;
}

// A new node behind Cur, the last node of the list.
FactorNode* AppendNode(FactorNode* Cur) {
  TFactorTree& T = Tree();
  FactorNode* N = T.NewNode();
  Cur->Next = N;
  Cur->Skip = N;
  T.SetLast(N);
  return N;
}

FactorNode* NewProductNode(std::vector<int32_t>&& Factors) {
  TFactorTree& T = Tree();
  FactorNode* N = T.NewNode();
  N->Kind = FactorNodeProduct;
  N->Factors = std::move(Factors);
  N->Id = ++T.NextIntermediateId;
  return N;
}

// The first node of an empty list.
int32_t FirstProductNode(std::vector<int32_t>&& Obj) {
  TFactorTree& T = Tree();
  FactorNode* N = NewProductNode(std::move(Obj));
  T.FactorNodeList = N;
  T.SetLast(N);
  InsertPairNode(N);
  return N->Id;
}

int32_t AppendProductNode(FactorNode* Cur, std::vector<int32_t>&& Obj) {
  TFactorTree& T = Tree();
  FactorNode* N = T.NewNode();
  N->Kind = FactorNodeProduct;
  N->Factors = std::move(Obj);
  N->Id = ++T.NextIntermediateId;
  Cur->Next = N;
  Cur->Skip = N;
  T.SetLast(N);
  T.LastAppendedNode = N;
  InsertPairNode(N);
  return N->Id;
}

// A copy of R linked right behind it (R.next and R.skip lead to it).
FactorNode* SplitBehind(FactorNode* R) {
  TFactorTree& T = Tree();
  FactorNode* N2 = T.NewNode();
  *N2 = *R;
  N2->Left = N2->Right = nullptr;
  N2->ChainEpoch = 0;  // the copy is not in the sum chain
  FactorNode* OldNext = R->Next;
  R->Next = N2;
  R->Skip = N2;
  N2->Next = OldNext;
  N2->Skip = OldNext;
  if (T.LastNode() == R) T.SetLast(N2);
  return N2;
}

std::vector<int32_t> SortFactorsDescending(const std::vector<int32_t>& F) {
  std::vector<int32_t> R = F;
  std::sort(R.begin(), R.end(), std::greater<int32_t>());
  return R;
}

bool SameProduct(const std::vector<int32_t>& A, const std::vector<int32_t>& B) { return A == B; }

void ReplaceSubSum(const std::vector<int32_t>& IdsA, std::vector<int32_t>& IdsB,
                   std::vector<int32_t>& SignsB, int32_t K, int32_t Rho) {
  std::vector<int32_t> NewIds{K}, NewSigns{Rho};
  ReplaceOrdered(IdsA, IdsB, [&](size_t J) {
    NewIds.push_back(IdsB[J]);
    NewSigns.push_back(SignsB[J]);
  });
  IdsB = std::move(NewIds);
  SignsB = std::move(NewSigns);
}

// Inserts Node into an index list kept in chain order (no duplicates).
void IndexInsert(std::vector<FactorNode*>& L, FactorNode* Node) {
  if (L.empty() || L.back()->ChainSeq < Node->ChainSeq) {
    L.push_back(Node);
    return;
  }
  auto It = std::lower_bound(
      L.begin(), L.end(), Node,
      [](const FactorNode* A, const FactorNode* B) { return A->ChainSeq < B->ChainSeq; });
  if (It == L.end() || *It != Node) L.insert(It, Node);
}

// Records the entries of a chain sum in the index.
void IndexSum(TSumChainIndex& X, FactorNode* Node) {
  for (const int32_t Id : Node->SumIds) IndexInsert(X.Holding[Id], Node);
  if (!Node->SumIds.empty())
    IndexInsert(X.Largest[*std::max_element(Node->SumIds.begin(), Node->SumIds.end())], Node);
}

// Appends Node to the indexed chain.
void IndexAppend(TSumChainIndex& X, FactorNode* Node) {
  Node->ChainSeq = X.NextSeq++;
  Node->ChainEpoch = X.Epoch;
  X.Tail = Node;
  IndexSum(X, Node);
}

// Makes the index describe the chain that starts at Head (rebuilt when the
// chain was replaced, as a new scope does).
TSumChainIndex& SumIndexFor(FactorNode* Head) {
  TSumChainIndex& X = Tree().SumIndex;
  if (X.Head == Head && (Head == nullptr || Head->ChainEpoch == X.Epoch)) return X;
  X.Holding.clear();
  X.Largest.clear();
  ++X.Epoch;
  X.NextSeq = 0;
  X.Head = Head;
  X.Tail = nullptr;
  for (FactorNode* N = Head; N; N = N->NextSum) IndexAppend(X, N);
  return X;
}

// The chain sums after position After that can be held by, hold or equal
// the sum E, in chain order: those holding E's rarest entry (a sum that
// holds or equals E holds every entry of E) and those whose largest entry is
// one of E's (a sum held by E has all its entries in E).
std::vector<FactorNode*> SumCandidates(TSumChainIndex& X, const std::vector<int32_t>& E,
                                       int64_t After) {
  std::vector<FactorNode*> C;
  auto Take = [&](const std::unordered_map<int32_t, std::vector<FactorNode*>>& M, int32_t Id) {
    auto It = M.find(Id);
    if (It == M.end()) return;
    const auto& L = It->second;
    auto From = std::upper_bound(L.begin(), L.end(), After,
                                 [](int64_t S, const FactorNode* N) { return S < N->ChainSeq; });
    C.insert(C.end(), From, L.end());
  };
  if (E.empty()) return C;
  int32_t Rarest = E[0];
  size_t Fewest = SIZE_MAX;
  for (const int32_t Id : E) {
    auto It = X.Holding.find(Id);
    const size_t N = It == X.Holding.end() ? 0 : It->second.size();
    if (N < Fewest) {
      Fewest = N;
      Rarest = Id;
    }
  }
  Take(X.Holding, Rarest);
  for (const int32_t Id : E) Take(X.Largest, Id);
  std::sort(C.begin(), C.end(),
            [](const FactorNode* A, const FactorNode* B) { return A->ChainSeq < B->ChainSeq; });
  C.erase(std::unique(C.begin(), C.end()), C.end());
  return C;
}

}  // namespace

void TFactorTree::Reset() {
  FreeNodes();
  IntermediateRefsRead.clear();
  IntermediateLocalsWritten.clear();
  ConstantList.clear();
  NextIntermediateId = 0;
  FastProductMode = false;
  CollectFactors = true;
}

void TFactorTree::FreeNodes() {
  FactorNodeList = ScopeStart = PairTreeRoot = SumChainHead = LastAppendedNode = nullptr;
  FLast = nullptr;
  SumIndex.Holding.clear();
  SumIndex.Largest.clear();
  SumIndex.Head = SumIndex.Tail = nullptr;
  FastProducts.clear();
  FNodes.clear();
}

int32_t TFactorTree::NodeCount() const {
  int32_t N = 0;
  for (const FactorNode* P = FactorNodeList; P; P = P->Next) ++N;
  return N;
}

FactorNode* TFactorTree::NewNode() {
  FNodes.push_back(std::make_unique<FactorNode>());
  return FNodes.back().get();
}

void ResetFactorTree() {
  TFactorTree& T = Tree();
  T.FreeNodes();
  T.NextIntermediateId = PolyState().N_Global_Symbols;
  T.ConstantList.assign(1, CoefficientConstant{0.0, 0});
  // The ids are handed out anew: the cells read by earlier text mean nothing.
  IntermediateRefsRead.clear();
  IntermediateLocalsWritten.clear();
}

void PolyCollectFactors(Poly& P) {
  if (P.IsNil() || !Tree().CollectFactors) return;
  ProductList L = PolyProductRecords(P);
  PolyFree(P);
  if (L.empty()) return;
  int32_t Id = 0, Sign = 1;
  CollectSum(L, Id, Sign);
  if (Sign != 0) P = PolySymbolTerm(Id, Sign);
}

ProductList PolyProductRecords(const Poly& P) {
  ProductList L;
  const double Threshold = PolyState().ZeroThreshold;
  for (const PolyTerm& T : P.Terms)
    if (std::fabs(T.Coefficient) > Threshold) L.push_back(TermProductRecord(T));
  return L;
}

ProductRecord TermProductRecord(const PolyTerm& Term) {
  ProductRecord R;
  const double C = Term.Coefficient;
  R.Sign = C < 0 ? -1 : 1;
  if (std::fabs(std::fabs(C) - 1.0) > PolyState().ZeroThreshold)
    R.Factors.push_back(CoefficientConstantId(C));
  TermChunk Chunk;
  TermFactors(Term, Chunk);
  for (int32_t I = 0; I < Chunk.FactorCount; ++I)
    R.Factors.insert(R.Factors.end(), Chunk.Exponents[I], Chunk.Symbols[I]);
  return R;
}

int32_t CoefficientConstantId(double C) {
  TFactorTree& T = Tree();
  const double M = std::fabs(C);
  const double Threshold = PolyState().ZeroThreshold;
  for (const CoefficientConstant& K : T.ConstantList)
    if (std::fabs(K.Magnitude - M) < Threshold) return K.Id;
  const int32_t Id = ++T.NextIntermediateId;
  T.ConstantList.push_back(CoefficientConstant{M, Id});
  return Id;
}

void CollectSum(ProductList& L, int32_t& Id, int32_t& Sign) {
  for (;;) {
    const int32_t F = MostCommonFactor(L);
    if (F == 0) {
      Id = SumOfProducts(L, Sign);
      return;
    }
    ProductList L2 = ExtractProductsWithFactor(L, F);
    int32_t Id2 = 0, Sign2 = 1;
    CollectSum(L2, Id2, Sign2);
    if (Sign2 != 0) L.insert(L.begin(), ProductRecord{{F, Id2}, Sign2});
  }
}

int32_t MostCommonFactor(const ProductList& L) {
  if (L.size() == 1) return 0;
  if (L.size() == 2 && (L[0].Factors.size() == 1 || L[1].Factors.size() == 1)) return 0;
  std::unordered_map<int32_t, int32_t> Counts;
  int32_t Candidate = 0, Best = 0;
  for (const ProductRecord& R : L) {
    const std::vector<int32_t>& F = R.Factors;
    if (F.size() < 2) continue;
    for (size_t I = 0; I < F.size(); ++I) {
      if (I + 1 < F.size() && F[I] == F[I + 1]) continue;
      auto [It, New] = Counts.try_emplace(F[I], 1);
      if (New) {
        if (Best == 0) {
          Candidate = F[I];
          Best = 1;
        }
      } else if (++It->second > Best) {
        Candidate = F[I];
        Best = It->second;
      }
    }
  }
  return Best >= 2 ? Candidate : 0;
}

ProductList ExtractProductsWithFactor(ProductList& L, int32_t F) {
  ProductList Kept, Taken;
  for (ProductRecord& R : L) {
    auto It =
        R.Factors.size() >= 2 ? std::find(R.Factors.begin(), R.Factors.end(), F) : R.Factors.end();
    if (It == R.Factors.end()) {
      Kept.push_back(std::move(R));
    } else {
      R.Factors.erase(It);
      Taken.push_back(std::move(R));
    }
  }
  L = std::move(Kept);
  return Taken;
}

int32_t SumOfProducts(ProductList& L, int32_t& Sign) {
  const size_t N = L.size();
  Sign = 0;  // an empty sum is zero
  if (N == 0) return 0;
  Sign = 1;
  std::vector<std::pair<int32_t, int32_t>> Entries(N);  // id, signed count
  const bool Fast = Tree().FastProductMode;
  for (size_t I = 0; I < N; ++I)
    Entries[I] = {Fast ? AppendProduct(L[I]) : FindOrCreateProduct(L[I]), L[I].Sign};
  L.clear();
  // Entries are kept in ascending id order (the order the sub-sum search
  // expects). Products written differently can turn out to be one node
  // (a collected intermediate beside its own expansion): their signs are
  // added, so x - x vanishes and x + x becomes 2 x.
  std::stable_sort(Entries.begin(), Entries.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<int32_t> Ids, Signs;
  for (size_t I = 0; I < Entries.size();) {
    const int32_t Id = Entries[I].first;
    int32_t Count = 0;
    for (; I < Entries.size() && Entries[I].first == Id; ++I) Count += Entries[I].second;
    if (Count == 0) continue;
    Ids.push_back(Id);
    Signs.push_back(Count > 0 ? 1 : -1);
    if (Count > 1 || Count < -1) {
      const int32_t C = CoefficientConstantId(double(Count));
      Ids.back() = Id == 0 ? C : FindOrCreateProduct(ProductRecord{{C, Id}, 1});
    }
  }
  if (Ids.size() > 1 && !std::is_sorted(Ids.begin(), Ids.end())) {
    std::vector<size_t> Order(Ids.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Ids[A] < Ids[B]; });
    std::vector<int32_t> I2, S2;
    for (size_t K : Order) {
      I2.push_back(Ids[K]);
      S2.push_back(Signs[K]);
    }
    Ids = std::move(I2);
    Signs = std::move(S2);
  }
  if (Ids.empty()) {
    Sign = 0;
    return 0;
  }
  if (Ids.size() == 1) {
    Sign = Signs[0];
    return Ids[0];
  }
  return FindOrCreateSum(Ids, Signs, static_cast<int32_t>(Ids.size()), Sign);
}

int32_t FindOrCreateProduct(const ProductRecord& Record) {
  if (Record.Factors.empty()) return 0;
  if (Record.Factors.size() == 1) return Record.Factors[0];
  TFactorTree& T = Tree();
  std::vector<int32_t> Obj = SortFactorsDescending(Record.Factors);
  if (!T.FactorNodeList) return FirstProductNode(std::move(Obj));
  FactorNode* Cur = T.ScopeStart ? T.ScopeStart : T.FactorNodeList;
  FactorNode* Hit = nullptr;
  if (Obj.size() == 2 && FindPair(Obj, Hit)) return Hit->Id;
  for (;;) {
    FactorNode* R = Obj.size() == 2 ? NextOpenProduct(Cur) : NextNodeOfKind(Cur, FactorNodeProduct);
    if (!R) {
      Cur = T.LastNode();
    } else {
      Cur = R;
      const size_t NR = R->Factors.size(), NO = Obj.size();
      if (NR > NO && Obj[0] <= R->Factors[0] && IsSubProduct(Obj, R->Factors)) {
        // R holds Obj: R becomes Obj under a new id, its old product follows
        // it as (new id) times the rest, and later products holding Obj
        // are rewritten the same way.
        const int32_t K = ++T.NextIntermediateId;
        FactorNode* N2 = SplitBehind(R);
        R->Factors = Obj;
        R->Id = K;
        if (R->Factors.size() == 2) InsertPairNode(R);
        ReplaceSubProduct(R->Factors, N2->Factors, K);
        if (N2->Factors.size() == 2) InsertPairNode(N2);
        for (FactorNode* M = NextNodeOfKind(N2->Next, FactorNodeProduct); M;
             M = NextNodeOfKind(M->Next, FactorNodeProduct)) {
          if (M->Factors.size() > 2 && IsSubProduct(R->Factors, M->Factors)) {
            ReplaceSubProduct(R->Factors, M->Factors, K);
            if (M->Factors.size() == 2) InsertPairNode(M);
          }
        }
        return K;
      }
      if (NR < NO && IsSubProduct(R->Factors, Obj)) {
        ReplaceSubProduct(R->Factors, Obj, R->Id);
        if (Obj.size() == 2 && FindPair(Obj, Hit)) return Hit->Id;
      } else if (NR == NO && SameProduct(Obj, R->Factors)) {
        return R->Id;
      }
    }
    if (Cur == T.LastNode()) return AppendProductNode(Cur, std::move(Obj));
    Cur = Cur->Next;
  }
}

int32_t AppendProduct(const ProductRecord& Record) {
  if (Record.Factors.empty()) return 0;
  if (Record.Factors.size() == 1) return Record.Factors[0];
  TFactorTree& T = Tree();
  std::vector<int32_t> Obj = SortFactorsDescending(Record.Factors);
  if (!T.FactorNodeList) return FirstProductNode(std::move(Obj));
  FactorNode* Hit = nullptr;
  if (Obj.size() == 2) {
    if (FindPair(Obj, Hit)) return Hit->Id;
    return AppendProductNode(T.LastNode(), std::move(Obj));
  }
  auto [It, New] = T.FastProducts.try_emplace(Obj, nullptr);
  FactorNode* Known = It->second;
  if (!New && Known->Kind == FactorNodeProduct && Known->Factors == Obj) return Known->Id;
  const int32_t Id = AppendProductNode(T.LastNode(), std::move(Obj));
  It->second = T.LastNode();
  return Id;
}

int32_t FindOrCreateSum(std::vector<int32_t>& Ids, std::vector<int32_t>& Signs, int32_t N,
                        int32_t& Sign) {
  TFactorTree& T = Tree();
  Sign = 1;
  N = std::clamp<int32_t>(N, 0, static_cast<int32_t>(std::min(Ids.size(), Signs.size())));
  std::vector<int32_t> EIds(Ids.begin(), Ids.begin() + N), ESigns(Signs.begin(), Signs.begin() + N);
  Ids.clear();
  Signs.clear();
  auto MakeSum = [&](FactorNode* Node) {
    Node->Kind = FactorNodeSum;
    Node->SumIds = std::move(EIds);
    Node->SumSigns = std::move(ESigns);
    Node->Id = ++T.NextIntermediateId;
    return Node->Id;
  };
  if (!T.FactorNodeList) {
    FactorNode* Node = T.NewNode();
    T.FactorNodeList = Node;
    T.SetLast(Node);
    T.SumChainHead = Node;
    const int32_t Id = MakeSum(Node);
    SumIndexFor(Node);  // a new chain of this one sum
    return Id;
  }
  // The chain is walked in order; the index leaves out the sums that share
  // no entry with the sum (they can neither hold it, be held nor equal it).
  TSumChainIndex& X = SumIndexFor(T.SumChainHead);
  int64_t After = -1;
  for (bool Rewritten = true; Rewritten;) {
    Rewritten = false;
    for (FactorNode* R : SumCandidates(X, EIds, After)) {
      After = R->ChainSeq;
      const size_t NR = R->SumIds.size(), NE = EIds.size();
      int32_t Rho = 1;
      if (NR > NE && IsSubSum(EIds, ESigns, R->SumIds, R->SumSigns, Rho)) {
        // R holds the sum: R becomes it under a new id, its old sum follows
        // it with the new id in place of the entries, and later sums holding
        // it are rewritten the same way.
        const int32_t K = ++T.NextIntermediateId;
        FactorNode* N2 = SplitBehind(R);
        R->SumIds = std::move(EIds);
        R->SumSigns = std::move(ESigns);
        R->Id = K;
        IndexSum(X, R);
        ReplaceSubSum(R->SumIds, N2->SumIds, N2->SumSigns, K, Rho);
        for (FactorNode* M = NextNodeOfKind(N2->Next, FactorNodeSum); M;
             M = NextNodeOfKind(M->Next, FactorNodeSum)) {
          int32_t Rho2 = 1;
          if (IsSubSum(R->SumIds, R->SumSigns, M->SumIds, M->SumSigns, Rho2)) {
            ReplaceSubSum(R->SumIds, M->SumIds, M->SumSigns, K, Rho2);
            if (M->ChainEpoch == X.Epoch) IndexSum(X, M);
          }
        }
        return K;
      }
      if (NR < NE && IsSubSum(R->SumIds, R->SumSigns, EIds, ESigns, Rho)) {
        ReplaceSubSum(R->SumIds, EIds, ESigns, R->Id, Rho);
        Rewritten = true;  // the rewritten sum is looked up from here on
        break;
      }
      if (NR == NE && SameSum(EIds, ESigns, R->SumIds, R->SumSigns, Rho)) {
        Sign = Rho;
        return R->Id;
      }
    }
  }
  FactorNode* Node = AppendNode(T.LastNode());
  if (X.Tail)
    X.Tail->NextSum = Node;
  else
    T.SumChainHead = X.Head = Node;
  const int32_t Id = MakeSum(Node);
  IndexAppend(X, Node);
  return Id;
}

FactorNode* LastFactorNode() {
  TFactorTree& T = Tree();
  return T.ScopeStart ? T.LastNode() : T.FactorNodeList;
}

void BeginFactorScope() {
  TFactorTree& T = Tree();
  T.PairTreeRoot = nullptr;
  T.ScopeStart = LastFactorNode();
  T.SumChainHead = nullptr;
  T.FastProducts.clear();
}

bool EvaluateFactorNodes(std::vector<double>& Values) {
  const TFactorTree& T = Tree();
  const int32_t N = PolyState().N_Global_Symbols;
  Values.resize(static_cast<size_t>(std::max(T.NextIntermediateId, N)) + 1, 0.0);
  std::vector<bool> Known(Values.size(), false);
  for (int32_t S = 0; S <= N; ++S) Known[S] = true;
  Values[0] = 1.0;
  for (const CoefficientConstant& C : T.ConstantList) {
    if (C.Id <= 0 || static_cast<size_t>(C.Id) >= Values.size()) continue;
    Values[C.Id] = C.Magnitude;
    Known[C.Id] = true;
  }
  bool Ok = true;
  auto Read = [&](int32_t Id) {
    if (Id < 0 || static_cast<size_t>(Id) >= Values.size() || !Known[Id]) {
      Ok = false;
      return std::nan("");
    }
    return Values[Id];
  };
  for (const FactorNode* Node = T.FactorNodeList; Node; Node = Node->Next) {
    double V = Node->Kind == FactorNodeProduct ? 1.0 : 0.0;
    if (Node->Kind == FactorNodeProduct)
      for (const int32_t F : Node->Factors) V *= Read(F);
    else
      for (size_t I = 0; I < Node->SumIds.size(); ++I)
        V += Node->SumSigns[I] * Read(Node->SumIds[I]);
    if (Node->Id <= 0 || static_cast<size_t>(Node->Id) >= Values.size() || Known[Node->Id]) {
      Ok = false;  // ids are unique and handed out by the tree
      continue;
    }
    Values[Node->Id] = V;
    Known[Node->Id] = true;
  }
  return Ok;
}

bool IsSubProduct(const std::vector<int32_t>& A, const std::vector<int32_t>& B) {
  if (A.empty()) return true;
  size_t I = 0;
  for (const int32_t X : B) {
    if (A[I] > X) return false;
    if (A[I] == X && ++I == A.size()) return true;
  }
  return false;
}

void ReplaceSubProduct(const std::vector<int32_t>& A, std::vector<int32_t>& B, int32_t K) {
  std::vector<int32_t> Out{K};
  ReplaceOrdered(A, B, [&](size_t J) { Out.push_back(B[J]); });
  B = std::move(Out);
}

bool IsSubSum(const std::vector<int32_t>& IdsA, const std::vector<int32_t>& SignsA,
              const std::vector<int32_t>& IdsB, const std::vector<int32_t>& SignsB, int32_t& Rho) {
  Rho = 1;
  if (IdsA.empty()) return true;
  size_t I = 0;
  for (size_t J = 0; J < IdsB.size(); ++J) {
    if (IdsA[I] > IdsB[J]) return false;
    if (IdsA[I] != IdsB[J]) continue;
    if (I == 0)
      Rho = SignsA[0] * SignsB[J];
    else if (Rho * SignsB[J] != SignsA[I])
      return false;
    if (++I == IdsA.size()) return true;
  }
  return false;
}

bool SameSum(const std::vector<int32_t>& IdsA, const std::vector<int32_t>& SignsA,
             const std::vector<int32_t>& IdsB, const std::vector<int32_t>& SignsB, int32_t& Rho) {
  Rho = 1;
  if (IdsA != IdsB || IdsA.empty()) return false;
  const int32_t R = SignsA[0] * SignsB[0] < 0 ? -1 : 1;
  for (size_t I = 0; I < IdsA.size(); ++I)
    if (SignsB[I] * R != SignsA[I]) return false;
  Rho = R;
  return true;
}

int32_t PairHash(const std::vector<int32_t>& Factors) {
  // 64-bit: the 32-bit form overflows once ids pass about 200,000.
  const int64_t H =
      (static_cast<int64_t>(Factors[0]) * 2117 + static_cast<int64_t>(Factors[1]) * 9839) % 10000;
  return static_cast<int32_t>(H);
}

bool FindPair(const std::vector<int32_t>& Factors, FactorNode*& Node) {
  const int32_t H = PairHash(Factors);
  FactorNode* N = Tree().PairTreeRoot;
  Node = nullptr;
  while (N) {
    const int32_t C = ComparePairs(H, Factors, N);
    if (C == 0) {
      Node = N;
      return true;
    }
    Node = N;
    N = C > 0 ? N->Right : N->Left;
  }
  return false;
}

void InsertPairNode(FactorNode* Node) {
  if (Node->Kind != FactorNodeProduct || Node->Factors.size() != 2) return;
  TFactorTree& T = Tree();
  Node->Left = Node->Right = nullptr;
  Node->Hash = PairHash(Node->Factors);
  if (!T.PairTreeRoot) {
    T.PairTreeRoot = Node;
    return;
  }
  FactorNode* Last = nullptr;
  if (FindPair(Node->Factors, Last)) return;
  if (ComparePairs(Node->Hash, Node->Factors, Last) > 0)
    Last->Right = Node;
  else
    Last->Left = Node;
}
