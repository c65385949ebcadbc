// Turns expression text into the node tree of expression_program.h.
//
// Recursive descent, loosest binding first: .OR., .AND., .NOT., comparisons, + -, * / %, unary
// minus, then literals, fields, calls and parentheses. Nesting is limited so that hostile text
// (a key expression read from a damaged file) cannot exhaust the stack, here or in the evaluator
// that walks the same tree. Literal arguments are type-checked here, so a mistake such as
// UPPER(5) is a compile error naming the expression, not a fault on every record.
#include <algorithm>

#include "values/expression.h"
#include "values/expression_program.h"
#include "values/number_format.h"
#include "values/picture.h"
#include "values/text_case.h"

namespace kv::values {

namespace {

constexpr int kMaxNesting = 200;     // parentheses, calls and unary operators inside each other
constexpr int kMaxTreeDepth = 2000;  // also long chains such as a+b+c+..., walked recursively

// Op covers the symbols as well as .AND., .OR. and .NOT.; the token's text tells them apart.
enum class Tok { Ident, Number, String, Logical, Op, LParen, RParen, Comma, Arrow, End };

// A token left as constructed is the end of the text, which is what Lexer::next returns once
// nothing remains.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper-cased), operator, or the literal's text
  std::string raw;   // an identifier as written, for messages
  Value value;       // Number, String, Logical
  // Counted from 0; messages show it plus 1.
  std::size_t pos = 0;
};

// Thrown by the lexer and the parser alike and caught in Expression::compile, which puts the
// expression text in front of it.
struct ParseError {
  std::string what;
};

// ASCII classes, whatever locale the program runs in.
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool identStart(char c) { return letter(c) || c == '_'; }
bool identChar(char c) { return letter(c) || digit(c) || c == '_'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits the text into tokens on demand, moving forward only. It keeps a view, so the text handed
// in must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Returns the next token, or End again and again once the text is used up. A point is tried as
  // the start of a number before it is tried as a word such as .T., so .5 is a number.
  Token next() {
    while (at_ < text_.size() && blank(text_[at_])) ++at_;
    Token t;
    t.pos = at_;
    if (at_ >= text_.size()) return t;
    char c = text_[at_];
    if (identStart(c)) {
      std::size_t start = at_;
      while (at_ < text_.size() && identChar(text_[at_])) ++at_;
      t.kind = Tok::Ident;
      t.raw = std::string(text_.substr(start, at_ - start));
      // Names and functions are matched by the upper-cased text; raw keeps the spelling for
      // messages.
      t.text = upperAscii(t.raw);
      return t;
    }
    if (digit(c) || (c == '.' && at_ + 1 < text_.size() && digit(text_[at_ + 1]))) return number(t);
    if (c == '\'' || c == '"') {
      // There is no escape character: the text runs to the next quote of the same kind, so an
      // apostrophe has to stand inside double quotes, as in "it's".
      std::size_t end = text_.find(c, at_ + 1);
      if (end == std::string_view::npos) throw ParseError{"unterminated text"};
      t.kind = Tok::String;
      // The value leaves the quotes out; the text below keeps them so that a message shows the
      // literal as written.
      t.value = Value(text_.substr(at_ + 1, end - at_ - 1));
      t.text = std::string(text_.substr(at_, end - at_ + 1));
      at_ = end + 1;
      return t;
    }
    if (c == '.') return dotWord(t);
    // c is consumed from here on, so two() tests the character after it and takes it only when it
    // matches.
    ++at_;
    auto two = [&](char second) {
      if (at_ < text_.size() && text_[at_] == second) {
        ++at_;
        return true;
      }
      return false;
    };
    t.kind = Tok::Op;
    switch (c) {
      case '(':
        t.kind = Tok::LParen;
        t.text = "(";
        return t;
      case ')':
        t.kind = Tok::RParen;
        t.text = ")";
        return t;
      case ',':
        t.kind = Tok::Comma;
        t.text = ",";
        return t;
      case '-':
        // The longer sign wins, so "->" is not read as a minus followed by a comparison.
        if (two('>')) {
          t.kind = Tok::Arrow;
          t.text = "->";
          return t;
        }
        t.text = "-";
        return t;
      case '+':
      case '*':
      case '/':
      case '%':
      case '#':
      case '$': t.text = std::string(1, c); return t;
      case '=': t.text = two('=') ? "==" : "="; return t;
      case '!': t.text = two('=') ? "!=" : "!"; return t;
      case '<':
        if (two('=')) t.text = "<=";
        else if (two('>')) t.text = "<>";
        else t.text = "<";
        return t;
      case '>': t.text = two('=') ? ">=" : ">"; return t;
      default: throw ParseError{"unexpected \"" + std::string(1, c) + "\" at position " + std::to_string(t.pos + 1)};
    }
  }

 private:
  Token number(Token& t) {
    std::size_t start = at_;
    while (at_ < text_.size() && digit(text_[at_])) ++at_;
    // A point followed by a letter is left alone because it opens a word: in n=1.AND.x the number
    // is 1 and .AND. comes next. Otherwise the point belongs to the number, even with no digits
    // after it.
    if (at_ < text_.size() && text_[at_] == '.' && !(at_ + 1 < text_.size() && letter(text_[at_ + 1]))) {
      ++at_;
      while (at_ < text_.size() && digit(text_[at_])) ++at_;
    }
    t.kind = Tok::Number;
    t.text = std::string(text_.substr(start, at_ - start));
    t.value = Value(parseNumber(t.text));
    return t;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  Token dotWord(Token& t) {
    // Takes letters up to a closing point; without both the point is an error. .Y. and .N. give
    // the same values as .T. and .F.
    std::size_t end = at_ + 1;
    while (end < text_.size() && letter(text_[end])) ++end;
    std::string word = upperAscii(text_.substr(at_ + 1, end - at_ - 1));
    if (end >= text_.size() || text_[end] != '.' || word.empty())
      throw ParseError{"unexpected \".\" at position " + std::to_string(at_ + 1)};
    at_ = end + 1;
    t.text = "." + word + ".";
    if (word == "T" || word == "Y" || word == "F" || word == "N") {
      t.kind = Tok::Logical;
      t.value = Value(word == "T" || word == "Y");
    } else if (word == "AND" || word == "OR" || word == "NOT") {
      t.kind = Tok::Op;
    } else {
      throw ParseError{"unknown operator " + t.text};
    }
    return t;
  }

  std::string_view text_;
  // The next unread character; equal to the size of the text at the end.
  std::size_t at_ = 0;
};

// Each parse method expects tok_ on the first token of its part, leaves it on the first token
// after that part, and returns the index of the node it built. One token of lookahead is enough
// for every choice. Children are added before their parent, so the root comes last out of parse().
class Parser {
 public:
  // Reads the first token and can therefore throw, so compile() constructs the parser inside its
  // try block.
  Parser(std::string_view text, ExpressionProgram& out, const std::vector<std::string>* known) : lex_(text), out_(out) {
    if (known)
      for (const std::string& k : *known) known_.push_back(upperAscii(k));
    // Keeps "no list" apart from an empty list: without a list any field name passes, with an
    // empty one none does.
    hasKnown_ = known != nullptr;
    advance();
  }

  // The whole text must be used up; anything left after a complete expression is an error, so "a
  // b" is refused.
  int parse() {
    if (tok_.kind == Tok::End) throw ParseError{"empty expression"};
    int root = parseOr();
    if (tok_.kind == Tok::RParen) throw ParseError{"unexpected \")\" at position " + std::to_string(tok_.pos + 1)};
    if (tok_.kind != Tok::End) throw unexpected();
    return root;
  }

 private:
  // Counts one level for as long as it is in scope. The destructor takes the level back on a
  // normal return and on a throw from deeper down.
  struct Nest {
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) throw ParseError{"nested too deeply"};
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  void advance() { tok_ = lex_.next(); }
  bool isOp(std::string_view op) const { return tok_.kind == Tok::Op && tok_.text == op; }

  // Shows an identifier as the user wrote it and other tokens by their text.
  ParseError unexpected() const {
    if (tok_.kind == Tok::End) return ParseError{"unexpected end"};
    const std::string& shown = tok_.raw.empty() ? tok_.text : tok_.raw;
    return ParseError{"unexpected \"" + shown + "\" at position " + std::to_string(tok_.pos + 1)};
  }

  int add(Node node, std::initializer_list<int> kids, Type type) {
    return add(std::move(node), std::vector<int>(kids), type);
  }
  // The one place where nodes are made. The children's indexes are stored side by side from
  // node.first on, and depth_ and type_ grow together with the nodes, so one index serves all
  // three. Kids must already exist, because their depth is read here.
  int add(Node node, const std::vector<int>& kids, Type type) {
    int depth = 1;
    // A chain such as a+b+c is parsed in a loop and adds no nesting, yet each link makes the tree
    // one level deeper. The evaluator recurses through those levels, hence a limit of its own.
    for (int k : kids) depth = std::max(depth, depth_[static_cast<std::size_t>(k)] + 1);
    if (depth > kMaxTreeDepth) throw ParseError{"nested too deeply"};
    node.first = static_cast<int>(out_.children.size());
    node.count = static_cast<int>(kids.size());
    out_.children.insert(out_.children.end(), kids.begin(), kids.end());
    out_.nodes.push_back(std::move(node));
    depth_.push_back(depth);
    type_.push_back(type);
    return static_cast<int>(out_.nodes.size()) - 1;
  }
  // Nil means the type is unknown until a record is read, as for each field.
  Type typeOf(int node) const { return type_[static_cast<std::size_t>(node)]; }

  // Refuses the operator only when both operand types are known: UPPER(a)+5 is an error at once,
  // while a+5 waits for the record. With one side unknown the result is unknown too, which defers
  // the checks built on it.
  int binary(Op op, const std::string& symbol, int left, int right) {
    Type a = typeOf(left), b = typeOf(right);
    Type result = Type::Nil;
    if (a != Type::Nil && b != Type::Nil) {
      result = binaryResultType(op, a, b);
      if (result == Type::Nil) throw ParseError{"operator " + symbol + " does not apply to these values"};
    }
    Node n;
    n.op = op;
    n.name = symbol;
    return add(std::move(n), {left, right}, result);
  }

  // Hands the node back so that the check can wrap an operand where it is used.
  int logicalOperand(int node, const std::string& symbol) {
    Type t = typeOf(node);
    if (t != Type::Nil && t != Type::Logical) throw ParseError{symbol + " needs logical values"};
    return node;
  }

  // Loops instead of recursing, so equal operators group from the left: a .OR. b .OR. c becomes (a
  // .OR. b) .OR. c. parseAnd, parseCompare, parseAdd and parseMul do the same.
  int parseOr() {
    int left = parseAnd();
    while (isOp(".OR.")) {
      advance();
      int right = parseAnd();
      Node n;
      n.op = Op::Or;
      n.name = ".OR.";
      left = add(std::move(n), {logicalOperand(left, ".OR."), logicalOperand(right, ".OR.")}, Type::Logical);
    }
    return left;
  }

  int parseAnd() {
    int left = parseNot();
    while (isOp(".AND.")) {
      advance();
      int right = parseNot();
      Node n;
      n.op = Op::And;
      n.name = ".AND.";
      left = add(std::move(n), {logicalOperand(left, ".AND."), logicalOperand(right, ".AND.")}, Type::Logical);
    }
    return left;
  }

  // The operand is a whole comparison, so .NOT. a = b means .NOT. (a = b). Calling itself allows
  // several in a row.
  int parseNot() {
    if (isOp(".NOT.") || isOp("!")) {
      std::string symbol = tok_.text;
      // Needed because a row of "!" recurses without a single parenthesis.
      Nest nest(*this);
      advance();
      int operand = logicalOperand(parseNot(), symbol);
      Node n;
      n.op = Op::Not;
      n.name = symbol;
      return add(std::move(n), {operand}, Type::Logical);
    }
    return parseCompare();
  }

  // Comparisons chain from the left: a = b = c compares the result of a = b with c. An operator of
  // looser binding, such as .AND., ends the loop and is left to the caller.
  int parseCompare() {
    int left = parseAdd();
    for (;;) {
      if (tok_.kind != Tok::Op) return left;
      const std::string& s = tok_.text;
      Op op;
      if (s == "=") op = Op::Eq;
      else if (s == "==") op = Op::ExactEq;
      else if (s == "!=" || s == "<>" || s == "#") op = Op::Ne;
      else if (s == "<") op = Op::Lt;
      else if (s == "<=") op = Op::Le;
      else if (s == ">") op = Op::Gt;
      else if (s == ">=") op = Op::Ge;
      else if (s == "$") op = Op::Contains;
      else return left;
      // Copied because s refers to tok_.text, which advance() overwrites.
      std::string symbol = s;
      advance();
      left = binary(op, symbol, left, parseAdd());
    }
  }

  int parseAdd() {
    int left = parseMul();
    while (isOp("+") || isOp("-")) {
      std::string symbol = tok_.text;
      advance();
      left = binary(symbol == "+" ? Op::Add : Op::Sub, symbol, left, parseMul());
    }
    return left;
  }

  int parseMul() {
    int left = parseUnary();
    while (isOp("*") || isOp("/") || isOp("%")) {
      std::string symbol = tok_.text;
      advance();
      // The loop condition admits three symbols, so the last choice can only be %.
      Op op = symbol == "*" ? Op::Mul : symbol == "/" ? Op::Div : Op::Mod;
      left = binary(op, symbol, left, parseUnary());
    }
    return left;
  }

  // Binds tighter than *, so -a*b is (-a)*b. A plus sign gets the same type check as a minus but
  // leaves no node behind.
  int parseUnary() {
    if (isOp("-") || isOp("+")) {
      bool minus = tok_.text == "-";
      Nest nest(*this);
      advance();
      int operand = parseUnary();
      Type t = typeOf(operand);
      if (t != Type::Nil && t != Type::Number) throw ParseError{"unary minus needs a number"};
      if (!minus) return operand;
      Node n;
      n.op = Op::Neg;
      n.name = "-";
      return add(std::move(n), {operand}, Type::Number);
    }
    return parsePrimary();
  }

  int literal(Value v) {
    // Read before the value is moved into the node.
    Type t = v.type();
    Node n;
    n.op = Op::Literal;
    n.literal = std::move(v);
    return add(std::move(n), {}, t);
  }

  int parsePrimary() {
    switch (tok_.kind) {
      case Tok::Number:
      case Tok::String:
      case Tok::Logical: {
        // Copied out first, since advance() replaces tok_.
        Value v = tok_.value;
        advance();
        return literal(std::move(v));
      }
      case Tok::LParen: {
        Nest nest(*this);
        advance();
        // Parentheses add no node; the shape of the tree carries the grouping. A parenthesised
        // literal or field therefore looks the same as a bare one to the checks further on.
        int inner = parseOr();
        expectClose();
        return inner;
      }
      case Tok::Ident: {
        std::string name = tok_.text;
        advance();
        // The token after the name decides what it is, so a field may share its name with a
        // function: LEFT followed by "(" is a call, LEFT alone a field.
        if (tok_.kind == Tok::LParen) return parseCall(name);
        if (tok_.kind == Tok::Arrow) {
          advance();
          if (tok_.kind != Tok::Ident)
            throw tok_.kind == Tok::End ? ParseError{"missing field name after ->"} : unexpected();
          std::string field = tok_.text;
          advance();
          // _FIELD->sys_no becomes SYS_NO, while cust->name becomes CUST->NAME and is looked up
          // under that joined name.
          return fieldNode(name == "_FIELD" || name == "FIELD" ? field : name + "->" + field);
        }
        return fieldNode(name);
      }
      default: throw unexpected();
    }
  }

  // Tells a text that stops too early from one that has something else where the parenthesis
  // should be.
  void expectClose() {
    if (tok_.kind == Tok::RParen) {
      advance();
      return;
    }
    if (tok_.kind == Tok::End) throw ParseError{"missing )"};
    throw unexpected();
  }

  // Adds the name to the program's field list the first time it appears, which keeps that list
  // free of duplicates and in reading order. The type stays unknown, as it depends on the record.
  int fieldNode(const std::string& name) {
    if (hasKnown_ && std::find(known_.begin(), known_.end(), name) == known_.end())
      throw ParseError{"unknown field " + name};
    if (std::find(out_.fields.begin(), out_.fields.end(), name) == out_.fields.end()) out_.fields.push_back(name);
    Node n;
    n.op = Op::Field;
    n.name = name;
    return add(std::move(n), {}, Type::Nil);
  }

  // Called with tok_ on the opening parenthesis. Number and kinds of arguments are checked against
  // the function's row, and the evaluator relies on the count being right.
  int parseCall(const std::string& name) {
    const FunctionInfo* info = findFunction(name);
    if (!info) throw ParseError{"unknown function " + name};
    Nest nest(*this);
    advance();  // (
    std::vector<int> args;
    // An empty list skips the loop and meets the count check below, so SPACE() reports that it
    // takes 1 argument.
    if (tok_.kind != Tok::RParen) {
      for (;;) {
        args.push_back(parseOr());
        if (tok_.kind != Tok::Comma) break;
        advance();
      }
    }
    expectClose();
    int count = static_cast<int>(args.size());
    if (count < info->minArgs || count > info->maxArgs) {
      std::string want = info->minArgs == info->maxArgs
                             ? std::to_string(info->minArgs)
                             : std::to_string(info->minArgs) + " to " + std::to_string(info->maxArgs);
      throw ParseError{name + " takes " + want + (info->maxArgs == 1 ? " argument" : " arguments")};
    }
    std::vector<Type> types;
    for (int i = 0; i < count; ++i) {
      Type t = typeOf(args[static_cast<std::size_t>(i)]);
      types.push_back(t);
      ArgKind kind = i < 3 ? info->args[i] : ArgKind::Any;
      // Arguments of unknown type pass; the evaluator applies the same test to their values.
      if (t != Type::Nil && !kindAccepts(kind, t))
        throw ParseError{name + " needs " + std::string(kindName(kind)) + " as argument " + std::to_string(i + 1)};
    }
    Node n;
    n.op = Op::Call;
    n.fn = info->fn;
    n.function = info;
    n.name = name;
    if (info->fn == Fn::Trans) {
      // A literal here is certain to be a text, since the kind check above has refused the others.
      // Its picture is parsed once and kept in the node; a computed picture leaves n.picture
      // unset.
      const Node& pic = out_.nodes[static_cast<std::size_t>(args[1])];
      if (pic.op == Op::Literal) n.picture = parsePicture(pic.literal.text());
    }
    return add(std::move(n), args, functionResultType(info->fn, types));
  }

  Lexer lex_;
  Token tok_;
  ExpressionProgram& out_;
  std::vector<std::string> known_;
  bool hasKnown_ = false;
  // Depth and type by node index, needed during parsing and dropped with the parser.
  std::vector<int> depth_;
  std::vector<Type> type_;
  int nesting_ = 0;
};

}  // namespace

// Fills a new program and shares it as const once parsing has succeeded; on a ParseError the
// half-built tree is dropped. *error is written only on failure.
std::optional<Expression> Expression::compile(std::string_view text, std::string* error,
                                              const std::vector<std::string>* knownFields) {
  auto program = std::make_shared<ExpressionProgram>();
  program->text = std::string(text);
  try {
    Parser parser(text, *program, knownFields);
    program->root = parser.parse();
  } catch (const ParseError& e) {
    if (error) *error = "Cannot understand expression \"" + std::string(text) + "\": " + e.what;
    return std::nullopt;
  }
  return Expression(std::move(program));
}

const std::string& Expression::text() const { return program_->text; }
const std::vector<std::string>& Expression::fields() const { return program_->fields; }

namespace {

// Goes through the left side before the right, so the terms come out in reading order. On false,
// out may already hold some terms and must be thrown away, as fieldTerms does. UPPER counts only
// directly around one field: UPPER(a+b) is refused.
bool collectTerms(const ExpressionProgram& p, const Node& n, std::vector<FieldTerm>* out) {
  switch (n.op) {
    case Op::Field: out->push_back({n.name, false}); return true;
    case Op::Add: return collectTerms(p, p.child(n, 0), out) && collectTerms(p, p.child(n, 1), out);
    case Op::Call:
      if (n.fn != Fn::Upper || n.count != 1 || p.child(n, 0).op != Op::Field) return false;
      out->push_back({p.child(n, 0).name, true});
      return true;
    default: return false;
  }
}

}  // namespace

// Peels off one padding call, if there is one, and then requires TRANS of a plain field with a
// literal picture. For PADL(TRANS(scost,'#####.##'),15) the first step records 'L' and 15 and
// moves n on to the TRANS node.
std::optional<PictureTerm> Expression::pictureTerm() const {
  const ExpressionProgram& p = *program_;
  const Node* n = &p.nodes[static_cast<std::size_t>(p.root)];
  PictureTerm term;
  if (n->op == Op::Call && (n->fn == Fn::Padl || n->fn == Fn::Padr || n->fn == Fn::Padc)) {
    // Padding functions take at least two arguments, so this child exists before the count is
    // tested.
    const Node& width = p.child(*n, 1);
    if (n->count != 2 || width.op != Op::Literal || !width.literal.isNumber() || width.literal.number() < 0 ||
        width.literal.number() > static_cast<double>(kMaxExpressionText))
      return std::nullopt;
    term.pad = n->fn == Fn::Padl ? 'L' : n->fn == Fn::Padr ? 'R' : 'C';
    // The range test above makes the cast valid; a fraction is dropped, as toCount does when the
    // expression is evaluated.
    term.width = static_cast<std::size_t>(width.literal.number());
    n = &p.child(*n, 0);
  }
  // picture is set only when the parser saw a literal, so a computed one ends here.
  if (n->op != Op::Call || n->fn != Fn::Trans || !n->picture || p.child(*n, 0).op != Op::Field) return std::nullopt;
  term.field = p.child(*n, 0).name;
  term.picture = *n->picture;
  return term;
}

// A lone field, or UPPER of one, gives a single term.
std::optional<std::vector<FieldTerm>> Expression::fieldTerms() const {
  std::vector<FieldTerm> terms;
  if (!collectTerms(*program_, program_->nodes[static_cast<std::size_t>(program_->root)], &terms)) return std::nullopt;
  return terms;
}

}  // namespace kv::values
