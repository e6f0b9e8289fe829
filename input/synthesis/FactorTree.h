// Common-factor tree: a polynomial about to be written as source text is
// collected into one signed reference to an intermediate variable. Numeric
// coefficients become numbered constants, terms become products of factors,
// factors shared by several terms are pulled out recursively, and every
// product and sum becomes a node of one shared node list in evaluation order.
// A product or sum built before, contained in one built before or containing
// one built before reuses or splits the existing node.
//
// Ids: symbols 1..N_Global_Symbols, then constants and nodes numbered from
// N_Global_Symbols + 1 in order of creation; id 0 is the empty product (1).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct Poly;
struct PolyTerm;

// One distinct coefficient magnitude and its id.
struct CoefficientConstant {
  double Magnitude = 0.0;
  int32_t Id = 0;
};

// One signed product of a sum under collection.
struct ProductRecord {
  std::vector<int32_t> Factors;
  int32_t Sign = 1;
};
using ProductList = std::vector<ProductRecord>;

constexpr int32_t FactorNodeProduct = 0;
constexpr int32_t FactorNodeSum = 1;

// One intermediate variable: a product of factors or a signed sum of ids.
// Every id it reads is a symbol, a constant, 0 or the id of a node earlier in
// the node list.
struct FactorNode {
  int32_t Kind = FactorNodeProduct;
  int32_t Id = 0;
  std::vector<int32_t> Factors;   // product
  int32_t Hash = 0;               // pair hash of a two-factor product
  std::vector<int32_t> SumIds;    // sum entries: ids ...
  std::vector<int32_t> SumSigns;  // ... and their signs (+1 or -1)
  FactorNode* Next = nullptr;     // node list
  FactorNode* Left = nullptr;     // pair tree
  FactorNode* Right = nullptr;
  FactorNode* Skip = nullptr;     // jump towards the next product of more than two factors
  FactorNode* NextSum = nullptr;  // sum chain
  int64_t ChainSeq = 0;           // position in the indexed sum chain ...
  int32_t ChainEpoch = 0;         // ... valid while this equals the index's epoch
};

// Index of the sum chain, so that a sum search visits only the stored sums
// that can hold it, be held by it or equal it, in chain order: the sums that
// held an id when they were indexed, and the sums whose largest entry was an id.
// Entries may be stale (a sum rewritten since); the search checks each one.
struct TSumChainIndex {
  FactorNode* Head = nullptr;  // the chain head the index describes
  FactorNode* Tail = nullptr;
  int32_t Epoch = 0;
  int64_t NextSeq = 0;
  std::unordered_map<int32_t, std::vector<FactorNode*>> Holding, Largest;
};

// Products of more than two factors appended in fast product mode, by their
// sorted factors, so that a repeated product reuses its node. An entry is
// stale when its node no longer holds those factors (a split rewrote it).
struct TProductKeyHash {
  size_t operator()(const std::vector<int32_t>& F) const {
    uint64_t H = 1469598103934665603ull;
    for (const int32_t X : F) H = (H ^ uint32_t(X)) * 1099511628211ull;
    return size_t(H);
  }
};
using TFastProductIndex = std::unordered_map<std::vector<int32_t>, FactorNode*, TProductKeyHash>;

// The tree's state for one run. The tree owns its nodes; the links are views.
class TFactorTree {
 public:
  FactorNode* FactorNodeList = nullptr;
  FactorNode* ScopeStart = nullptr;
  FactorNode* PairTreeRoot = nullptr;
  FactorNode* SumChainHead = nullptr;
  FactorNode* LastAppendedNode = nullptr;
  int32_t NextIntermediateId = 0;
  std::vector<CoefficientConstant> ConstantList;
  TSumChainIndex SumIndex;
  TFastProductIndex FastProducts;
  bool FastProductMode = false;
  bool CollectFactors = true;

  TFactorTree() = default;
  TFactorTree(const TFactorTree&) = delete;
  TFactorTree& operator=(const TFactorTree&) = delete;

  // The synthesis reset: no nodes, no constants, sum chain and fast mode
  // cleared, collection on.
  void Reset();
  // Frees every node (the writers call it when they have written them).
  void FreeNodes();
  // The last node of the node list (nil when it is empty).
  FactorNode* LastNode() const { return FLast; }
  // Number of nodes in the node list.
  int32_t NodeCount() const;

  // Node storage used by the collection routines.
  FactorNode* NewNode();
  void SetLast(FactorNode* Node) { FLast = Node; }

 private:
  std::vector<std::unique_ptr<FactorNode>> FNodes;
  FactorNode* FLast = nullptr;
};

// Empties the tree for a new run: NextIntermediateId := N_Global_Symbols,
// the constant list holds (0.0, id 0), no nodes, no pair tree, no scope.
void ResetFactorTree();
// Replaces P (when CollectFactors is on and P is not nil) by sign * s[id] of
// its intermediate variable, by the constant sign for the empty product, or by
// nil when no term is above ZeroThreshold.
void PolyCollectFactors(Poly& P);
// Collects a list of products (consumed) into the id and sign of their sum
// (sign 0 when they cancel).
void CollectSum(ProductList& L, int32_t& Id, int32_t& Sign);
// Turns every product into an id and the signed ids into a sum node; frees L.
// Sign 0: the products cancel (the sum is zero).
int32_t SumOfProducts(ProductList& L, int32_t& Sign);
// The id of one product (the record is not changed).
int32_t FindOrCreateProduct(const ProductRecord& Record);
// The id of one product in fast product mode (pair tree or append).
int32_t AppendProduct(const ProductRecord& Record);
// The id of a sum of N >= 2 signed ids; takes the entries over when a node
// stores them.
int32_t FindOrCreateSum(std::vector<int32_t>& Ids, std::vector<int32_t>& Signs, int32_t N,
                        int32_t& Sign);
// The last node counted from ScopeStart, or FactorNodeList itself when
// ScopeStart is nil.
FactorNode* LastFactorNode();
// Starts a scope for a pass that must not reuse the products and sums of
// earlier passes: PairTreeRoot := nil, ScopeStart := LastFactorNode(),
// SumChainHead := nil.
void BeginFactorScope();

// Numeric values of the constants and nodes, for checks by value: Values
// holds the symbols' values at 1..N_Global_Symbols and is resized to
// NextIntermediateId + 1; constants and nodes (in list order) are written into
// it, id 0 is 1. False when a node reads an id that is neither a symbol, 0, a
// constant nor a node earlier in the list (its value is then NaN).
bool EvaluateFactorNodes(std::vector<double>& Values);

// Internal steps, exposed for the tests.
int32_t CoefficientConstantId(double C);
ProductRecord TermProductRecord(const PolyTerm& Term);
ProductList PolyProductRecords(const Poly& P);
int32_t MostCommonFactor(const ProductList& L);
ProductList ExtractProductsWithFactor(ProductList& L, int32_t F);
bool IsSubProduct(const std::vector<int32_t>& A, const std::vector<int32_t>& B);
void ReplaceSubProduct(const std::vector<int32_t>& A, std::vector<int32_t>& B, int32_t K);
bool IsSubSum(const std::vector<int32_t>& IdsA, const std::vector<int32_t>& SignsA,
              const std::vector<int32_t>& IdsB, const std::vector<int32_t>& SignsB, int32_t& Rho);
bool SameSum(const std::vector<int32_t>& IdsA, const std::vector<int32_t>& SignsA,
             const std::vector<int32_t>& IdsB, const std::vector<int32_t>& SignsB, int32_t& Rho);
int32_t PairHash(const std::vector<int32_t>& Factors);
bool FindPair(const std::vector<int32_t>& Factors, FactorNode*& Node);
void InsertPairNode(FactorNode* Node);
