// The software and hardware screens run the same steps over different tables; see entry_form.h.
//
// Tables are always reselected by name (store::ZOF) instead of keeping work-area pointers across
// calls into other screens: a lookup or a code table's edit screen selects its own table and may
// open or close others.
#include "maint/entry_form.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/memo_editor.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "table/field.h"
#include "values/picture.h"

namespace kv::maint {

namespace {

using FieldKind = FormField::Kind;
using screen::rt;
using screen::slot::ExactMatch;
using values::Value;

// The form window and its columns, the same for every entry form.
constexpr int kTop = 1, kLeft = 5, kBottom = 20, kRight = 73;
constexpr int kTitleRow = 2, kTitleCol = 29, kSeparatorRow = 3;
constexpr int kLabelCol = 7, kValueCol = 27, kMarkerCol = 24;
// The comments window and the editing area inside it.
constexpr int kMemoTop = 5, kMemoLeft = 5, kMemoBottom = 19, kMemoRight = 75;
constexpr int kMemoLineLength = 60;
constexpr std::size_t kSysNoWidth = 15;

Value copyOf(const screen::EditCopies& copies, std::string_view field) {
  const Value* v = copies.find(field);
  return v ? *v : Value();
}

std::string shownText(const FormField& f, const Value& v) {
  if (f.kind == FieldKind::Memo) return "Memo";
  if (v.isText()) return v.text();
  return values::formatValue(v, f.picture, formDates());
}

void showField(const FormField& f, const Value& v) { showText(f.row, kValueCol, shownText(f, v)); }

// The form's table, selected; nullptr when it is not open (reported when it was opened).
table::WorkArea* selectMain(const EntryForm& form) {
  store::ZOF(form.table);
  return store::currentArea();
}

// Opens a table with its index, or only selects it when some caller has it open already (its
// order is then that caller's).
void openOrSelect(const std::string& table, const std::string& index) {
  if (store::area(table))
    store::ZOF(table);
  else
    store::ZOF(table, {index});
}

std::string indexKey(const std::string& file) {
  const store::IndexDef* def = store::findIndex(file);
  return def ? table::upperAscii(def->expression) : std::string();
}

// The numbered fields (every kind but Shown), in screen order.
std::vector<const FormField*> numbered(const EntryForm& form) {
  std::vector<const FormField*> out;
  for (const FormField& f : form.fields)
    if (f.kind != FieldKind::Shown) out.push_back(&f);
  return out;
}

// --- the steps of one edit screen ------------------------------------------------------------

class EntryEditor {
 public:
  explicit EntryEditor(FormSession& s) : s_(s), form_(s.form), fields_(numbered(s.form)) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      markerRows_.push_back(fields_[i]->row);
      markerCols_.push_back(kMarkerCol);
    }
  }

  // The field loop; returns 'A' (write) or 'C' (cancel).
  char run() {
    for (;;) {
      if (!s_.insert) screen::setFieldNumber(screen::ZEDITNO(markerRows_, markerCols_));
      const int n = screen::fieldNumber();
      if (n >= 1 && n <= static_cast<int>(fields_.size())) {
        if (!editField(n, *fields_[static_cast<std::size_t>(n - 1)])) return 'C';
        continue;
      }
      table::WorkArea* a = s_.insert ? nullptr : selectMain(form_);
      if (a) (void)a->goTo(s_.rec);
      const char answer = endOfFields(a, s_.insert, s_.edit);
      if (answer == 'A' || answer == 'C') return answer;
      if (s_.insert) screen::setFieldNumber(1);  // a change goes back to the field pick
    }
  }

 private:
  // One field by its kind; false when Esc on the first field of a new record cancels it.
  bool editField(int n, const FormField& f) {
    switch (f.kind) {
      case FieldKind::Pick:
        pickLetter(f);
        return true;
      case FieldKind::Memo:
        screen::ZSETGET();
        editComments(f);
        return true;
      default:
        break;
    }
    screen::GetArgs get;
    get.row = f.row;
    get.col = kValueCol;
    get.value = copyOf(s_.edit, f.field);
    get.message = f.message;
    get.picture = f.picture;
    get.helpId = f.help;
    s_.edit.set(f.field, screen::ZGET(get));
    if (n == 1 && s_.insert && escaped()) return false;
    if (f.lookup >= 0 && (!s_.insert || screen::fieldNumber() > n))
      lookUp(n, f, form_.lookups[static_cast<std::size_t>(f.lookup)]);
    return true;
  }

  void pickLetter(const FormField& f) {
    const FormPick& pick = form_.picks[static_cast<std::size_t>(f.pick)];
    screen::PopArgs args;
    args.row = f.row;
    args.col = kValueCol;
    args.items = pick.items;
    args.top = pick.top;
    args.left = pick.left;
    args.title = pick.title;
    args.current = copyOf(s_.edit, f.field);
    args.escapable = true;
    args.width = 1;
    args.help = pick.help;
    const Value letter = screen::ZPOP(args);
    // Esc gives back the item the letter matched, the first one for an empty letter, so a new
    // record never stores a blank type. Only a stored letter that matches no item comes back
    // blank after Esc; it stays as it was rather than be erased by a key meant to leave.
    const bool blank = letter.isText() && screen::trim(letter.text()).empty();
    if (letter.isText() && !(blank && escaped())) s_.edit.set(f.field, letter);
    showField(f, copyOf(s_.edit, f.field));
  }

  void editComments(const FormField& f) {
    platform::ScreenBuffer& screenCells = screen::buffer();
    const std::string saved = screenCells.save(0, 0, 24, 79);
    screen::ZFIXCOLOR(s_.window);
    const int xxy = screen::ZNEWWINDOW(2, kMemoTop, kMemoLeft, kMemoBottom, kMemoRight);
    screen::WordArgs word;
    const Value text = copyOf(s_.edit, f.field);
    word.text = text.isText() ? text.text() : std::string();
    word.top = kMemoTop + 1;
    word.left = kMemoLeft + 1;
    word.bottom = kMemoBottom - 1;
    word.right = kMemoRight - 1;
    word.editable = true;
    word.lineLength = kMemoLineLength;
    word.ownWindow = false;
    s_.edit.set(f.field, Value(screen::ZWORD(word)));
    screen::ZREVWINDOW(xxy);
    screenCells.restore(0, 0, 24, 79, saved);
  }

  // After a code field: the showing lookup in the code table, and when the code is not there the
  // offer to add it.
  void lookUp(int n, const FormField& f, const FormLookup& lk) {
    const Value code = copyOf(s_.edit, f.field);
    store::ZOF(lk.table, {lk.index});
    int level = 0;
    browse::ZBROWSE(level, lk.title, "BA", 8, 6, 3, "", code, lk.help);
    const bool exact = screen::ZWINSTATIC(ExactMatch).logical();
    const bool cancelled = escaped();
    table::WorkArea* codes = store::area(lk.table);
    const bool atEnd = !codes || codes->eof();
    std::optional<Value> chosen;
    if (!atEnd) chosen = codes->value(lk.codeField);
    (void)selectMain(form_);

    const std::string typed = code.isText() ? code.text() : std::string();
    if (s_.insert && cancelled && (exact || screen::trim(typed).empty())) {
      screen::setFieldNumber(n);
      return;
    }
    if (atEnd && !exact) {
      if (askToAdd()) {
        screen::ZFIXCOLOR(s_.window);
        if (lk.addWithCode) lk.addWithCode(1, typed);
        (void)selectMain(form_);
        form_.show(s_, true);
      } else if (!s_.insert) {
        s_.edit.set(f.field, copyOf(s_.asRead, f.field));
        showField(f, copyOf(s_.edit, f.field));
      }
      if (s_.insert)
        screen::setFieldNumber(n);
      else
        (void)screen::console().putKey(key::Enter);  // the field pick takes the same field again
      return;
    }
    if (chosen && chosen->isText()) {
      const Value value = lk.capitals ? Value(table::upperAscii(chosen->text())) : *chosen;
      s_.edit.set(f.field, value);
      showField(f, value);
    }
  }

  // Alert tones, then Yes/No with the key bar off; the field number is left as it is.
  static bool askToAdd() {
    screen::ZALERT();
    KeyBarScope noBar(false);
    return screen::askYesNo("Not on file. Add it?");
  }

  FormSession& s_;
  const EntryForm& form_;
  std::vector<const FormField*> fields_;
  std::vector<int> markerRows_, markerCols_;
};

// Accept: appends (add) or relocks (change) and writes the edit copies with every index file
// open, then releases the record and closes the index files.
void writeRecord(FormSession& s) {
  table::WorkArea* a = selectMain(s.form);
  if (!a) return;
  if (!store::ZSETINDEX(s.form.indexes)) {
    // Written without every index the record would be missing from an order; nothing is
    // written (the failure was shown) and the record's lock is given up.
    (void)a->goTo(s.rec);
    (void)a->unlockRecord();
    return;
  }
  (void)storeRecord(*a, s.insert, s.rec, s.form.writeOrder, s.edit);
  (void)store::ZSETINDEX({});
}

}  // namespace

int drawEntryForm(FormSession& s, bool refresh) {
  screen::Settings& settings = rt().settings;
  const Value exploding = settings.get(screen::slot::Exploding);
  if (refresh) settings.set(screen::slot::Exploding, false);
  {
    platform::DisplayBatch batch(screen::console());
    if (refresh && s.window > 0)
      screen::ZREFWINDOW(s.window);
    else
      s.window = screen::ZNEWWINDOW(2, kTop, kLeft, kBottom, kRight);
    separator(kSeparatorRow, kLeft, kRight, '\xC7', '\xB6');
    label(kTitleRow, kTitleCol, s.form.formTitle);
    for (const FormField& f : s.form.fields) {
      label(f.row, kLabelCol, f.label);
      showField(f, copyOf(s.edit, f.field));
    }
  }
  settings.set(screen::slot::Exploding, exploding);
  return s.window;
}

void loadEntryCopies(FormSession& s, bool insert, std::string_view limit) {
  table::WorkArea* a = selectMain(s.form);
  if (!a) return;
  s.edit = {};
  s.asRead = {};
  if (insert) {
    loadCopies(*a, true, s.edit);
    s.edit.set("sys_no", Value(screen::padRight(limit.substr(0, kSysNoWidth), kSysNoWidth)));
  } else {
    loadCopies(*a, false, s.edit, &s.asRead);
  }
}

bool runEntryEditor(const EntryForm& form, int mode, std::string_view limit) {
  store::OwnerScope owner(form.editor);
  FieldNumberScope fieldNo;
  MemoFlagScope memoFlag;
  FormSession s(form, mode == 1);

  openOrSelect(form.table, form.indexes.front());
  for (const FormLookup& lk : form.lookups) openOrSelect(lk.table, lk.index);
  table::WorkArea* a = selectMain(form);
  if (!a) return false;
  if (!s.insert && !lockForEdit(*a)) return false;

  s.rec = a->recno();
  KeyBarScope keyBar(s.insert);
  form.load(s, s.insert, limit);
  form.show(s, false);
  screen::setFieldNumber(1);

  const char action = EntryEditor(s).run();
  if (action == 'A') {
    writeRecord(s);
  } else if (table::WorkArea* m = selectMain(form)) {
    (void)m->goTo(s.rec);
    (void)m->unlockRecord();
  }
  screen::ZREVWINDOW(s.window);
  return true;
}

void runEntryBrowse(const EntryForm& form, std::string_view limit,
                    bool (*editor)(int mode, std::string_view limit)) {
  store::OwnerScope owner(form.browse);
  store::ZOF(form.table, {form.indexes.front()});
  for (const FormLookup& lk : form.lookups) store::ZOF(lk.table, {lk.index});
  table::WorkArea* a = selectMain(form);
  if (!a) return;
  (void)a->goTop();
  if (!limit.empty()) (void)a->seek(table::upperAscii(limit));

  const std::string usualKey = indexKey(form.indexes.front());
  int level = 0;
  const Value search{std::string()};
  for (;;) {
    if (!selectMain(form)) return;
    const int code = browse::ZBROWSE(level, form.browseTitle, "AED", 8, 6, 3, limit, search, form.browseHelp);
    const table::WorkArea* current = store::currentArea();
    const std::string activeKey = current ? activeIndexKey(*current) : std::string();
    if (code == browse::code::Leave) break;
    if (code == browse::code::Add || code == browse::code::Change) {
      editor(code, limit);
    } else if (code == browse::code::Delete) {
      store::ZDELETE();
    } else {
      continue;
    }
    restoreOrder(form.table, {activeKey == usualKey ? form.indexes.front() : form.indexes.back()});
  }
}

}  // namespace kv::maint
