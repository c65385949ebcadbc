// The report generator's field dictionary: every phrase must compile, name only its own field and
// yield a text exactly as wide as its column, for a filled and for a blank record; every raw
// field expression must give the field's value back.
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "values/date_format.h"
#include "values/expression.h"

namespace kv::values {
namespace {

// One report column: a field with its type and stored width, and the phrase that prints it. The
// two widths differ where the phrase pads: reg_no stores 15 characters and PADR(reg_no,19) fills
// 19.
struct Row {
  const char* table;
  const char* field;
  // C is text, N number, D date and L logical. OneField's switch knows just these four; another
  // letter would leave its value default-constructed.
  char type;
  // Sizes the test value of C and N rows only; dates and logicals get fixed values.
  int width;
  const char* phrase;
  // Equals width for a bare field name, the second argument for PADR and PADL, and the template's
  // length for a bare TRANS, such as 14 for '(999) 999-9999'.
  int phraseWidth;
};

// The same field can need a different phrase in another table: vendor is padded to 17 in hardwre
// but printed bare at 15 in softwre. The table name serves only to label failures.
const Row kRows[] = {
    {"hardwre", "sys_no", 'C', 15, "sys_no", 15},
    {"hardwre", "ser_no", 'C', 15, "ser_no", 15},
    {"hardwre", "reg_no", 'C', 15, "PADR(reg_no,19)", 19},
    {"hardwre", "prodname", 'C', 25, "prodname", 25},
    {"hardwre", "desc", 'C', 45, "desc", 45},
    {"hardwre", "dtype", 'C', 3, "PADR(dtype,11)", 11},
    {"hardwre", "dtpurch", 'D', 8, "PADR(TRANS(dtpurch,'@D'),14)", 14},
    {"hardwre", "wexpdt", 'D', 8, "PADR(TRANS(wexpdt,'@D'),24)", 24},
    {"hardwre", "support", 'C', 15, "support", 15},
    {"hardwre", "scost", 'N', 7, "PADL(TRANS(scost,'#####.##'),15)", 15},
    {"hardwre", "vendor", 'C', 15, "PADR(vendor,17)", 17},
    {"hardwre", "mfgr", 'C', 15, "mfgr", 15},
    {"htype", "htype", 'C', 3, "PADR(htype,13)", 13},
    {"htype", "tdesc", 'C', 40, "tdesc", 40},
    {"prnlist", "pcno", 'C', 3, "PADR(pcno,10)", 10},
    {"prnlist", "prnname", 'C', 30, "prnname", 30},
    {"prnlist", "printern", 'N', 1, "TRANS(printern,'9999999999999999999999')", 22},
    {"prnlist", "prnreset", 'C', 50, "prnreset", 50},
    {"prnlist", "prnlev1", 'C', 50, "prnlev1", 50},
    {"prnlist", "prnw1", 'N', 3, "TRANS(prnw1,'9999999999999')", 13},
    {"prnlist", "prnlen1", 'N', 3, "TRANS(prnlen1,'9999999999999999999')", 19},
    {"prnlist", "prnlev2", 'C', 50, "prnlev2", 50},
    {"prnlist", "prnw2", 'N', 3, "TRANS(prnw2,'9999999999999')", 13},
    {"prnlist", "prnlen2", 'N', 3, "TRANS(prnlen2,'9999999999999999999')", 19},
    {"prnlist", "prnlev3", 'C', 50, "prnlev3", 50},
    {"prnlist", "prnw3", 'N', 3, "TRANS(prnw3,'9999999999999')", 13},
    {"prnlist", "prnlen3", 'N', 3, "TRANS(prnlen3,'9999999999999999999')", 19},
    {"prnlist", "outfile", 'C', 50, "outfile", 50},
    {"prnlist", "browse", 'L', 1, "PADR(TRANS(browse,'L'),6)", 6},
    {"softwre", "sys_no", 'C', 15, "sys_no", 15},
    {"softwre", "reg_no", 'C', 15, "PADR(reg_no,19)", 19},
    {"softwre", "prodname", 'C', 25, "prodname", 25},
    {"softwre", "desc", 'C', 45, "desc", 45},
    {"softwre", "ptype", 'C', 3, "PADR(ptype,12)", 12},
    {"softwre", "swtype", 'C', 1, "PADR(swtype,13)", 13},
    {"softwre", "pversion", 'C', 6, "PADR(pversion,15)", 15},
    {"softwre", "dtpurch", 'D', 8, "PADR(TRANS(dtpurch,'@D'),14)", 14},
    {"softwre", "wexpdt", 'D', 8, "PADR(TRANS(wexpdt,'@D'),24)", 24},
    {"softwre", "support", 'C', 15, "support", 15},
    {"softwre", "regflag", 'C', 1, "PADR(regflag,17)", 17},
    {"softwre", "scost", 'N', 7, "PADL(TRANS(scost,'#####.##'),15)", 15},
    {"softwre", "dsksize", 'C', 5, "PADR(dsksize,9)", 9},
    {"softwre", "vendor", 'C', 15, "vendor", 15},
    {"system", "sys_no", 'C', 15, "sys_no", 15},
    {"system", "sys_ser", 'C', 15, "sys_ser", 15},
    {"system", "desc", 'C', 45, "desc", 45},
    {"system", "name", 'C', 30, "name", 30},
    {"system", "address1", 'C', 40, "address1", 40},
    {"system", "address2", 'C', 40, "address2", 40},
    {"system", "city", 'C', 30, "city", 30},
    {"system", "state", 'C', 2, "PADR(state,5)", 5},
    {"system", "zip", 'C', 10, "zip", 10},
    {"system", "priphone", 'N', 14, "TRANS(priphone,'(999) 999-9999')", 14},
    {"system", "priext", 'N', 4, "TRANS(priext,'99999999999999999')", 17},
    {"system", "secphone", 'N', 14, "PADL(TRANS(secphone,'(999) 999-9999'),15)", 15},
    {"system", "secext", 'N', 4, "TRANS(secext,'9999999999999999999')", 19},
    {"types", "mtype", 'C', 3, "PADR(mtype,13)", 13},
    {"types", "tdesc", 'C', 40, "tdesc", 40},
    {"vendor", "vendor", 'C', 15, "vendor", 15},
    {"vendor", "vendname", 'C', 35, "vendname", 35},
    {"vendor", "vaddr1", 'C', 30, "vaddr1", 30},
    {"vendor", "vaddr2", 'C', 30, "vaddr2", 30},
    {"vendor", "vcity", 'C', 25, "vcity", 25},
    {"vendor", "vstate", 'C', 2, "PADR(vstate,5)", 5},
    {"vendor", "vzip", 'C', 10, "vzip", 10},
    {"vendor", "vphone", 'N', 14, "TRANS(vphone,'(###) ###-####')", 14},
};

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which bytes above 127 become where char is signed.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One field of one record: the largest value of its width, or the blank value of its type.
class OneField : public FieldSource {
 public:
  // The name is stored in capitals because field() compares it exactly with the capital name it is
  // asked for.
  OneField(const Row& row, bool filled) : name_(upper(row.field)) {
    switch (row.type) {
      case 'C':
        value_ = Value(filled ? std::string(static_cast<std::size_t>(row.width), 'w')
                              : std::string(static_cast<std::size_t>(row.width), ' '));
        break;
      case 'N': {
        // All nines: 9999.99 for the N 7,2 costs, ten digits for the N 14 phone numbers (what
        // their picture shows), the full width otherwise.
        std::string nines(static_cast<std::size_t>(row.width == 7 ? 4 : std::min(row.width, 10)), '9');
        // An N row needs a width of at least 1, since std::stod throws on an empty string. Ten
        // nines would overflow a 32-bit int, hence the double.
        double n = filled ? std::stod(nines + (row.width == 7 ? ".99" : "")) : 0;
        value_ = Value(n);
        break;
      }
      case 'D': value_ = filled ? Value(Date::fromYmd(2025, 12, 31).value()) : Value(Date{}); break;
      case 'L': value_ = Value(filled); break;
    }
  }
  // Answers for a single name; nullopt tells the caller that the record has no such field.
  std::optional<Value> field(std::string_view upperName) const override {
    if (upperName == name_) return value_;
    return std::nullopt;
  }
  const Value& value() const { return value_; }

 private:
  std::string name_;
  Value value_;
};

// Each row is compiled twice, as its phrase and as plain field access, and both are run on a
// filled and a blank record. The ASSERT lines end the whole test at the first failure, because the
// code after them dereferences the compiled expression or reads the result as text; the EXPECT
// lines let the remaining rows run.
TEST(ReportPhrases, EveryDictionaryRowCompilesAndFillsItsColumn) {
  // Change this number together with the table, or the test fails.
  EXPECT_EQ(std::size(kRows), 66u);
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.table) + "." + row.field + ": " + row.phrase);
    // Holds the table's lower-case spelling, unlike the capitals used for lookups in OneField.
    const std::vector<std::string> known = {row.field};
    std::string error;
    auto phrase = Expression::compile(row.phrase, &error, &known);
    ASSERT_TRUE(phrase) << error;
    auto raw = Expression::compile(std::string("_FIELD->") + row.field, &error, &known);
    ASSERT_TRUE(raw) << error;

    // Blank values must fill the column too: an empty dtpurch shows as "  /  /  ", 8 characters,
    // which PADR brings to 14.
    for (bool filled : {true, false}) {
      OneField rec(row, filled);
      // The context keeps a pointer to rec, so rec must outlive both eval calls below.
      EvalContext ctx{&rec, DateSettings{"mm/dd/yy", 2026}};
      Value shown = phrase->eval(ctx, &error);
      ASSERT_TRUE(shown.isText()) << error;
      EXPECT_EQ(shown.text().size(), static_cast<std::size_t>(row.phraseWidth)) << "'" << shown.text() << "'";
      // The length check alone would miss an overflow, because asterisks take the same room as
      // digits. The filled texts consist of the letter w, so an asterisk can only come from a
      // number too wide for its picture.
      EXPECT_EQ(shown.text().find('*'), std::string::npos) << "'" << shown.text() << "'";
      EXPECT_EQ(raw->eval(ctx, &error), rec.value()) << error;
    }
  }
}

// Compares the exact text, where the dictionary test checks only its length. For 1234.5 the
// picture gives " 1234.50", 8 characters, and PADL adds seven blanks on the left to reach 15; PADR
// adds them on the right.
TEST(ReportPhrases, ShowTheValuesAsAReportReadsThem) {
  struct Case {
    const char* phrase;
    Value value;
    const char* shown;
  };
  const Case cases[] = {
      {"PADL(TRANS(scost,'#####.##'),15)", Value(1234.5), "        1234.50"},
      {"TRANS(priphone,'(999) 999-9999')", Value(5551234567.0), "(555) 123-4567"},
      {"PADL(TRANS(secphone,'(999) 999-9999'),15)", Value(5551234567.0), " (555) 123-4567"},
      {"TRANS(vphone,'(###) ###-####')", Value(8005550100.0), "(800) 555-0100"},
      {"TRANS(prnw1,'9999999999999')", Value(80), "           80"},
      {"PADR(TRANS(dtpurch,'@D'),14)", Value(Date::fromYmd(2025, 1, 15).value()), "01/15/25      "},
      {"PADR(TRANS(browse,'L'),6)", Value(false), "F     "},
      {"PADR(state,5)", Value("NY"), "NY   "},
  };
  for (const Case& c : cases) {
    auto e = Expression::compile(c.phrase, nullptr);
    ASSERT_TRUE(e) << c.phrase;
    // The phrase itself tells which field it reads, so the table need not repeat the name. Each
    // phrase here must read at least one field for at(0) to succeed.
    std::string name = e->fields().at(0);
    // A class with virtual functions is no aggregate, so rec cannot be filled with a braced list;
    // its members are assigned after the definition.
    struct Source : FieldSource {
      std::string name;
      Value value;
      std::optional<Value> field(std::string_view n) const override {
        // The explicit optional gives both branches of the conditional a common type, to which
        // nullopt converts.
        return n == name ? std::optional<Value>(value) : std::nullopt;
      }
    } rec;
    rec.name = name;
    rec.value = c.value;
    EXPECT_EQ(e->eval(EvalContext{&rec, DateSettings{"mm/dd/yy", 2026}}), Value(c.shown)) << c.phrase;
  }
}

}  // namespace
}  // namespace kv::values
