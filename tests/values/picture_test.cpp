/*
 * Pins down how a picture string turns values into shown text and shown text back into values.
 * parsePicture splits the string; formatValue and formatWidened produce the text; editTemplate,
 * isEditSlot and acceptTyped say what can be typed at a position, and valueFromText reads the
 * result back. Apart from the edit template test, each test loops over a table of cases and
 * streams part of the row into the failure message, so a failing row can be told from its
 * neighbours. The tests share only the ymd helper and pass their date settings in explicitly.
 */
#include "values/picture.h"
#include "values/date_format.h"

#include <gtest/gtest.h>

namespace kv::values {
namespace {

// Takes the date out of fromYmd's result without a check, so call it with real calendar dates
// only. The impossible 02/30/25 is tested through text instead.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d).value(); }

// A leading @ makes everything up to the first blank functions and the rest template; without it
// the whole picture is template. Function letters are raised to capitals, further @ signs are
// dropped, and the digits after S become the scroll width: "@K@S40" gives "KS", 40 and an empty
// template.
TEST(ParsePicture, SplitsFunctionsScrollWidthAndTemplate) {
  struct Case {
    const char* picture;
    const char* functions;
    const char* templ;
    int scroll;
  };
  const Case cases[] = {
      {"@!", "!", "", 0},
      {"@K@!", "K!", "", 0},
      {"@k", "K", "", 0},
      {"@S45", "S", "", 45},
      {"@K@S40", "KS", "", 40},
      {"@K (999) 999-9999", "K", "(999) 999-9999", 0},
      {"(999) 999-9999", "", "(999) 999-9999", 0},
      {"#####.##", "", "#####.##", 0},
      {"", "", "", 0},
  };
  for (const Case& c : cases) {
    Picture p = parsePicture(c.picture);
    EXPECT_EQ(p.functions, c.functions) << c.picture;
    EXPECT_EQ(p.templ, c.templ) << c.picture;
    EXPECT_EQ(p.scrollWidth, c.scroll) << c.picture;
  }
}

// In a text template a literal covers the character at its own position, so "abcdef" under !!-!!
// shows AB-DE and loses the c as well as the f. A scroll width does not shorten the text: @S10
// still gives all of it.
TEST(FormatValue, EveryPictureOfTheSystem) {
  DateSettings dates{"mm/dd/yy", 2026};
  // The date pattern also sets the width: a blank date takes 8 characters with the first settings
  // and 10 with these.
  DateSettings longYears{"mm/dd/yyyy", 2026};
  struct Case {
    Value value;
    // When empty, the value's type picks the layout: 42 and 3.5 both fill ten places, the second
    // with two decimals, a date follows the date pattern and true shows as T.
    const char* picture;
    const char* shown;
    const DateSettings* dates;
  };
  // Numbers are rounded to the template's decimals before the width is judged: 99999.995 becomes
  // 100000.00, one digit too many for #####.##, so its digit slots turn into asterisks while the
  // point stays. A minus sign uses up a slot, so -5 fits 999 and -100 does not. A comma with no
  // digit to its left turns blank, whereas the brackets and the dash of a phone number stay.
  const Case cases[] = {
      // texts
      {Value("abc def"), "@!", "ABC DEF", &dates},
      {Value("abc "), "@K@!", "ABC ", &dates},
      {Value("Mixed "), "@K", "Mixed ", &dates},
      {Value("Mixed"), "", "Mixed", &dates},
      {Value("a long description that scrolls"), "@S10", "a long description that scrolls", &dates},
      {Value("abcdef"), "!!-!!", "AB-DE", &dates},
      {Value("ab"), "@K XXXX", "ab  ", &dates},
      // numbers through digit templates: right-aligned, literals kept, asterisks on overflow
      {Value(5551234567.0), "(999) 999-9999", "(555) 123-4567", &dates},
      {Value(1234567), "(999) 999-9999", "(   ) 123-4567", &dates},
      {Value(0), "(999) 999-9999", "(   )    -   0", &dates},
      {Value(5551234567.0), "(###) ###-####", "(555) 123-4567", &dates},
      {Value(55512345678.0), "(999) 999-9999", "(***) ***-****", &dates},
      {Value(1234.5), "#####.##", " 1234.50", &dates},
      {Value(0.5), "#####.##", "    0.50", &dates},
      {Value(-12.345), "#####.##", "  -12.35", &dates},
      {Value(123456.78), "#####.##", "*****.**", &dates},
      {Value(99999.995), "#####.##", "*****.**", &dates},
      {Value(1234.5), "99999.99", " 1234.50", &dates},
      {Value(7), "9", "7", &dates},
      {Value(12), "9", "*", &dates},
      {Value(80), "999", " 80", &dates},
      {Value(-5), "999", " -5", &dates},
      {Value(-100), "999", "***", &dates},
      {Value(42), "9999", "  42", &dates},
      {Value(42), "9999999999", "        42", &dates},
      {Value(3), "9999999999999999999999", "                     3", &dates},
      {Value(1234), "9,999", "1,234", &dates},
      {Value(12), "9,999", "   12", &dates},
      {Value(0), "@Z 999", "   ", &dates},
      {Value(5), "@B 999", "5  ", &dates},
      {Value(42), "", "        42", &dates},
      {Value(3.5), "", "      3.50", &dates},
      // dates
      {Value(ymd(2025, 1, 15)), "@D", "01/15/25", &dates},
      {Value(ymd(2025, 1, 15)), "", "01/15/25", &dates},
      {Value(ymd(1999, 12, 31)), "@D", "12/31/1999", &longYears},
      {Value(Date{}), "@D", "  /  /  ", &dates},
      {Value(Date{}), "@D", "  /  /    ", &longYears},
      // logicals
      {Value(true), "Y", "Y", &dates},
      {Value(false), "Y", "N", &dates},
      {Value(true), "L", "T", &dates},
      {Value(false), "L", "F", &dates},
      {Value(true), "", "T", &dates},
      {Value(), "@!", "", &dates},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatValue(c.value, c.picture, *c.dates), c.shown) << "picture \"" << c.picture << "\"";
}

// Without a template in the picture, one is derived from the value: a text gets one slot per
// character, ! or X depending on the functions, and a date gets a 9 for each digit of the date
// pattern.
TEST(EditHelpers, TemplateMarksTheTypingPositions) {
  DateSettings dates{"mm/dd/yy", 2026};
  DateSettings longYears{"mm/dd/yyyy", 2026};
  EXPECT_EQ(editTemplate(Value("abc"), parsePicture("@K@!"), dates), "!!!");
  EXPECT_EQ(editTemplate(Value("abcd"), parsePicture("@K"), dates), "XXXX");
  EXPECT_EQ(editTemplate(Value(0), parsePicture("(999) 999-9999"), dates), "(999) 999-9999");
  EXPECT_EQ(editTemplate(Value(Date{}), parsePicture("@D"), dates), "99/99/99");
  EXPECT_EQ(editTemplate(Value(Date{}), parsePicture("@D"), longYears), "99/99/9999");
  EXPECT_EQ(editTemplate(Value(false), parsePicture("Y"), dates), "Y");
  // The template is as long as the shown text, position for position.
  Value phone(5551234567.0);
  EXPECT_EQ(editTemplate(phone, parsePicture("(999) 999-9999"), dates).size(),
            formatValue(phone, "(999) 999-9999", dates).size());

  // The point and the comma count as literals like the brackets, so only the seven # positions of
  // #####.## take typing.
  for (char c : std::string("9#!ANXYL")) EXPECT_TRUE(isEditSlot(c)) << c;
  for (char c : std::string("()- ./,")) EXPECT_FALSE(isEditSlot(c)) << c;
}

// The result is the character to store, or nullopt when the key is refused. A 9 slot refuses the
// minus sign that # accepts, and Y and L take small letters but store capitals.
TEST(EditHelpers, TypedCharacterUnderEachSlot) {
  struct Case {
    char slot;
    char typed;
    // Raises letters in an X slot; a ! slot raises them even when this is false.
    bool upper;
    std::optional<char> becomes;
  };
  const Case cases[] = {
      {'9', '5', false, '5'},       {'9', 'a', false, std::nullopt}, {'9', '-', false, std::nullopt},
      {'#', '-', false, '-'},       {'#', ' ', false, ' '},          {'#', 'x', false, std::nullopt},
      {'Y', 'y', false, 'Y'},       {'Y', 'n', false, 'N'},          {'Y', 't', false, std::nullopt},
      {'L', 't', false, 'T'},       {'L', 'F', false, 'F'},          {'L', 'y', false, std::nullopt},
      {'!', 'a', false, 'A'},       {'X', 'a', true, 'A'},           {'X', 'a', false, 'a'},
      {'X', '\x82', false, '\x82'}, {'(', '5', false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptTyped(c.slot, c.typed, c.upper), c.becomes) << c.slot << " " << c.typed;
}

TEST(EditHelpers, ValueFromTextKeepsTheType) {
  DateSettings dates{"mm/dd/yy", 2026};
  struct Case {
    const char* shown;
    // Supplies the type of the result and, for texts, its length: "abc" read against five
    // characters is padded to "abc  ", and "abcdef" against three is cut to "abc". A blank number
    // reads as 0, not as the 7 given here, and a blank date stays a date while an impossible one
    // becomes nil.
    Value like;
    const char* picture;
    Value expected;
  };
  const Case cases[] = {
      {"(555) 123-4567", Value(0), "(999) 999-9999", Value(5551234567.0)},
      {"(   ) 123-4567", Value(0), "(999) 999-9999", Value(1234567)},
      {"   12.50", Value(0), "#####.##", Value(12.5)},
      {"  -12.50", Value(0), "#####.##", Value(-12.5)},
      {"  1 2", Value(0), "#####", Value(12)},
      {"     ", Value(7), "#####", Value(0)},
      {"*****.**", Value(123456.78), "#####.##", Value(123456.78)},  // overflow keeps the value
      {"01/15/25", Value(Date{}), "@D", Value(ymd(2025, 1, 15))},
      {"  /  /  ", Value(ymd(2025, 1, 15)), "@D", Value(Date{})},
      {"02/30/25", Value(Date{}), "@D", Value()},  // impossible: nil
      {"abc", Value("xxxxx"), "@K", Value("abc  ")},
      {"abcdef", Value("xxx"), "@K", Value("abc")},
      {"abc", Value("xxx"), "@K@!", Value("ABC")},
      {"Y", Value(false), "Y", Value(true)},
      {"N", Value(true), "Y", Value(false)},
      {"T", Value(false), "L", Value(true)},
  };
  for (const Case& c : cases) EXPECT_EQ(valueFromText(c.shown, c.like, c.picture, dates), c.expected) << c.shown;
}

// Holds for numbers that fit their picture and have no more decimals than it shows; rounding or
// asterisks would lose digits.
TEST(EditHelpers, NumbersSurviveTheRoundTrip) {
  DateSettings dates{"mm/dd/yy", 2026};
  struct Case {
    double n;
    const char* picture;
  };
  const Case cases[] = {{5551234567.0, "(999) 999-9999"},
                        {1234.5, "#####.##"},
                        {-999.99, "#####.##"},
                        {80, "999"},
                        {7, "9"},
                        {1234, "9,999"},
                        {0, "9999"}};
  for (const Case& c : cases) {
    std::string shown = formatValue(Value(c.n), c.picture, dates);
    // Value(0) is passed rather than the number itself, because asterisks give back the value
    // passed in and an overflow would then go unnoticed.
    EXPECT_EQ(valueFromText(shown, Value(0), c.picture, dates), Value(c.n)) << c.picture << " " << shown;
  }
}

// The whole-number part grows to the left while decimals and comma grouping are kept, so 1234567
// under 9,999 gains a second comma. The result can be longer than the picture, so a caller must
// not count on a fixed width.
TEST(FormatWidened, ANumberTooWideForItsPictureGetsTheDigitsItNeeds) {
  DateSettings dates{"mm/dd/yy", 2026};
  struct Case {
    Value v;
    const char* picture;
    const char* expected;
  };
  const Case cases[] = {
      {Value(42), "999999", "    42"},  // a number that fits shows as formatValue shows it
      {Value(1234567), "999999", "1234567"},
      {Value(12345), "9,999", "12,345"},
      {Value(1234567), "9,999", "1,234,567"},
      {Value(123456.5), "#####.##", "123456.50"},
      {Value(-123456.5), "#####.##", "-123456.50"},
      {Value(1234567.25), "99,999.99", "1,234,567.25"},
      {Value(1234567), "@Z 99999", "1234567"},
      {Value("ABCDEFG"), "999", "ABC"},  // only numbers widen
  };
  for (const Case& c : cases) EXPECT_EQ(formatWidened(c.v, c.picture, dates), c.expected) << c.picture;
}

}  // namespace
}  // namespace kv::values
