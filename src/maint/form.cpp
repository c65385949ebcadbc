// The field loop of every maintenance form; see form.h.
//
// Tables are reselected by name (store::ZOF) instead of keeping work-area pointers across calls
// into other screens: a lookup, a code table's edit screen or a nested browse selects its own
// table and may open or close others.
#include "maint/form.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "maint/messages.h"
#include "platform/keys.h"
#include "screen/alerts.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/memo_editor.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "screen/yes_no.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

namespace {

using FieldKind = FormField::Kind;
using values::Value;

// The comments window and the editing area inside it.
constexpr int kMemoTop = 5, kMemoLeft = 5, kMemoBottom = 19, kMemoRight = 75;
constexpr int kMemoLineLength = 60;

Value copyOf(const screen::EditCopies& copies, std::string_view field) {
  const Value* v = copies.find(field);
  return v ? *v : Value();
}

class FieldLoop {
 public:
  explicit FieldLoop(FormSession& s) : s_(s), fields_(numberedFields(s.form)) {
    for (const FormField* f : fields_) {
      markerRows_.push_back(f->markRow);
      markerCols_.push_back(f->markCol);
    }
  }

  char run() {
    for (;;) {
      if (!s_.walks()) screen::setFieldNumber(screen::ZEDITNO(markerRows_, markerCols_));
      const int n = screen::fieldNumber();
      if (n >= 1 && n <= static_cast<int>(fields_.size())) {
        if (!field(n, *fields_[static_cast<std::size_t>(n - 1)])) return 'C';
        continue;
      }
      const char answer = atEnd();
      if (answer == 'A' || answer == 'C') return answer;
      if (s_.walks()) screen::setFieldNumber(1);  // a pick goes back to the field pick
    }
  }

 private:
  // Field n by its kind; false when Esc on the first field of a walk cancels the screen.
  bool field(int n, const FormField& f) {
    switch (f.kind) {
      case FieldKind::Pick: pickLetter(f); return true;
      case FieldKind::Memo:
        screen::ZSETGET();
        editMemo(f);
        return true;
      case FieldKind::Screen:
        if (!s_.adding()) openScreen(f);
        screen::ZSETGET();
        return true;
      default: break;
    }
    s_.edit.set(f.name, screen::ZGET(getArgs(f, s_.edit)));
    if (n == 1 && s_.walks() && escaped()) return false;
    if (f.lookup && (!s_.adding() || screen::fieldNumber() > n)) lookUp(n, f, *f.lookup);
    if (f.check) f.check(s_, n);
    return true;
  }

  // The end of the fields: the form's own check, then whether anything changed and the
  // "Action" question.
  char atEnd() {
    if (s_.form.beforeAction) {
      const char answer = s_.form.beforeAction(s_);
      if (answer) return answer;
    }
    table::WorkArea* a = s_.adding() ? nullptr : selectTable(s_);
    if (a) (void)a->goTo(s_.rec);
    return endOfFields(a, s_.adding(), s_.edit);
  }

  void showField(const FormField& f) { showFormValue(f, copyOf(s_.edit, f.name)); }

  void pickLetter(const FormField& f) {
    const FormPick& pick = *f.pick;
    screen::PopArgs args;
    args.row = f.row;
    args.col = f.col;
    args.items = pick.items;
    args.top = pick.top;
    args.left = pick.left;
    args.title = pick.title;
    args.current = copyOf(s_.edit, f.name);
    args.escapable = true;
    args.width = 1;
    args.help = pick.help;
    const Value letter = screen::ZPOP(args);
    // Esc gives back the item the letter matched, the first one for an empty letter, so a new
    // record never stores a blank letter. Only a stored letter that matches no item comes back
    // blank after Esc; it stays as it was rather than be erased by a key meant to leave.
    const bool blank = letter.isText() && screen::trim(letter.text()).empty();
    if (letter.isText() && !(blank && escaped())) s_.edit.set(f.name, letter);
    showField(f);
  }

  void editMemo(const FormField& f) {
    platform::ScreenBuffer& screenCells = screen::buffer();
    const std::string saved = screenCells.save(0, 0, 24, 79);
    screen::ZFIXCOLOR(s_.window);
    const int memoWindow = screen::ZNEWWINDOW(2, kMemoTop, kMemoLeft, kMemoBottom, kMemoRight);
    screen::WordArgs word;
    const Value text = copyOf(s_.edit, f.name);
    word.text = text.isText() ? text.text() : std::string();
    word.top = kMemoTop + 1;
    word.left = kMemoLeft + 1;
    word.bottom = kMemoBottom - 1;
    word.right = kMemoRight - 1;
    word.editable = true;
    word.lineLength = kMemoLineLength;
    word.ownWindow = false;
    s_.edit.set(f.name, Value(screen::ZWORD(word)));
    screen::ZREVWINDOW(memoWindow);
    screenCells.restore(0, 0, 24, 79, saved);
  }

  // A position leading to another screen: refused while the edit copies differ from the
  // record; otherwise the other screen runs over the dimmed form, and the copies are read
  // again from the record afterwards.
  void openScreen(const FormField& f) {
    table::WorkArea* a = selectTable(s_);
    if (a) (void)a->goTo(s_.rec);
    if (a && screen::ZCHANGED(s_.edit, recordView(*a))) {
      ZERRMESS(message::ChangesNotAccepted);
      return;
    }
    screen::ZFIXCOLOR(s_.window);
    f.open(s_.edit);
    if ((a = selectTable(s_))) {
      (void)a->goTo(s_.rec);
      loadSession(s_, *a);
    }
    drawForm(s_, true);
  }

  // After a code field: the lookup in the code table, and when the code is not there the offer
  // to add it.
  void lookUp(int n, const FormField& f, const FormLookup& lk) {
    const Value code = copyOf(s_.edit, f.name);
    store::ZOF(lk.table, {lk.index});
    int level = 0;
    browse::ZBROWSE(level, lk.title, lk.silent ? "" : "BA", 8, 6, 3, "", code, lk.help,
                    lk.silent ? Value("N") : Value());
    const bool exact = screen::ZWINSTATIC(screen::slot::ExactMatch).logical();
    const bool cancelled = escaped();
    table::WorkArea* codes = store::area(lk.table);
    const bool atEnd = !codes || codes->eof();
    std::optional<Value> chosen;
    screen::EditCopies copied;
    if (!atEnd) {
      chosen = codes->value(lk.codeField);
      for (const std::string& name : lk.copies) copied.set(name, codes->value(name));
    }
    table::WorkArea* own = selectTable(s_);

    const std::string typed = code.isText() ? code.text() : std::string();
    if (cancelled && (exact || screen::trim(typed).empty()) && (s_.adding() || lk.silent)) {
      if (s_.adding()) screen::setFieldNumber(n);
      return;
    }
    if (atEnd && !exact) {
      offerToAdd(n, f, lk, typed);
      return;
    }
    if (chosen && chosen->isText()) {
      const std::string text = lk.capitals ? table::upperAscii(chosen->text()) : chosen->text();
      s_.edit.set(f.name, own ? fittedText(*own, f.name, text) : Value(text));
      showField(f);
      for (const std::string& name : lk.copies) {
        s_.edit.set(name, copyOf(copied, name));
        for (const FormField& other : s_.form.fields)
          if (&other != &f && table::upperAscii(other.name) == table::upperAscii(name)) showField(other);
      }
    }
  }

  // A code not on file: added through the code table's edit screen when the user agrees; a
  // change that does not add it gets its code as read back.
  void offerToAdd(int n, const FormField& f, const FormLookup& lk, const std::string& typed) {
    if (askToAdd()) {
      if (!lk.silent) screen::ZFIXCOLOR(s_.window);
      if (lk.addCode) lk.addCode(EditMode::Add, typed);
      (void)selectTable(s_);
      drawForm(s_, true);
    } else if (!s_.adding()) {
      s_.edit.set(f.name, copyOf(s_.asRead, f.name));
      showField(f);
    }
    if (s_.adding()) screen::setFieldNumber(n);
    else if (lk.silent) screen::console().clearKeys();
    else (void)screen::console().putKey(key::Enter);  // the field pick takes the same field again
  }

  // Alert tones, then Yes/No with the key bar off; the field number is left as it is.
  static bool askToAdd() {
    screen::ZALERT();
    KeyBarScope noBar(false);
    return screen::askYesNo("Not on file. Add it?");
  }

  FormSession& s_;
  std::vector<const FormField*> fields_;
  std::vector<int> markerRows_, markerCols_;
};

}  // namespace

FormField dataField(std::string name, int row, int col, std::string picture, std::string prompt, std::string help) {
  FormField f;
  f.name = std::move(name);
  f.row = f.markRow = row;
  f.col = col;
  f.markCol = col - 3;
  f.picture = std::move(picture);
  f.prompt = std::move(prompt);
  f.help = std::move(help);
  return f;
}

std::vector<const FormField*> numberedFields(const Form& form) {
  std::vector<const FormField*> out;
  for (const FormField& f : form.fields)
    if (f.kind != FieldKind::Shown) out.push_back(&f);
  return out;
}

std::vector<std::string> writeOrder(const Form& form) {
  std::vector<std::string> order;
  const auto add = [&order](const std::string& name) {
    for (const std::string& had : order)
      if (table::upperAscii(had) == table::upperAscii(name)) return;
    order.push_back(name);
  };
  for (const FormField& f : form.fields)
    if (!f.name.empty()) add(f.name);
  for (const FormField& f : form.fields)
    if (f.lookup)
      for (const std::string& name : f.lookup->copies) add(name);
  return order;
}

screen::GetArgs getArgs(const FormField& f, const screen::EditCopies& edit) {
  screen::GetArgs args;
  args.row = f.row;
  args.col = f.col;
  args.value = copyOf(edit, f.name);
  args.message = f.prompt;
  args.picture = f.picture;
  args.validation = f.validation;
  args.helpId = f.help;
  return args;
}

table::WorkArea* selectTable(const FormSession& s) {
  store::ZOF(s.table);
  return store::area(s.table);
}

values::Value fittedText(const table::WorkArea& area, std::string_view field, std::string_view text) {
  const int i = area.fieldIndex(field);
  if (i < 0) return Value(std::string(text));
  return Value(screen::padRight(text, static_cast<std::size_t>(area.fields()[static_cast<std::size_t>(i)].width)));
}

bool codeTaken(const FormSession& s, std::string_view field) {
  const Value* code = s.edit.find(field);
  table::WorkArea* area = selectTable(s);
  if (!code || !code->isText() || !area) return false;
  const bool found = area->seek(table::upperAscii(code->text())) && area->found();
  const bool taken = found && (s.adding() || area->recno() != s.rec);
  (void)area->goTo(s.rec);
  return taken;
}

void loadSession(FormSession& s, const table::WorkArea& area) {
  s.rec = area.recno();
  s.edit = {};
  s.asRead = {};
  loadCopies(area, s.adding(), s.edit, s.adding() ? nullptr : &s.asRead);
}

char runFields(FormSession& s) { return FieldLoop(s).run(); }

void releaseRecord(const FormSession& s) {
  if (table::WorkArea* a = selectTable(s)) {
    (void)a->goTo(s.rec);
    (void)a->unlockRecord();
  }
}

bool writeRecord(FormSession& s, const std::vector<std::string>& indexes) {
  table::WorkArea* a = selectTable(s);
  if (!a) return false;
  if (indexes.empty()) return storeRecord(*a, s.adding(), s.rec, writeOrder(s.form), s.edit);
  bool written = false;
  if (store::ZSETINDEX(*a, indexes)) {
    written = storeRecord(*a, s.adding(), s.rec, writeOrder(s.form), s.edit);
  } else {
    releaseRecord(s);
  }
  (void)store::ZSETINDEX(*a, {});
  return written;
}

EditOutcome editRecord(const Form& form, EditMode mode, const std::string& table,
                       const std::function<void(FormSession&, const table::WorkArea&)>& start) {
  if (!store::area(table)) return EditOutcome::NotShown;  // the caller's open failed and was reported
  FormSession s(form, mode, table);
  table::WorkArea* area = selectTable(s);
  if (!s.adding() && !lockForEdit(*area)) return EditOutcome::NotShown;

  FieldNumberScope fieldNo(1);
  KeyBarScope keyBar(s.walks());
  loadSession(s, *area);
  if (start) start(s, *area);
  drawForm(s, false);

  EditOutcome outcome = EditOutcome::NotWritten;
  if (runFields(s) == 'A') {
    if (writeRecord(s, {})) outcome = EditOutcome::Written;
  } else {
    releaseRecord(s);
  }
  screen::ZREVWINDOW(s.window);
  return outcome;
}

}  // namespace kv::maint
