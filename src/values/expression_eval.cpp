// Evaluates a compiled expression against the current record.
//
// A fault (a field that is not there, a type mismatch that only the record's values reveal)
// stops the walk: every node returns nil once the evaluator has failed, and eval() turns the first
// fault into the message. Texts are extended in place (releaseText) so that a key such as
// UPPER(sys_no)+UPPER(prodname) costs the field reads and one result text per record.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "values/date_format.h"
#include "values/expression.h"
#include "values/expression_program.h"
#include "values/number_format.h"
#include "values/picture.h"
#include "values/text_case.h"

namespace kv::values {

namespace {

// One row per name: the tag, the least and most arguments, and the kind wanted at each position.
// Names are upper-case because the parser looks them up upper-cased; the order of rows does not
// matter to the lookup. TRANS and TRANSFORM share a tag, as do TRIM and RTRIM. A new row needs a
// case in Evaluator::call, one in functionResultType unless it returns text, and at most three
// arguments, the size of the array in call.
constexpr FunctionInfo kFunctions[] = {
    {"ABS", Fn::Abs, 1, 1, {ArgKind::Number}},
    {"ALLTRIM", Fn::Alltrim, 1, 1, {ArgKind::Text}},
    {"AT", Fn::At, 2, 2, {ArgKind::Text, ArgKind::Text}},
    {"CTOD", Fn::Ctod, 1, 1, {ArgKind::Text}},
    {"DTOC", Fn::Dtoc, 1, 1, {ArgKind::Date}},
    {"DTOS", Fn::Dtos, 1, 1, {ArgKind::Date}},
    {"EMPTY", Fn::Empty, 1, 1, {ArgKind::Any}},
    {"IIF", Fn::Iif, 3, 3, {ArgKind::Logical, ArgKind::Any, ArgKind::Any}},
    {"INT", Fn::Int, 1, 1, {ArgKind::Number}},
    {"LEFT", Fn::Left, 2, 2, {ArgKind::Text, ArgKind::Number}},
    {"LEN", Fn::Len, 1, 1, {ArgKind::Text}},
    {"LOWER", Fn::Lower, 1, 1, {ArgKind::Text}},
    {"LTRIM", Fn::Ltrim, 1, 1, {ArgKind::Text}},
    {"PADC", Fn::Padc, 2, 3, {ArgKind::Any, ArgKind::Number, ArgKind::Text}},
    {"PADL", Fn::Padl, 2, 3, {ArgKind::Any, ArgKind::Number, ArgKind::Text}},
    {"PADR", Fn::Padr, 2, 3, {ArgKind::Any, ArgKind::Number, ArgKind::Text}},
    {"REPLICATE", Fn::Replicate, 2, 2, {ArgKind::Text, ArgKind::Number}},
    {"RIGHT", Fn::Right, 2, 2, {ArgKind::Text, ArgKind::Number}},
    {"ROUND", Fn::Round, 2, 2, {ArgKind::Number, ArgKind::Number}},
    {"RTRIM", Fn::Rtrim, 1, 1, {ArgKind::Text}},
    {"SPACE", Fn::Space, 1, 1, {ArgKind::Number}},
    {"STR", Fn::Str, 1, 3, {ArgKind::Number, ArgKind::Number, ArgKind::Number}},
    {"SUBSTR", Fn::Substr, 2, 3, {ArgKind::Text, ArgKind::Number, ArgKind::Number}},
    {"TRANS", Fn::Trans, 2, 2, {ArgKind::Any, ArgKind::Text}},
    {"TRANSFORM", Fn::Trans, 2, 2, {ArgKind::Any, ArgKind::Text}},
    {"TRIM", Fn::Rtrim, 1, 1, {ArgKind::Text}},
    {"UPPER", Fn::Upper, 1, 1, {ArgKind::Text}},
    {"VAL", Fn::Val, 1, 1, {ArgKind::Text}},
};

// Relative push that lifts a half which binary fractions left slightly low. 1.005 * 100 comes out
// as 100.49999999999999; adding 0.5 and this share of the value passes 101, so ROUND(1.005,2)
// gives 1.01 and not 1.
constexpr double kRoundNudge = 4 * DBL_EPSILON;

// An empty text counts as blank; a tab does not.
bool isBlankText(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// "=" on texts: equal when the left side begins with the right side; otherwise byte order, a
// shorter beginning of the other text sorting first.
int compareText(std::string_view a, std::string_view b) {
  // An empty right side matches any left side, because zero bytes are compared.
  if (a.size() >= b.size() && std::memcmp(a.data(), b.data(), b.size()) == 0) return 0;
  // memcmp orders bytes as unsigned values, so the result does not depend on the locale.
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  // Reached when the common bytes agree and a is the shorter, as "AB" against "ABCD", which gives
  // -1.
  return a.size() < b.size() ? -1 : 1;
}

// Three-way order built from < alone. A NaN would come out as equal to everything, so compare()
// sorts it out before calling this.
template <typename T>
int spaceship(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Turns a number into a count or position: the fraction is dropped toward zero (-2.7 gives -2) and
// NaN becomes 0. The clamp keeps the cast defined for huge or infinite values and leaves room for
// the sums callers do with the result.
long long toCount(double n) {
  if (std::isnan(n)) return 0;
  return static_cast<long long>(std::clamp(std::trunc(n), -1.0e12, 1.0e12));
}

// Rounds the magnitude and puts the sign back, so -2.5 goes to -3 as 2.5 goes to 3. Negative
// decimals round left of the point: 1250 with -2 is scaled to 12.5, floored to 13 after adding the
// half, and returned as 1300.
double roundHalfAway(double n, int decimals) {
  decimals = std::clamp(decimals, -15, 15);
  double p = std::pow(10.0, std::abs(decimals));
  double m = std::fabs(n);
  // Divides by a whole power of ten for negative decimals, since a factor such as 0.01 has no
  // exact binary form.
  double scaled = decimals >= 0 ? m * p : m / p;
  double r = std::floor(scaled + 0.5 + scaled * kRoundNudge);
  r = decimals >= 0 ? r / p : r * p;
  return n < 0 ? -r : r;
}

// One walk of one tree over one record. The program and the context are held by reference and must
// outlive the object. The failed state is never reset, so an instance serves a single evaluation.
class Evaluator {
 public:
  Evaluator(const ExpressionProgram& program, const EvalContext& ctx) : p_(program), ctx_(ctx) {}

  Value run(int index);
  bool failed() const { return failed_; }
  const std::string& message() const { return message_; }

 private:
  // Keeps the first message and ignores later ones. The nil it returns lets callers write "return
  // fail(...)" in any method that yields a Value.
  Value fail(std::string what) {
    if (!failed_) {
      failed_ = true;
      message_ = std::move(what);
    }
    return Value();
  }
  Value tooLong() { return fail("text longer than " + std::to_string(kMaxExpressionText) + " characters"); }
  Value mismatch(const Node& n) { return fail("operator " + n.name + " does not apply to these values"); }

  Value field(const Node& n);
  Value shiftDate(Date date, double days);
  Value binary(const Node& n);
  Value compare(const Node& n, const Value& a, const Value& b);
  Value call(const Node& n);
  std::string textOf(const Value& v) const;
  Value pad(Fn fn, Value* args, int count);

  const ExpressionProgram& p_;
  const EvalContext& ctx_;
  // Once set it stays set; message_ has meaning only from then on.
  bool failed_ = false;
  std::string message_;
};

// Evaluates the node at index, running its children first where it needs them. Nil is also a type
// a value can have, so callers must test failed_ after each run() and not look for nil.
Value Evaluator::run(int index) {
  const Node& n = p_.nodes[static_cast<std::size_t>(index)];
  switch (n.op) {
    case Op::Literal: return n.literal;
    case Op::Field: return field(n);
    case Op::Neg: {
      Value v = run(p_.childIndex(n, 0));
      if (failed_) return Value();
      if (!v.isNumber()) return fail("unary minus needs a number");
      return Value(-v.number());
    }
    case Op::Not: {
      Value v = run(p_.childIndex(n, 0));
      if (failed_) return Value();
      if (!v.isLogical()) return fail(n.name + " needs logical values");
      return Value(!v.logical());
    }
    case Op::And:
    case Op::Or: {
      Value a = run(p_.childIndex(n, 0));
      if (failed_) return Value();
      if (!a.isLogical()) return fail(n.name + " needs logical values");
      // The right side is not run here, so a fault in it does not surface: with n at 0, n <> 0
      // .AND. 10/n > 1 is simply false.
      if (a.logical() == (n.op == Op::Or)) return a;  // decided by the left side
      Value b = run(p_.childIndex(n, 1));
      if (failed_) return Value();
      if (!b.isLogical()) return fail(n.name + " needs logical values");
      return b;
    }
    case Op::Call: return call(n);
    // Whatever is left takes two operands, both of which are needed.
    default: return binary(n);
  }
}

// The name was upper-cased by the parser, as FieldSource requires. A missing record and a missing
// field are separate faults with separate messages.
Value Evaluator::field(const Node& n) {
  if (!ctx_.fields) return fail("no record to read field " + n.name + " from");
  std::optional<Value> v = ctx_.fields->field(n.name);
  if (!v) return fail("unknown field " + n.name);
  return std::move(*v);
}

// Moves a date by whole days, dropping any fraction; a blank date stays blank whatever is added.
// The sum is done in double, so a huge day count cannot overflow the integer day number before the
// range check.
Value Evaluator::shiftDate(Date date, double days) {
  if (date.blank()) return Value(date);
  const std::int32_t first = Date::fromYmd(1, 1, 1)->julian();
  const std::int32_t last = Date::fromYmd(9999, 12, 31)->julian();
  double target = static_cast<double>(date.julian()) + std::trunc(days);
  // Written as a negated test so that NaN, which fails both comparisons, is refused as well. The
  // cast below relies on the value being in range.
  if (!(target >= first && target <= last)) return fail("date out of range");
  return Value(Date::fromJulian(static_cast<std::int32_t>(target)));
}

// Runs the left side, then the right, and only then looks at the types. Field types are unknown
// when the expression is compiled, so combinations the parser had to let through are refused here.
// binaryResultType states the same rules for types known in advance and must be kept in step.
Value Evaluator::binary(const Node& n) {
  Value a = run(p_.childIndex(n, 0));
  if (failed_) return Value();
  Value b = run(p_.childIndex(n, 1));
  if (failed_) return Value();
  switch (n.op) {
    case Op::Add:
      if (a.isText() && b.isText()) {
        // Checked before the texts are joined, so no oversized result is built.
        if (a.text().size() + b.text().size() > kMaxExpressionText) return tooLong();
        std::string s = a.releaseText();
        s += b.text();
        return Value(std::move(s));
      }
      if (a.isNumber() && b.isNumber()) return Value(a.number() + b.number());
      if (a.isDate() && b.isNumber()) return shiftDate(a.date(), b.number());
      if (a.isNumber() && b.isDate()) return shiftDate(b.date(), a.number());
      return mismatch(n);
    case Op::Sub:
      if (a.isText() && b.isText()) {
        if (a.text().size() + b.text().size() > kMaxExpressionText) return tooLong();
        std::string s = a.releaseText();
        // For "AB  " - "CD", kept is 1 and blanks is 4 - 1 - 1 = 2, giving "ABCD  ". An all-blank
        // left side has no kept character, so all of it moves behind the right side.
        std::size_t kept = s.find_last_not_of(' ');
        std::size_t blanks = kept == std::string::npos ? s.size() : s.size() - kept - 1;
        s.resize(s.size() - blanks);
        s += b.text();
        s.append(blanks, ' ');
        return Value(std::move(s));
      }
      if (a.isNumber() && b.isNumber()) return Value(a.number() - b.number());
      if (a.isDate() && b.isNumber()) return shiftDate(a.date(), -b.number());
      if (a.isDate() && b.isDate()) {
        // A difference with a blank date on either side is 0 days, not a fault.
        if (a.date().blank() || b.date().blank()) return Value(0);
        return Value(static_cast<double>(a.date().julian() - b.date().julian()));
      }
      return mismatch(n);
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
      if (!a.isNumber() || !b.isNumber()) return mismatch(n);
      if (n.op == Op::Mul) return Value(a.number() * b.number());
      // Guards both / and %, which share this branch.
      if (b.number() == 0) return fail("division by zero");
      if (n.op == Op::Div) return Value(a.number() / b.number());
      // The result takes the sign of the left side: -7 % 3 is -1.
      return Value(std::fmod(a.number(), b.number()));
    default: return compare(n, a, b);
  }
}

// Both values must have the same type, and nil compares with nothing, not even nil. Each type is
// reduced to a c below, at or above zero, which the second switch reads according to the operator.
Value Evaluator::compare(const Node& n, const Value& a, const Value& b) {
  if (a.type() != b.type() || a.isNil()) return mismatch(n);
  if (n.op == Op::Contains) {
    if (!a.isText()) return mismatch(n);
    // The left text is looked for inside the right one. An empty left text is found in any text.
    return Value(b.text().find(a.text()) != std::string::npos);
  }
  int c = 0;
  switch (a.type()) {
    case Type::Text:
      // Must come before compareText, which calls a matching beginning equal. For the other types
      // == and = give the same result.
      if (n.op == Op::ExactEq) return Value(a.text() == b.text());
      c = compareText(a.text(), b.text());
      break;
    case Type::Number:
      // Without this test spaceship would report a NaN as equal to any number.
      if (std::isnan(a.number()) || std::isnan(b.number())) return Value(false);
      c = spaceship(a.number(), b.number());
      break;
    case Type::Date: c = spaceship(a.date().julian(), b.date().julian()); break;
    // .F. sorts before .T.
    case Type::Logical: c = spaceship(a.logical(), b.logical()); break;
    case Type::Nil: break;
  }
  switch (n.op) {
    case Op::Eq:
    case Op::ExactEq: return Value(c == 0);
    case Op::Ne: return Value(c != 0);
    case Op::Lt: return Value(c < 0);
    case Op::Le: return Value(c <= 0);
    case Op::Gt: return Value(c > 0);
    case Op::Ge: return Value(c >= 0);
    default: return mismatch(n);
  }
}

// Text form of a value that PADL, PADR or PADC is given in place of a text. Leading blanks of a
// formatted number are removed so that the padding alone decides where it stands; nil becomes an
// empty text.
std::string Evaluator::textOf(const Value& v) const {
  switch (v.type()) {
    case Type::Text: return v.text();
    case Type::Number: {
      std::string s = formatValue(v, Picture{}, ctx_.dates);
      s.erase(0, s.find_first_not_of(' '));
      return s;
    }
    case Type::Date: return formatDate(v.date(), ctx_.dates);
    case Type::Logical: return v.logical() ? "T" : "F";
    case Type::Nil: return {};
  }
  return {};
}

// Expects arguments already checked by call(). A negative width counts as 0, and the upper limit
// is tested before any text of that width is made.
Value Evaluator::pad(Fn fn, Value* args, int count) {
  long long width = toCount(args[1].number());
  if (width < 0) width = 0;
  if (static_cast<unsigned long long>(width) > kMaxExpressionText) return tooLong();
  // Only the first byte of the fill text is used; an empty one falls back to a blank.
  char fill = count > 2 && !args[2].text().empty() ? args[2].text()[0] : ' ';
  std::string s = args[0].isText() ? args[0].releaseText() : textOf(args[0]);
  return Value(padText(std::move(s),
                       fn == Fn::Padl   ? 'L'
                       : fn == Fn::Padc ? 'C'
                                        : 'R',
                       static_cast<std::size_t>(width), fill));
}

// Evaluates the arguments from left to right and checks each against the function's row in
// kFunctions, so the cases below can read text(), number() or date() without testing the type
// again. The parser has already checked the number of arguments.
Value Evaluator::call(const Node& n) {
  Value args[3];
  int count = n.count;
  const FunctionInfo* info = n.function;
  // Handled before the argument loop so that just the chosen branch runs: IIF(n=0,0,10/n) does not
  // divide when n is 0.
  if (n.fn == Fn::Iif) {
    Value cond = run(p_.childIndex(n, 0));
    if (failed_) return Value();
    if (!cond.isLogical()) return fail("IIF needs a logical as argument 1");
    return run(p_.childIndex(n, cond.logical() ? 1 : 2));
  }
  for (int i = 0; i < count; ++i) {
    args[i] = run(p_.childIndex(n, i));
    if (failed_) return Value();
    // A nil argument passes only where the row says Any.
    if (!kindAccepts(info->args[i], args[i].type()))
      return fail(n.name + " needs " + std::string(kindName(info->args[i])) + " as argument " + std::to_string(i + 1));
  }
  switch (n.fn) {
    case Fn::Upper:
    case Fn::Lower: {
      // Letters a-z only, independent of the C locale: index keys must sort the same everywhere.
      std::string s = args[0].releaseText();
      for (char& c : s) c = n.fn == Fn::Upper ? upperAscii(c) : lowerAscii(c);
      return Value(std::move(s));
    }
    case Fn::Padr:
    case Fn::Padl:
    case Fn::Padc: return pad(n.fn, args, count);
    case Fn::Trans:
      // The parser has already parsed a literal picture; a computed one is known only now and goes
      // in as text.
      if (n.picture) return Value(formatValue(args[0], *n.picture, ctx_.dates));
      return Value(formatValue(args[0], args[1].text(), ctx_.dates));
    case Fn::Dtos: return Value(dateToStorage(args[0].date()));
    case Fn::Dtoc: return Value(formatDate(args[0].date(), ctx_.dates));
    // Text that cannot be read as a date gives a default Date, not a fault.
    case Fn::Ctod: return Value(parseDate(args[0].text(), ctx_.dates).value_or(Date{}));
    case Fn::Str: {
      double v = args[0].number();
      // Width defaults to 10. Decimals default to 2 when the number is the sole argument and has a
      // fraction, otherwise to 0: STR(3.5) asks for two decimals, STR(3) and STR(3.5,6) for none.
      long long width = count > 1 ? toCount(args[1].number()) : 10;
      long long decimals = count > 2                                              ? toCount(args[2].number())
                           : count == 1 && std::isfinite(v) && v != std::floor(v) ? 2
                                                                                  : 0;
      if (width > static_cast<long long>(kMaxExpressionText)) return tooLong();
      return Value(
          formatNumber(v, static_cast<int>(std::max(width, 0LL)), static_cast<int>(std::clamp(decimals, 0LL, 15LL))));
    }
    case Fn::Substr: {
      const std::string& s = args[0].text();
      auto size = static_cast<long long>(s.size());
      long long start = toCount(args[1].number());
      // Positions count from 1, and negative ones from the end: SUBSTR("ABCDE",-2) starts at 5 - 2
      // + 1 = 4 and gives "DE". A start of 0, or one before the beginning, becomes 1.
      if (start < 0) start = size + start + 1;
      if (start < 1) start = 1;
      // Also catches an empty text, whose size is below the least start of 1. A length beyond the
      // end needs no such test, as substr cuts it.
      if (start > size) return Value("");
      long long len = count > 2 ? toCount(args[2].number()) : size - start + 1;
      if (len <= 0) return Value("");
      return Value(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(len)));
    }
    case Fn::Left:
    case Fn::Right: {
      const std::string& s = args[0].text();
      // Holding k between 0 and the size keeps size - k from wrapping in RIGHT.
      auto k = static_cast<std::size_t>(std::clamp(toCount(args[1].number()), 0LL, static_cast<long long>(s.size())));
      return Value(n.fn == Fn::Left ? s.substr(0, k) : s.substr(s.size() - k));
    }
    case Fn::Rtrim:
    case Fn::Ltrim:
    case Fn::Alltrim: {
      std::string s = args[0].releaseText();
      // ALLTRIM passes both tests, RTRIM and LTRIM one each.
      if (n.fn != Fn::Ltrim) {
        std::size_t last = s.find_last_not_of(' ');
        s.resize(last == std::string::npos ? 0 : last + 1);
      }
      // On an all-blank text the search finds nothing, and min turns that into the whole length.
      if (n.fn != Fn::Rtrim) s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
      return Value(std::move(s));
    }
    case Fn::Len: return Value(static_cast<double>(args[0].text().size()));
    case Fn::Val: return Value(parseNumber(args[0].text()));
    case Fn::Empty:
      switch (args[0].type()) {
        case Type::Text: return Value(isBlankText(args[0].text()));
        case Type::Number: return Value(args[0].number() == 0);
        case Type::Date: return Value(args[0].date().blank());
        case Type::Logical: return Value(!args[0].logical());
        case Type::Nil: return Value(true);
      }
      return Value(true);
    case Fn::At: {
      const std::string& sub = args[0].text();
      // find would report an empty text at the first position, giving 1.
      if (sub.empty()) return Value(0);
      std::size_t at = args[1].text().find(sub);
      return Value(at == std::string::npos ? 0.0 : static_cast<double>(at + 1));
    }
    case Fn::Space:
    case Fn::Replicate: {
      std::string unit = n.fn == Fn::Space ? std::string(" ") : args[0].text();
      long long times = std::max(toCount(args[n.fn == Fn::Space ? 0 : 1].number()), 0LL);
      if (unit.empty() || times == 0) return Value("");
      // Divides the limit instead of multiplying the sizes, so the test cannot overflow; unit is
      // known not to be empty here.
      if (static_cast<unsigned long long>(times) > kMaxExpressionText / unit.size()) return tooLong();
      std::string s;
      s.reserve(unit.size() * static_cast<std::size_t>(times));
      for (long long i = 0; i < times; ++i) s += unit;
      return Value(std::move(s));
    }
    case Fn::Abs: return Value(std::fabs(args[0].number()));
    case Fn::Int: return Value(std::trunc(args[0].number()));
    case Fn::Round:
      return Value(
          roundHalfAway(args[0].number(), static_cast<int>(std::clamp(toCount(args[1].number()), -15LL, 15LL))));
    // Answered before the argument loop.
    case Fn::Iif: break;
  }
  return fail("unknown function " + n.name);
}

}  // namespace

// The pointer leads into a static table, so a tree node can keep it for the life of the program.
// The match is exact, so callers must upper-case the name.
const FunctionInfo* findFunction(std::string_view upperName) {
  for (const FunctionInfo& f : kFunctions)
    if (f.name == upperName) return &f;
  return nullptr;
}

// Shared by the parser, for types known in advance, and by call(), for the values of a record. Nil
// is accepted by Any alone.
bool kindAccepts(ArgKind kind, Type t) {
  switch (kind) {
    case ArgKind::Any: return true;
    case ArgKind::Text: return t == Type::Text;
    case ArgKind::Number: return t == Type::Number;
    case ArgKind::Date: return t == Type::Date;
    case ArgKind::Logical: return t == Type::Logical;
  }
  return false;
}

std::string_view kindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::Any: return "a value";
    case ArgKind::Text: return "a text";
    case ArgKind::Number: return "a number";
    case ArgKind::Date: return "a date";
    case ArgKind::Logical: return "a logical";
  }
  return "a value";
}

// Result type of an operator for operand types known at compile time; Nil means it does not apply.
// Order matters for dates: number + date is a date, but number - date is refused.
Type binaryResultType(Op op, Type a, Type b) {
  using T = Type;
  switch (op) {
    case Op::Add:
      if (a == T::Text && b == T::Text) return T::Text;
      if (a == T::Number && b == T::Number) return T::Number;
      if ((a == T::Date && b == T::Number) || (a == T::Number && b == T::Date)) return T::Date;
      return T::Nil;
    case Op::Sub:
      if (a == T::Text && b == T::Text) return T::Text;
      if (a == T::Number && b == T::Number) return T::Number;
      if (a == T::Date && b == T::Number) return T::Date;
      if (a == T::Date && b == T::Date) return T::Number;
      return T::Nil;
    case Op::Mul:
    case Op::Div:
    case Op::Mod: return a == T::Number && b == T::Number ? T::Number : T::Nil;
    case Op::Contains: return a == T::Text && b == T::Text ? T::Logical : T::Nil;
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge: return a == b ? T::Logical : T::Nil;
    default: return T::Nil;
  }
}

// Nil stands for "not known before the record is read", as for an IIF whose branches differ in
// type; checks on such a result wait for evaluation. The default is text, so a function returning
// anything else needs its own case.
Type functionResultType(Fn fn, const std::vector<Type>& argTypes) {
  switch (fn) {
    case Fn::Ctod: return Type::Date;
    case Fn::Len:
    case Fn::Val:
    case Fn::At:
    case Fn::Abs:
    case Fn::Int:
    case Fn::Round: return Type::Number;
    case Fn::Empty: return Type::Logical;
    case Fn::Iif: return argTypes.size() == 3 && argTypes[1] == argTypes[2] ? argTypes[1] : Type::Nil;
    default: return Type::Text;
  }
}

// A text already at the width comes back unchanged through the first branch, since cutting to its
// own size removes nothing.
std::string padText(std::string s, char side, std::size_t w, char fill) {
  if (s.size() >= w) {
    // Cut on the side the padding would go: PADL keeps the right end.
    if (side == 'L') return s.substr(s.size() - w);
    // Cuts both ends, the odd character from the right: "ABCDE" to width 2 starts at (5 - 2) / 2 =
    // 1 and gives "BC".
    if (side == 'C') return s.substr((s.size() - w) / 2, w);
    s.resize(w);
    return s;
  }
  const std::size_t missing = w - s.size();
  if (side == 'R') return std::move(s.append(missing, fill));
  if (side == 'L') return s.insert(0, missing, fill);
  // An odd fill character goes to the right: "AB" in width 5 gets one before and two after.
  const std::size_t left = missing / 2;
  return std::string(left, fill) + s + std::string(missing - left, fill);
}

// Each call uses its own Evaluator and leaves the shared tree untouched. *error is written only on
// a fault, so a caller who reuses the string must clear it first to tell a fault from an
// expression that yields nil.
Value Expression::eval(const EvalContext& ctx, std::string* error) const {
  Evaluator evaluator(*program_, ctx);
  Value v = evaluator.run(program_->root);
  if (evaluator.failed()) {
    if (error) *error = "Cannot evaluate expression \"" + program_->text + "\": " + evaluator.message();
    return Value();
  }
  return v;
}

}  // namespace kv::values
