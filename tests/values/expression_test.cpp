/*
 * Tests the expression language in its two stages: text is compiled once, then evaluated against a
 * record and date settings. Faults found from the text alone must stop compilation, while those
 * that depend on field values must appear in evaluation as a nil value with a message. Most tests
 * are tables of expression and expected result, run against one in-memory record. The rest cover
 * size limits, field name checks, copying and the date format.
 */
#include "values/expression.h"
#include "values/date_format.h"

#include <map>

#include <gtest/gtest.h>

namespace kv::values {
namespace {

Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

class FakeRecord : public FieldSource {
 public:
  // Keys must be in capitals, because lookups arrive with the name already in capitals and are
  // matched exactly. The transparent comparator lets find take a string_view without building a
  // string.
  std::map<std::string, Value, std::less<>> values;
  // An absent name gives no value rather than a nil one, which is how evaluation can report
  // "unknown field NOFIELD".
  std::optional<Value> field(std::string_view upperName) const override {
    auto it = values.find(upperName);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Text values keep their trailing spaces, as fixed-width fields do. Expected results rely on this:
// LEN(sys_no) is 15, and the joined keys contain the padding. Changing a value here means changing
// the rows that use it.
FakeRecord softwareRecord() {
  FakeRecord r;
  r.values["SYS_NO"] = Value("abc-1          ");
  r.values["PRODNAME"] = Value("Word Pro                 ");
  r.values["SCOST"] = Value(1234.5);
  r.values["DTPURCH"] = Value(ymd(2025, 1, 15));
  r.values["BROWSE"] = Value(true);
  return r;
}

// Compiles and evaluates in one step. A failed compile must be recorded as a test failure here,
// because the nil returned is also what the run-time fault rows expect, and they could otherwise
// match it for the wrong reason.
Value evalText(std::string_view text, const FieldSource* fields, std::string* error = nullptr) {
  std::string compileError;
  auto e = Expression::compile(text, &compileError);
  if (!e) {
    ADD_FAILURE() << compileError;
    return Value();
  }
  return e->eval(EvalContext{fields, DateSettings{"mm/dd/yy", 2026}}, error);
}

// Operators depend on their operand types. A date minus a number is a date, a date minus a date is
// a count of days (January 15 less January 1 is 14), and an empty date stays empty when days are
// added. Minus between texts joins them and moves the left side's trailing spaces to the end, so
// 'ab  '-'cd' is "abcd  ".
TEST(Expression, EvaluatesEachConstruct) {
  FakeRecord rec = softwareRecord();
  struct Case {
    const char* text;
    Value expected;
  };
  // The cut to the right side's length applies to the ordering operators too: 'ABC'>'AB' compares
  // "AB" with "AB" and is false, while >= is true. When text is too long, PADR keeps its start and
  // PADL its end. STR without a width uses ten places, and a number too wide for its width becomes
  // asterisks, as in STR(123456,3). INT cuts toward zero, so -3.7 gives -3.
  const Case cases[] = {
      // fields
      {"sys_no", Value("abc-1          ")},
      {"SyS_No", Value("abc-1          ")},
      {"_FIELD->sys_no", Value("abc-1          ")},
      {"field->SYS_NO", Value("abc-1          ")},
      {"UPPER(sys_no)+UPPER(prodname)", Value("ABC-1          WORD PRO                 ")},
      // literals and text operators
      {"'ab'+\"cd\"", Value("abcd")},
      {"'ab  '-'cd'", Value("abcd  ")},
      {"'ab'-'cd  '", Value("abcd  ")},
      {".T.", Value(true)},
      {".f.", Value(false)},
      // numbers
      {"1+2*3", Value(7)},
      {"(1+2)*3", Value(9)},
      {"-2+5", Value(3)},
      {"7%3", Value(1)},
      {"7/2", Value(3.5)},
      {".5+1.", Value(1.5)},
      {"scost*2", Value(2469.0)},
      // dates
      {"dtpurch+1", Value(ymd(2025, 1, 16))},
      {"1+dtpurch", Value(ymd(2025, 1, 16))},
      {"dtpurch-15", Value(ymd(2024, 12, 31))},
      {"dtpurch-CTOD('01/01/25')", Value(14)},
      {"CTOD('')+5", Value(Date{})},
      // comparisons: text "=" over the right side's length, "==" exact
      {"'ABCD'='AB'", Value(true)},
      {"'AB'='ABCD'", Value(false)},
      {"'x'=''", Value(true)},
      {"'AB'=='AB '", Value(false)},
      {"'AB'==\"AB\"", Value(true)},
      {"'ABC'<>'ABD'", Value(true)},
      {"'ABC'#'ABC'", Value(false)},
      {"'ABC'!='AB'", Value(false)},
      {"'A'<'B'", Value(true)},
      {"'AB'<'ABC'", Value(true)},
      {"'ABC'>='AB'", Value(true)},
      {"'ABC'>'AB'", Value(false)},
      {"sys_no='abc'", Value(true)},
      {"1<2", Value(true)},
      {"2<=2", Value(true)},
      {"2>=3", Value(false)},
      {"scost=1234.5", Value(true)},
      {"dtpurch>CTOD('01/01/25')", Value(true)},
      {".T.=.T.", Value(true)},
      {"'b'$'abc'", Value(true)},
      // logic
      {".T. .AND. .F.", Value(false)},
      {".T. .OR. .F.", Value(true)},
      {".NOT. .F.", Value(true)},
      {"!.T.", Value(false)},
      {".t..and..t.", Value(true)},
      {"1<2 .AND. 'a'='a' .OR. .F.", Value(true)},
      {".F. .AND. nofield", Value(false)},  // the right side is not evaluated
      // functions
      {"upper('ab')", Value("AB")},
      {"LOWER('AB')", Value("ab")},
      {"PADR('ab',5)", Value("ab   ")},
      {"PADR('abcdef',3)", Value("abc")},
      {"PADL('ab',5)", Value("   ab")},
      {"PADL('abcdef',3)", Value("def")},
      {"PADC('ab',6,'*')", Value("**ab**")},
      {"PADR(12,4)", Value("12  ")},
      {"TRANS(scost,'#####.##')", Value(" 1234.50")},
      {"TRANSFORM(dtpurch,'@D')", Value("01/15/25")},
      {"TRANS(browse,'L')", Value("T")},
      {"TRANS(sys_no,'@!')", Value("ABC-1          ")},
      {"TRANS(scost,'@Z '+'99999')", Value(" 1235")},
      {"DTOS(dtpurch)", Value("20250115")},
      {"DTOS(CTOD(''))", Value("        ")},
      {"DTOC(dtpurch)", Value("01/15/25")},
      {"STR(42)", Value("        42")},
      {"STR(3.14159,6,2)", Value("  3.14")},
      {"STR(123456,3)", Value("***")},
      {"STR(-7,4)", Value("  -7")},
      {"SUBSTR('abcdef',2,3)", Value("bcd")},
      {"SUBSTR('abcdef',4)", Value("def")},
      {"SUBSTR('abc',5)", Value("")},
      {"SUBSTR('abcdef',-2)", Value("ef")},
      {"LEFT('abcdef',2)+RIGHT('abcdef',2)", Value("abef")},
      {"TRIM('ab  ')", Value("ab")},
      {"RTRIM('ab  ')", Value("ab")},
      {"LTRIM('  ab ')", Value("ab ")},
      {"ALLTRIM('  ab  ')", Value("ab")},
      {"LEN(sys_no)", Value(15)},
      {"VAL(' 12.5')", Value(12.5)},
      {"IIF(scost>1000,'big','small')", Value("big")},
      {"EMPTY('   ')", Value(true)},
      {"EMPTY(CTOD('  /  /  '))", Value(true)},
      {"AT('c','abc')", Value(3)},
      {"SPACE(3)", Value("   ")},
      {"REPLICATE('ab',2)", Value("abab")},
      {"ABS(-3)", Value(3)},
      {"INT(-3.7)", Value(-3)},
      {"ROUND(2.675,2)", Value(2.68)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(evalText(c.text, &rec, &error), c.expected) << c.text;
    // Catches a row that gives the right value but also reports a fault.
    EXPECT_EQ(error, "") << c.text;
  }
}

TEST(Expression, CompileErrorsNameTheText) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Positions count from 1, so "prodname" after "sys_no " is at 8. Types are checked here only
  // where the text settles them: UPPER(5) is refused, and so is DTOS(UPPER(x)), since UPPER gives
  // text whatever x is. A bare field has no known type yet, so UPPER(scost) compiles and fails
  // only when evaluated.
  const Case cases[] = {
      {"UPPER(sys_no", "Cannot understand expression \"UPPER(sys_no\": missing )"},
      {"", "Cannot understand expression \"\": empty expression"},
      {"FOO(1)", "Cannot understand expression \"FOO(1)\": unknown function FOO"},
      {"'abc", "Cannot understand expression \"'abc\": unterminated text"},
      {"1 +", "Cannot understand expression \"1 +\": unexpected end"},
      {"sys_no prodname", "Cannot understand expression \"sys_no prodname\": unexpected \"prodname\" at position 8"},
      {"sys_no)", "Cannot understand expression \"sys_no)\": unexpected \")\" at position 7"},
      {"PADR('a')", "Cannot understand expression \"PADR('a')\": PADR takes 2 to 3 arguments"},
      {"UPPER()", "Cannot understand expression \"UPPER()\": UPPER takes 1 argument"},
      {"UPPER(5)", "Cannot understand expression \"UPPER(5)\": UPPER needs a text as argument 1"},
      {"DTOS(UPPER(x))", "Cannot understand expression \"DTOS(UPPER(x))\": DTOS needs a date as argument 1"},
      {"1 + 'a'", "Cannot understand expression \"1 + 'a'\": operator + does not apply to these values"},
      {".T. .AND. 1", "Cannot understand expression \".T. .AND. 1\": .AND. needs logical values"},
      {".X.", "Cannot understand expression \".X.\": unknown operator .X."},
      {"a & b", "Cannot understand expression \"a & b\": unexpected \"&\" at position 3"},
      {"_FIELD->", "Cannot understand expression \"_FIELD->\": missing field name after ->"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Expression::compile(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error, c.message);
  }
  EXPECT_FALSE(Expression::compile("UPPER(", nullptr).has_value());  // no error text wanted
}

// Depth must be bounded for each way of growing an expression: brackets, repeated unary minus, and
// a long flat chain of additions with no brackets at all.
TEST(Expression, HostileNestingIsRefusedNotCrashed) {
  std::string error;
  EXPECT_FALSE(Expression::compile(std::string(5000, '(') + "1" + std::string(5000, ')'), &error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos);
  EXPECT_FALSE(Expression::compile(std::string(5000, '-') + "1", &error));
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_FALSE(Expression::compile(chain, &error));
  // A report line of many columns is well within the limits.
  std::string line = "' '";
  // Each round adds 15 padded characters and one space. With the opening space, 100 rounds give 1
  // + 100 * 16 = 1601 characters, from 200 additions that must stay under the limit refusing 5000.
  for (int i = 0; i < 100; ++i) line += "+PADR(sys_no,15)+' '";
  auto e = Expression::compile(line, &error);
  ASSERT_TRUE(e) << error;
  FakeRecord rec = softwareRecord();
  EXPECT_EQ(e->eval(EvalContext{&rec, DateSettings{"mm/dd/yy", 2026}}).text().size(), 1u + 100 * 16);
}

TEST(Expression, KnownFieldsCheckNamesAtCompileTime) {
  // The list mixes cases on purpose: names match whatever the case on either side, and the
  // _FIELD-> prefix is ignored. Without a list, an unknown name compiles and is reported only on
  // evaluation.
  const std::vector<std::string> known = {"sys_no", "PRODNAME"};
  std::string error;
  EXPECT_TRUE(Expression::compile("UPPER(SYS_NO)+UPPER(prodname)", &error, &known)) << error;
  EXPECT_TRUE(Expression::compile("_FIELD->Sys_No", &error, &known)) << error;
  EXPECT_FALSE(Expression::compile("UPPER(ptype)", &error, &known));
  EXPECT_EQ(error, "Cannot understand expression \"UPPER(ptype)\": unknown field PTYPE");
}

TEST(Expression, RunTimeFaultsGiveNilAndAMessage) {
  FakeRecord rec = softwareRecord();
  struct Case {
    const char* text;
    const char* message;
  };
  // These rows all compile, since the fault lies in a field's value or in a computed result. The
  // length limit applies to joined text as well as to single calls: each SPACE(40000) fits in
  // 65535, but their sum of 80000 does not. An alias other than _FIELD or field stays part of the
  // name looked up, so alias->sys_no does not fall back to SYS_NO.
  const Case cases[] = {
      {"UPPER(nofield)", "unknown field NOFIELD"},
      {"UPPER(scost)", "UPPER needs a text as argument 1"},
      {"sys_no+scost", "operator + does not apply to these values"},
      {"sys_no=scost", "operator = does not apply to these values"},
      {"1/0", "division by zero"},
      {"IIF(sys_no,1,2)", "IIF needs a logical as argument 1"},
      {"REPLICATE('x',100000)", "text longer than 65535 characters"},
      {"SPACE(40000)+SPACE(40000)", "text longer than 65535 characters"},
      {"PADR('a',1000000)", "text longer than 65535 characters"},
      {"dtpurch+99999999", "date out of range"},
      {"alias->sys_no", "unknown field ALIAS->SYS_NO"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(evalText(c.text, &rec, &error), Value()) << c.text;
    EXPECT_EQ(error, std::string("Cannot evaluate expression \"") + c.text + "\": " + c.message);
  }
  std::string error;
  // A null field source is allowed, and reading a field then gives its own message, distinct from
  // that for an unknown field.
  EXPECT_EQ(evalText("sys_no", nullptr, &error), Value());
  EXPECT_EQ(error, "Cannot evaluate expression \"sys_no\": no record to read field SYS_NO from");
  EXPECT_EQ(evalText("1/0", &rec), Value());  // no message wanted: still nil, no crash
}

TEST(Expression, ReportsItsFieldsAndSharesTheTreeWhenCopied) {
  auto e = Expression::compile("UPPER(sys_no)+UPPER(prodname)+_FIELD->sys_no", nullptr);
  ASSERT_TRUE(e);
  // Names come back in capitals, in order of first use and without repeats; _FIELD->sys_no counts
  // as the SYS_NO already listed.
  EXPECT_EQ(e->fields(), (std::vector<std::string>{"SYS_NO", "PRODNAME"}));
  Expression copy = *e;
  // Destroying the original before using the copy shows that the copy keeps the shared tree alive
  // by itself.
  e.reset();
  FakeRecord rec = softwareRecord();
  EXPECT_EQ(copy.text(), "UPPER(sys_no)+UPPER(prodname)+_FIELD->sys_no");
  EXPECT_EQ(copy.eval(EvalContext{&rec, DateSettings{"mm/dd/yy", 2026}}).text(),
            "ABC-1          WORD PRO                 abc-1          ");
}

TEST(Expression, DatesFollowTheDateFormat) {
  FakeRecord rec = softwareRecord();
  auto e = Expression::compile("TRANS(dtpurch,'@D')+'|'+DTOC(CTOD('02/03/1999'))", nullptr);
  ASSERT_TRUE(e);
  // The one date setting governs both directions: CTOD reads the four-digit year with it, and DTOC
  // and the @D picture write with it. Under mm/dd/yy the same purchase date prints as 01/15/25.
  EXPECT_EQ(e->eval(EvalContext{&rec, DateSettings{"mm/dd/yyyy", 2026}}), Value("01/15/2025|02/03/1999"));
}

}  // namespace
}  // namespace kv::values
