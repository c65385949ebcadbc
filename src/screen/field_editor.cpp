// ZGET: one field of a form. The edit buffer (edit_field.h) does what a key does to the text; this
// file runs the steps around it: the prompt, reading keys through the key wait, which keys end
// the field (also in the browse context), the validation, moving the form's field number by the
// key that ended the field, and skip mode, in which a field runs only its validation.
//
// While the field is edited it is drawn in the enhanced half of its colour, with the cursor at the
// edit position; once left it shows its value through the picture in the standard half.
#include "screen/field_editor.h"

#include <algorithm>

#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/edit_field.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "values/picture.h"

namespace kv::screen {

using values::Value;

namespace {

// A text is always edited with K: the first typed key replaces it.
std::string editPicture(const Value& value, const std::string& picture) {
  if (!value.isText()) return picture;
  if (picture.empty()) return "@K";
  if (picture.find('@') != std::string::npos) return "@K" + picture;
  return "@K " + picture;
}

// The value as a form shows it outside an edit: through the picture, an "@S" picture only its
// first n characters.
void showValue(int row, int col, const Value& value, const std::string& picture, std::uint8_t attr) {
  values::Picture pic = values::parsePicture(picture);
  std::string text = values::formatValue(value, pic, dateSettings());
  if (pic.scrollWidth > 0 && static_cast<int>(text.size()) > pic.scrollWidth)
    text.resize(static_cast<std::size_t>(pic.scrollWidth));
  sayAttr(row, col, text, attr);
}

void showEditing(int row, int col, const EditField& field, std::uint8_t attr) {
  sayAttr(row, col, field.visible(), attr);
  setCursor(row, col + field.cursor() - field.offset());
}

bool isBrowseKey(int k) {
  switch (k) {
    case key::Right:
    case key::Left:
    case key::Ins:
    case key::End:
    case key::Del:
    case key::Enter:
    case key::Home:
    case key::Up:
    case key::Down:
    case key::CtrlRight:
    case key::CtrlLeft: return true;
    default: return k == rt().settings.number(slot::AltIndexKey);
  }
}

bool endsField(int k) {
  const Settings& s = rt().settings;
  return k == s.number(slot::NextKey) || k == s.number(slot::SelectKey) || k == s.number(slot::PageDownKey) ||
         k == s.number(slot::CancelKey) || k == s.number(slot::PrevKey) || k == s.number(slot::PageUpKey);
}

struct FieldEnd {
  int key = 0;
  bool browseUpDown = false;  // Up or Down in the browse context: the edit is dropped
};

// Reads keys into the field until one ends it. An impossible date is sent back to its start
// whatever the key, so it cannot be left.
FieldEnd readField(EditField& field, const GetArgs& args, int row, int col, std::uint8_t attr, bool browse) {
  Runtime& r = rt();
  const Settings& s = r.settings;
  for (;;) {
    showEditing(row, col, field, attr);
    int k = keyWait({args.helpId, 0, true});
    bool ended = false;
    if (hasHotKey(k)) {
      // The wait hands back a hot key only when its action asked to end the wait: a browse
      // field inside the action was ended by a browse key. Outside a browse it means nothing.
      if (!browse) continue;
      ended = true;
    } else if (browse && isBrowseKey(k)) {
      r.editor.browseEndKey = k;
      r.keyWait.exitRequest = k;
      ended = true;
    } else if (endsField(k)) {
      ended = true;
    } else if (field.apply(k, r.keyWait.insertMode) == EditResult::PastEnd) {
      if (r.dialog.fieldBeep && r.os.sound) r.os.sound->tone(600, 1);
      ended = !r.editor.confirm;
    }
    if (!ended) continue;
    if (browse && (k == s.number(slot::PrevKey) || k == s.number(slot::NextKey))) return {k, true};
    if (field.impossibleDate()) {
      field.toStart();
      continue;
    }
    return {k, false};
  }
}

}  // namespace

Value ZGET(const GetArgs& args) {
  Runtime& r = rt();
  EditorState& ed = r.editor;
  Settings& s = r.settings;

  const Value atCall = args.value;
  const std::string picture = editPicture(args.value, args.picture);
  const int row = args.row;
  const int col = args.row == ZMSGLINE() ? 3 + static_cast<int>(args.message.size()) : args.col;
  if (!ed.fieldNo) ed.fieldNo = 1;
  const bool browse = s.text(slot::HelpContext) == "ZBROWSE";
  const std::string colour = args.colour.empty() ? s.text(slot::StandardColour) : args.colour;
  const int esc = s.number(slot::CancelKey), up = s.number(slot::PrevKey), pgUp = s.number(slot::PageUpKey),
            pgDn = s.number(slot::PageDownKey);

  Value value = atCall;
  std::optional<Value> firstShown;
  // Skip mode is only ever started by PgDn, so a field that is skipped counts as left with it.
  int lastKey = pgDn;
  for (;;) {
    if (!s.flag(slot::FastForward)) {
      if (!args.message.empty()) {
        // A kept message stands until the user presses a key; the prompt then takes its place
        // and the key goes to the field.
        if (!keptMessage().empty()) {
          say(ZMSGLINE(), 0, padRight("  " + keptMessage(), 80));
          (void)console().waitKey(-1);
          forgetKeptMessage();
        }
        sayIn(ZMSGLINE(), 0, padRight("  " + args.message, 78), s.text(slot::MessageColour));
        setColour(s.text(slot::StandardColour));
      }
      EditField field(value, picture, dateSettings());
      if (!firstShown) firstShown = field.value();
      FieldEnd end = readField(field, args, row, col, attrOf(colour, true), browse);
      lastKey = end.key;
      if (end.browseUpDown) {
        showValue(row, col, *firstShown, args.picture, attrOf(colour));
        return *firstShown;
      }
      value = field.value();
      showValue(row, col, value, args.picture, attrOf(colour));
    }
    if (browse && hasHotKey(lastKey)) break;  // a hot key ended it: no validation
    if (lastKey != esc && lastKey != up && lastKey != pgUp && args.validation && !args.validation(value)) {
      value = atCall;
      s.set(slot::FastForward, false);
      continue;
    }
    break;
  }

  if (ed.keyBar && !browse) {
    int n = *ed.fieldNo;
    if (lastKey == s.number(slot::NextKey) || lastKey == s.number(slot::SelectKey)) ++n;
    else if (lastKey == up) n = std::max(1, n - 1);
    else if (lastKey == pgUp) n = 1;
    else if (lastKey == pgDn) {
      // The validation, when there is one, has just accepted the value.
      s.set(slot::FastForward, true);
      ++n;
    } else if (lastKey != esc) ++n;
    ed.fieldNo = n;
  }
  s.set(slot::FurthestField, *ed.fieldNo);

  Value result = value;
  if (lastKey == esc || (firstShown && value == *firstShown)) {
    result = atCall;
    showValue(row, col, atCall, args.picture, args.colour.empty() ? standardAttr() : attrOf(args.colour));
  }
  if (!s.flag(slot::FastForward)) clearMessageLine();
  else if (!args.colour.empty()) showValue(row, col, result, args.picture, attrOf(args.colour));
  return result;
}

}  // namespace kv::screen
