// The small expression language of index keys, relation keys and report phrases:
//
//   fields       sys_no, SYS_NO, _FIELD->sys_no (FIELD-> too); other "alias->name" is asked of
//                the field source as "ALIAS->NAME"
//   literals     'text', "text", 12, 3.50, .T., .F.
//   operators    + - (texts, numbers, date +/- days, date - date), * / %, unary -,
//                = == != <> # < <= > >= $, .AND. .OR. .NOT. !
//   functions    UPPER LOWER PADR PADL PADC TRANS TRANSFORM DTOS DTOC CTOD STR SUBSTR LEFT RIGHT
//                TRIM RTRIM LTRIM ALLTRIM LEN VAL IIF EMPTY AT SPACE REPLICATE ABS INT ROUND
//
// Text "=" (and <, <=, >, >=, !=) compares the left side over the length of the right side, so
// "ABCD" = "AB" holds and "AB" = "ABCD" does not; "==" compares exactly. text - text moves the
// left side's trailing blanks to the end of the result.
//
// An expression is compiled once into a tree and then evaluated per record; evaluation allocates
// little more than the texts it builds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/date_format.h"
#include "values/picture.h"
#include "values/value.h"

namespace kv::values {

class FieldSource {  // the current record of a table
 public:
  virtual ~FieldSource() = default;
  // Value of the named field (name upper-cased by the caller), nullopt when there is none.
  virtual std::optional<Value> field(std::string_view upperName) const = 0;
};

struct EvalContext {
  const FieldSource* fields = nullptr;
  DateSettings dates;
};

struct ExpressionProgram;  // the compiled tree, shared by copies of an Expression

// One term of an expression that only joins fields (see Expression::fieldTerms).
struct FieldTerm {
  std::string field;   // upper-cased name
  bool upper = false;  // read through UPPER
};

// An expression that shows one field through a literal picture, maybe padded with blanks to a
// literal width (see Expression::pictureTerm).
struct PictureTerm {
  std::string field;  // upper-cased name
  Picture picture;
  char pad = 0;  // 'L', 'R', 'C' for PADL, PADR, PADC; 0 when not padded
  std::size_t width = 0;
};

// PADL, PADR and PADC of a text: padded with fill on the side the letter names ('L' pads on the
// left), or cut on that side to width.
std::string padText(std::string text, char side, std::size_t width, char fill = ' ');

class Expression {
 public:
  // Compiles text; on failure returns nullopt and sets *error (when not null) to a message naming
  // the expression text and what is wrong ("Cannot understand expression \"UPPER(sys_no\":
  // missing )"). When knownFields is given (any letter case), an unknown field name is a compile
  // error too.
  static std::optional<Expression> compile(std::string_view text, std::string* error,
                                           const std::vector<std::string>* knownFields = nullptr);

  const std::string& text() const;
  // The upper-cased names of the fields the expression reads, each once, in order of appearance.
  const std::vector<std::string>& fields() const;

  // When the expression only joins fields with "+", each read as it is or through UPPER (the form
  // of most index keys, UPPER(sys_no)+UPPER(prodname)), its terms in order; nullopt for any other
  // form. Whether "+" joins texts depends on the fields' types, which only the caller knows.
  std::optional<std::vector<FieldTerm>> fieldTerms() const;
  // When the expression is TRANS(field, 'picture'), or that inside PADL, PADR or PADC with a
  // literal width and no fill character (a report's numeric column:
  // PADL(TRANS(scost,'#####.##'),15)), its parts; nullopt for any other form.
  std::optional<PictureTerm> pictureTerm() const;

  // Evaluates against the record; on a run-time fault (type mismatch, missing field) returns a
  // nil Value and sets *error when error is not null.
  Value eval(const EvalContext& ctx, std::string* error = nullptr) const;

 private:
  explicit Expression(std::shared_ptr<const ExpressionProgram> program) : program_(std::move(program)) {}
  std::shared_ptr<const ExpressionProgram> program_;
};

}  // namespace kv::values
