// The values that fields, memory variables and expressions hold: text (code page 437 bytes),
// number, date, logical, or nil (no value). Equality is exact: same type and same content, so
// "abc" differs from "abc " and 1 differs from "1"; that is what tells whether an edit changed
// a field.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "values/date.h"

namespace kv::values {

enum class Type { Nil, Text, Number, Date, Logical };

class Value {
 public:
  Value() = default;  // nil
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(double number) : v_(number) {}
  Value(int number) : v_(static_cast<double>(number)) {}
  Value(Date date) : v_(date) {}
  Value(bool logical) : v_(logical) {}

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNil() const { return type() == Type::Nil; }
  bool isText() const { return type() == Type::Text; }
  bool isNumber() const { return type() == Type::Number; }
  bool isDate() const { return type() == Type::Date; }
  bool isLogical() const { return type() == Type::Logical; }

  // Accessors of the held type; a value of another type reads as "", 0, blank date or false.
  const std::string& text() const;
  double number() const { return isNumber() ? std::get<double>(v_) : 0.0; }
  Date date() const { return isDate() ? std::get<Date>(v_) : Date{}; }
  bool logical() const { return isLogical() && std::get<bool>(v_); }
  // Moves the held text out (so that a text can be extended in place); "" for another type.
  std::string releaseText() { return isText() ? std::move(std::get<std::string>(v_)) : std::string(); }

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, std::string, double, Date, bool> v_;
};

}  // namespace kv::values
