// The compiled form of an expression: a tree of nodes in one vector, children by index. Shared by
// the parser, which builds it, and the evaluator, which walks it; nothing outside values/ sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/picture.h"
#include "values/value.h"

namespace kv::values {

enum class Op : std::uint8_t {
  Literal,
  Field,
  Neg,
  Not,
  And,
  Or,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Eq,
  ExactEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Contains,
  Call,
};

enum class Fn : std::uint8_t {
  Upper,
  Lower,
  Padr,
  Padl,
  Padc,
  Trans,
  Dtos,
  Dtoc,
  Ctod,
  Str,
  Substr,
  Left,
  Right,
  Rtrim,
  Ltrim,
  Alltrim,
  Len,
  Val,
  Iif,
  Empty,
  At,
  Space,
  Replicate,
  Abs,
  Int,
  Round,
};

// What an argument must be, for the compile-time check of literal arguments and the run-time
// check of the rest. Any takes every type.
enum class ArgKind : std::uint8_t { Any, Text, Number, Date, Logical };

struct FunctionInfo {
  std::string_view name;
  Fn fn;
  int minArgs, maxArgs;
  ArgKind args[3];
};

// The function with this upper-cased name, nullptr when there is none.
const FunctionInfo* findFunction(std::string_view upperName);
// Whether a value of type t may stand where kind is asked for; kindName says it in a message.
bool kindAccepts(ArgKind kind, Type t);
std::string_view kindName(ArgKind kind);
// The type a binary operation gives on two known types, Nil when it does not apply to them.
Type binaryResultType(Op op, Type a, Type b);
// The type a function gives (Nil when it depends on values not known before evaluation).
Type functionResultType(Fn fn, const std::vector<Type>& argTypes);

struct Node {
  Op op = Op::Literal;
  Fn fn = Fn::Upper;
  const FunctionInfo* function = nullptr;  // Call
  int first = 0;                           // first child in ExpressionProgram::children
  int count = 0;                           // number of children
  Value literal;                           // Literal
  std::string name;                        // Field: upper-cased name; Call: function name for messages
  std::optional<Picture> picture;          // Trans with a literal picture: parsed once
};

struct ExpressionProgram {
  std::string text;
  std::vector<Node> nodes;
  std::vector<int> children;
  std::vector<std::string> fields;
  int root = 0;

  const Node& child(const Node& n, int i) const {
    return nodes[static_cast<std::size_t>(children[static_cast<std::size_t>(n.first + i)])];
  }
  int childIndex(const Node& n, int i) const { return children[static_cast<std::size_t>(n.first + i)]; }
};

// Longest text an expression may build; beyond it evaluation fails rather than exhausting memory.
inline constexpr std::size_t kMaxExpressionText = 65535;

}  // namespace kv::values
