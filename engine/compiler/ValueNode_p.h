// ValueNode_p.h — the code generator's description of an operand, designator, call or expression.
// A node owns everything below it (selectors' index nodes, arguments, expression items, the node
// a prepared temporary replaced); typed members stand where the image format has numbers, and no
// pointer is ever kept in a 32-bit field.
#pragma once

#include "compiler/NodeStorage_p.h"
#include "compiler/Values.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvory::compiler::detail {

enum class NodeKind : uint8_t {
    Variable = 0,
    Constant = 1,
    VariableRef = 2,
    Call = 3,
    Expression = 4,
    Temporary = 5,
    PreparedTemp = 6,
    VarCall = 11,
    ProcAddress = 12,
    ArrayConstructor = 13,
    OwnedTemp = 14,
    Nil = 15,
    Cast = 16,
};

// Modifier bits of a node.
inline constexpr uint8_t modNot = 1;
inline constexpr uint8_t modMinus = 2;
inline constexpr uint8_t modIgnoreTypes = 4;
inline constexpr uint8_t modOverrideType = 8;
inline constexpr uint8_t modBorrowed = 128;

enum class SelectorKind : uint8_t { Field = 0, Element = 1, ElementExpr = 2, Pointer = 3 };

struct TValueNode;
struct TSelector;
struct TArgument;
struct TExpressionItem;

// The lists inside a node draw on the node storage (NodeStorage_p.h).
template<typename T>
using TNodeList = std::vector<T, TNodeAllocator<T>>;
using TSelectorList = TNodeList<TSelector>;
using TArgumentList = TNodeList<TArgument>;
using TItemList = TNodeList<TExpressionItem>;

struct TSelector {
    SelectorKind kind = SelectorKind::Field;
    uint32_t type = 0; // Field, Element, ElementExpr: the selected cell's type
    uint32_t index = 0; // Field: field index; Element: constant element index
    uint32_t useCount = 0; // Pointer: how many preparations share the pointer
    std::unique_ptr<TValueNode> node; // ElementExpr: the index; Pointer: the pointer temporary
};

struct TArgument {
    std::unique_ptr<TValueNode> value;
    std::unique_ptr<TValueNode> temporary; // set while the call is emitted
    int32_t declaredType = -1; // -1: untyped
    uint32_t position = 0;
};

struct TExpressionItem {
    bool isOperator = false;
    uint8_t op = 0; // 0..9 calc operator codes, 10..15 compare codes + 10
    std::unique_ptr<TValueNode> operand;
};

struct TValueNode {
    explicit TValueNode(NodeKind k) : kind(k) {}
    TValueNode(const TValueNode&) = delete;
    TValueNode& operator=(const TValueNode&) = delete;
    // A compile makes and drops nodes by the million: freed nodes are kept for the next ones.
    static void* operator new(size_t size) { return AllocateNodeBlock(size); }
    static void operator delete(void* node, size_t size) noexcept { FreeNodeBlock(node, size); }
    // a + b + c + ... nests through its first operands as deep as the chain is long: such a chain
    // is taken apart in a loop, not by recursive destruction.
    ~TValueNode() {
        while (!items.empty() && items[0].operand && !items[0].operand->items.empty()) {
            std::unique_ptr<TValueNode> first = std::move(items[0].operand);
            items = std::move(first->items);
        }
    }
    bool IsVariableKind() const {
        return kind == NodeKind::Variable || kind == NodeKind::VariableRef || kind == NodeKind::Temporary ||
               kind == NodeKind::PreparedTemp || kind == NodeKind::OwnedTemp;
    }

    NodeKind kind;
    uint8_t modifiers = 0;
    int32_t overrideType = -1; // used type number when modOverrideType is set
    uint32_t position = 0; // byte offset in the script, for messages
    uint32_t variable = 0; // variable kinds: the variable number
    std::unique_ptr<TQuorValue> constant; // Constant
    TSelectorList selectors; // Variable, VariableRef
    TArgumentList arguments; // Call, VarCall; ArrayConstructor: its elements (as values only)
    TItemList items; // Expression: operand, operator, operand, ...
    int32_t procedure = -1; // Call, ProcAddress
    int32_t resultType = -1; // Expression
    int32_t targetType = -1; // Cast
    std::unique_ptr<TValueNode> inner; // VarCall: the procedural variable; Cast: the value
    std::unique_ptr<TValueNode> replaced; // PreparedTemp: the node it stands for
};

using TNode = std::unique_ptr<TValueNode>;

} // namespace kelvory::compiler::detail
