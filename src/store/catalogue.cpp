/*
 * Holds the system's tables as constant data and answers look-ups in it. buildCatalogue writes out
 * tables, fields and key expressions; catalogue() builds them once, on first use, and findTable
 * and findIndex search that single copy. The reorganisation and list sort rows take their key
 * expressions from it, and between them they name each index exactly once, so both jobs are needed
 * to cover them all. The file list rows, field description rows and printer records are separate
 * literals that repeat its names, so a rename in the catalogue has to be carried into them by
 * hand.
 */
#include "store/catalogue.h"

#include "table/field.h"

namespace kv::store {

namespace {

using table::FieldDef;
using table::FieldList;

// These one-letter helpers fill a FieldDef in the order name, type letter, width, decimals. Only N
// takes decimals, and they are 0 unless given: N("scost", 7, 2) becomes {"scost", 'N', 7, 2}.
FieldDef C(const char* name, int width) { return {name, 'C', width, 0}; }
FieldDef N(const char* name, int width, int dec = 0) { return {name, 'N', width, dec}; }
// Date, logical and memo fields take no width from the caller; it is fixed at 8, 1 and 10.
FieldDef D(const char* name) { return {name, 'D', 8, 0}; }
FieldDef L(const char* name) { return {name, 'L', 1, 0}; }
FieldDef M(const char* name) { return {name, 'M', 10, 0}; }

// Yields 29 fields (4 + 9 + 5 * 3 + 1) with 943 characters between them. The order of the
// push_back calls is the order of the fields in the file.
FieldList fileListFields() {
  FieldList f = {C("filename", 8), C("path", 50), C("program", 8), C("title", 25)};
  // C takes a const char*, so a name computed as a std::string goes straight into the FieldDef.
  for (int i = 1; i <= 9; ++i) f.push_back({"findex" + std::to_string(i), 'C', 8, 0});
  // Each round adds one file, index and relate field together, so the record runs file1, index1,
  // relate1, file2 and so on, not five of each kind in a row.
  for (int i = 1; i <= 5; ++i) {
    f.push_back({"file" + std::to_string(i), 'C', 8, 0});
    f.push_back({"index" + std::to_string(i), 'C', 8, 0});
    f.push_back({"relate" + std::to_string(i), 'C', 100, 0});
  }
  f.push_back(C("delcond", 200));
  return f;
}

// The order inside each entry carries meaning: fields stand in record order, so moving one changes
// the layout, and reorganisedTables keeps just the first index of prnlist, so prnlist0 must stay
// in front of prnlist1.
std::vector<TableDef> buildCatalogue() {
  // Joined keys use whole blank-filled fields: UPPER(sys_no)+UPPER(prodname) is 15 + 25 = 40
  // characters, and the product starts at character 16 however short the number is. For the same
  // reason kProgram is filled to 8 characters, the width of program, when ZADDPATH seeks with it.
  // ZGLOBAL also searches the expression text for a field's name and prefers the earliest
  // position, for example 7 for sys_no and 21 for ptype in UPPER(sys_no)+UPPER(ptype).
  return {
      {"filelist", fileListFields(), {{"filelist", "UPPER(program)"}}},
      {"filespec",
       {C("field_name", 10), C("field_type", 1), N("field_len", 3), C("phrase", 170), C("title", 30), C("program", 8),
        C("filename", 8), N("field_dec", 3), N("phrasel", 3), C("fieldexp", 30), C("fieldmask", 30)},
       {{"filespec", "UPPER(program)+UPPER(filename)"}}},
      {"apireps",
       {C("program", 8), C("filename", 8), C("title", 40), C("identity", 16), C("pcno", 3), C("ohead1", 50),
        C("ohead2", 50), L("compare")},
       {{"apireps", "UPPER(program)+UPPER(filename)"}}},
      {"repspec",
       {C("field_name", 10), C("title", 30), N("order", 3), C("field_type", 1), N("field_len", 3), C("lowerlimit", 40),
        C("upperlimit", 40), C("program", 8), C("filename", 8), C("identity", 16), C("total", 1), L("compare"),
        N("relatelen", 3), C("phrase", 170), N("phrasel", 3), N("field_dec", 3), C("fieldexp", 30), C("fieldmask", 30),
        L("pfield")},
       {{"repspec", "UPPER(program)+UPPER(identity)"}}},
      {"prnlist",
       {C("pcno", 3), C("prnname", 30), N("printern", 1), C("prnreset", 50), C("prnlev1", 50), N("prnw1", 3),
        N("prnlen1", 3), C("prnlev2", 50), N("prnw2", 3), N("prnlen2", 3), C("prnlev3", 50), N("prnw3", 3),
        N("prnlen3", 3), C("outfile", 50), L("browse")},
       {{"prnlist0", "UPPER(pcno)"}, {"prnlist1", "UPPER(pcno)"}}},
      {"system",
       {C("sys_no", 15), C("sys_ser", 15), C("desc", 45), C("name", 30), C("address1", 40), C("address2", 40),
        C("city", 30), C("state", 2), C("zip", 10), N("priphone", 14), N("priext", 4), N("secphone", 14),
        N("secext", 4)},
       {{"system01", "UPPER(sys_no)"}, {"system02", "UPPER(sys_ser)"}, {"system03", "UPPER(name)"}}},
      {"softwre",
       {C("sys_no", 15), C("reg_no", 15), C("prodname", 25), C("desc", 45), C("ptype", 3), C("swtype", 1),
        C("pversion", 6), D("dtpurch"), D("wexpdt"), C("support", 15), C("regflag", 1), N("scost", 7, 2),
        C("dsksize", 5), C("vendor", 15), M("comments")},
       {{"softwre0", "UPPER(sys_no)+UPPER(prodname)"}, {"softwre1", "UPPER(sys_no)+UPPER(ptype)"}}},
      {"hardwre",
       {C("sys_no", 15), C("ser_no", 15), C("reg_no", 15), C("prodname", 25), C("desc", 45), C("dtype", 3),
        D("dtpurch"), D("wexpdt"), C("support", 15), N("scost", 7, 2), C("vendor", 15), C("mfgr", 15), M("comments")},
       {{"hardwre0", "UPPER(sys_no)+UPPER(prodname)"}, {"hardwre1", "UPPER(sys_no)+UPPER(dtype)"}}},
      {"vendor",
       {C("vendor", 15), C("vendname", 35), C("vaddr1", 30), C("vaddr2", 30), C("vcity", 25), C("vstate", 2),
        C("vzip", 10), N("vphone", 14)},
       {{"vendor01", "UPPER(vendor)"}}},
      {"types", {C("mtype", 3), C("tdesc", 40)}, {{"types01", "UPPER(mtype)"}}},
      {"htype", {C("htype", 3), C("tdesc", 40)}, {{"htype01", "UPPER(htype)"}}},
      {"options",
       {C("z_name", 30), C("z_addr", 30), C("z_city", 30), C("z_phone", 13), C("pcno", 4), C("prnname", 30),
        C("prnreset", 50), C("prnlev1", 50), N("prnw1", 3), C("prnlev2", 50), N("prnw2", 3), C("prnlev3", 50),
        N("prnw3", 3)},
       {}},
  };
}

// Both sides are folded, so neither the catalogue nor the caller has to keep to one letter case.
// Nothing is stripped: a path, an extension or a trailing blank makes two names differ.
bool sameName(std::string_view a, std::string_view b) { return table::upperAscii(a) == table::upperAscii(b); }

}  // namespace

// The language runs the initialiser of a local static once, even with several threads calling. The
// vector is const from then on, so the pointers from findTable and findIndex stay valid while the
// program runs.
const std::vector<TableDef>& catalogue() {
  static const std::vector<TableDef> tables = [] {
    // The fields are normalised in this local copy before it becomes the const one. Table names,
    // index file names and key expressions do not go through that step and stay as buildCatalogue
    // spells them.
    std::vector<TableDef> t = buildCatalogue();
    // Field names as table files hold them: in capitals.
    for (TableDef& def : t)
      for (FieldDef& f : def.fields) (void)table::normalizeField(&f);
    return t;
  }();
  return tables;
}

// Takes the bare table name and returns the first match, so a second table of the same name would
// never be reached.
const TableDef* findTable(std::string_view name) {
  for (const TableDef& t : catalogue())
    if (sameName(t.name, name)) return &t;
  return nullptr;
}

// Searches the indexes of all tables without asking which table is meant, so an index file name
// has to be unique in the whole catalogue and not just within its table.
const IndexDef* findIndex(std::string_view file) {
  for (const TableDef& t : catalogue())
    for (const IndexDef& i : t.indexes)
      if (sameName(i.file, file)) return &i;
  return nullptr;
}

// Gives one spec for each name, in the caller's order and with duplicates kept. openIndexes relies
// on this when it adds the files one at a time and takes the caption from the last one added.
// {"vendor01", "other"} gives {"vendor01", "UPPER(vendor)"} and {"other", ""}.
std::vector<table::IndexSpec> indexSpecs(const std::vector<std::string>& files) {
  std::vector<table::IndexSpec> defs;
  for (const std::string& f : files) {
    const IndexDef* def = findIndex(f);
    // The spec carries the name as the caller spelled it, not the catalogue's spelling; only the
    // expression comes from the definition.
    defs.push_back({f, def ? def->expression : std::string()});
  }
  return defs;
}

const std::vector<ReorganisedTable>& reorganisedTables() {
  static const std::vector<ReorganisedTable> rows = [] {
    std::vector<ReorganisedTable> r;
    // This order is its own, not the catalogue's: prnlist comes next to last instead of before
    // system. The tables filelist, filespec, apireps and repspec are absent because listSortRows
    // has them.
    for (const char* name : {"system", "softwre", "hardwre", "vendor", "types", "htype", "prnlist", "options"}) {
      // The pointer is used without a null test, so each name in the list above must be a table of
      // the catalogue.
      const TableDef* t = findTable(name);
      // The index list is copied, so cutting prnlist down to prnlist0 below leaves the catalogue's
      // own entry with both indexes. The options table has no index and gets an empty list.
      ReorganisedTable row{t->name, t->indexes};
      // The second printer index belongs to the report generator's list sort.
      if (row.name == "prnlist") row.indexes.resize(1);
      r.push_back(std::move(row));
    }
    return r;
  }();
  return rows;
}

// Rows start with an empty expression, which is filled in before the list becomes const. prnlist
// appears here with prnlist1, the index that reorganisedTables drops.
const std::vector<ListSortRow>& listSortRows() {
  static const std::vector<ListSortRow> rows = [] {
    // The titles are shown as "Sorting " + title; two are written as joined literals.
    std::vector<ListSortRow> r = {
        {"filelist", "filelist", "", "File List"},
        {"filespec", "filespec", "",
         "File Specif"
         "ications"},
        {"apireps", "apireps", "", "Report List"},
        {"repspec", "repspec", "",
         "Report Specif"
         "ications"},
        {"prnlist", "prnlist1", "", "Printer Setup File"},
    };
    // Copying the expression from the catalogue keeps the key text in one place; prnlist1 gets
    // UPPER(pcno). The result of findIndex is not tested, so a row may only name an index the
    // catalogue defines.
    for (ListSortRow& row : r) row.expression = findIndex(row.index)->expression;
    return r;
  }();
  return rows;
}

// The index names are typed in and not checked against the catalogue. Unused index positions hold
// empty strings, and the options table has no row.
const std::vector<FileListRow>& fileListRows() {
  static const std::vector<FileListRow> rows = {
      {"Hardware Records", "hardwre", "hardwre0", "hardwre1", ""},
      {"Hardware Type", "htype", "htype01", "", ""},
      {"Set Printer", "prnlist", "prnlist0", "", ""},
      {"Software Records", "softwre", "softwre0", "softwre1", ""},
      {"System File", "system", "system01", "system02", "system03"},
      {"Software Type", "types", "types01", "", ""},
      {"Vendor Table", "vendor", "vendor01", "", ""},
  };
  return rows;
}

// Rows follow the field order of the catalogue within each table. The memo fields of hardwre and
// softwre have no row.
const std::vector<FileSpecRow>& fileSpecRows() {
  // The last number, phrasel, is the larger of the title's length and the width of the formatted
  // value, and the phrase pads up to it where the value is narrower. reg_no is 15 wide under the
  // 19 characters of "Registration Number", so it is PADR(reg_no,19) with 19; desc is wider than
  // its title and stays bare with 45. For numbers the mask itself can be made that long, as the 13
  // nines for "Printer Width". A changed title can therefore mean changing the phrase, mask and
  // length too.
  static const std::vector<FileSpecRow> rows = {
      {"hardwre", "sys_no", "System Number", "sys_no", "", 15},
      {"hardwre", "ser_no", "Serial Number", "ser_no", "", 15},
      {"hardwre", "reg_no", "Registration Number", "PADR(reg_no,19)", "", 19},
      {"hardwre", "prodname", "Product Name", "prodname", "", 25},
      {"hardwre", "desc", "Device Description", "desc", "", 45},
      {"hardwre", "dtype", "Device Type", "PADR(dtype,11)", "", 11},
      {"hardwre", "dtpurch", "Date Purchased", "PADR(TRANS(dtpurch,'@D'),14)", "@D", 14},
      {"hardwre", "wexpdt", "Warranty Exparation Date", "PADR(TRANS(wexpdt,'@D'),24)", "@D", 24},
      {"hardwre", "support", "Vendor Support", "support", "", 15},
      {"hardwre", "scost", "Purchased Price", "PADL(TRANS(scost,'#####.##'),15)", "#####.##", 15},
      {"hardwre", "vendor", "Hardware Supplier", "PADR(vendor,17)", "", 17},
      {"hardwre", "mfgr", "Manufacture", "mfgr", "", 15},
      {"htype", "htype", "Hardware Type", "PADR(htype,13)", "", 13},
      {"htype", "tdesc", "Hardware Type Description", "tdesc", "", 40},
      {"prnlist", "pcno", "Printer ID", "PADR(pcno,10)", "", 10},
      {"prnlist", "prnname", "Printer Name", "prnname", "", 30},
      {"prnlist", "printern", "Network Printer Number", "TRANS(printern,'9999999999999999999999')",
       "9999999999999999999999", 22},
      {"prnlist", "prnreset", "Printer Reset Sequence", "prnreset", "", 50},
      {"prnlist", "prnlev1", "Printer Level 1", "prnlev1", "", 50},
      {"prnlist", "prnw1", "Printer Width", "TRANS(prnw1,'9999999999999')", "9999999999999", 13},
      {"prnlist", "prnlen1", "Printer Page Length", "TRANS(prnlen1,'9999999999999999999')", "9999999999999999999", 19},
      {"prnlist", "prnlev2", "Printer Level 2", "prnlev2", "", 50},
      {"prnlist", "prnw2", "Printer Width", "TRANS(prnw2,'9999999999999')", "9999999999999", 13},
      {"prnlist", "prnlen2", "Printer Page Length", "TRANS(prnlen2,'9999999999999999999')", "9999999999999999999", 19},
      {"prnlist", "prnlev3", "Printer Level 3", "prnlev3", "", 50},
      {"prnlist", "prnw3", "Printer Width", "TRANS(prnw3,'9999999999999')", "9999999999999", 13},
      {"prnlist", "prnlen3", "Printer Page Length", "TRANS(prnlen3,'9999999999999999999')", "9999999999999999999", 19},
      {"prnlist", "outfile", "Output file name", "outfile", "", 50},
      {"prnlist", "browse", "Browse", "PADR(TRANS(browse,'L'),6)", "", 6},
      {"softwre", "sys_no", "System Number", "sys_no", "", 15},
      {"softwre", "reg_no", "Registration Number", "PADR(reg_no,19)", "", 19},
      {"softwre", "prodname", "Product Name", "prodname", "", 25},
      {"softwre", "desc", "Product Decscription", "desc", "", 45},
      {"softwre", "ptype", "Program Type", "PADR(ptype,12)", "", 12},
      {"softwre", "swtype", "Software Type", "PADR(swtype,13)", "", 13},
      {"softwre", "pversion", "Program Version", "PADR(pversion,15)", "", 15},
      {"softwre", "dtpurch", "Date Purchased", "PADR(TRANS(dtpurch,'@D'),14)", "@D", 14},
      {"softwre", "wexpdt", "Warranty Exparation Date", "PADR(TRANS(wexpdt,'@D'),24)", "@D", 24},
      {"softwre", "support", "Vendor Support", "support", "", 15},
      {"softwre", "regflag", "Registration Flag", "PADR(regflag,17)", "", 17},
      {"softwre", "scost", "Purchased Price", "PADL(TRANS(scost,'#####.##'),15)", "#####.##", 15},
      {"softwre", "dsksize", "Disk Size", "PADR(dsksize,9)", "", 9},
      {"softwre", "vendor", "Software Vendor", "vendor", "", 15},
      {"system", "sys_no", "System Number", "sys_no", "", 15},
      {"system", "sys_ser", "Serial Number", "sys_ser", "", 15},
      {"system", "desc", "Description", "desc", "", 45},
      {"system", "name", "Name", "name", "", 30},
      {"system", "address1", "Address Line 1", "address1", "", 40},
      {"system", "address2", "Address Line 2", "address2", "", 40},
      {"system", "city", "City", "city", "", 30},
      {"system", "state", "State", "PADR(state,5)", "", 5},
      {"system", "zip", "ZIP Code", "zip", "", 10},
      {"system", "priphone", "Primary Phone", "TRANS(priphone,'(999) 999-9999')", "(999) 999-9999", 14},
      {"system", "priext", "Primary Extension", "TRANS(priext,'99999999999999999')", "99999999999999999", 17},
      {"system", "secphone", "Secondary Phone", "PADL(TRANS(secphone,'(999) 999-9999'),15)", "(999) 999-9999", 15},
      {"system", "secext", "Secondary Extension", "TRANS(secext,'9999999999999999999')", "9999999999999999999", 19},
      {"types", "mtype", "Software Type", "PADR(mtype,13)", "", 13},
      {"types", "tdesc", "Software Type Description", "tdesc", "", 40},
      {"vendor", "vendor", "Vendor Name", "vendor", "", 15},
      {"vendor", "vendname", "Full name of Vendor", "vendname", "", 35},
      {"vendor", "vaddr1", "Address Line 1", "vaddr1", "", 30},
      {"vendor", "vaddr2", "Address line 2", "vaddr2", "", 30},
      {"vendor", "vcity", "City", "vcity", "", 25},
      {"vendor", "vstate", "State", "PADR(vstate,5)", "", 5},
      {"vendor", "vzip", "ZIP Code", "vzip", "", 10},
      {"vendor", "vphone", "Phone Number", "TRANS(vphone,'(###) ###-####')", "(###) ###-####", 14},
  };
  return rows;
}

const std::vector<FieldValues>& defaultPrinters() {
  using values::Value;
  // Takes the values that differ between printers, with three groups of control sequence, width
  // and page length. The network number 0, the empty output file and browse off are the same for
  // each record and are set inside.
  auto printer = [](const char* pcno, const char* name, const char* reset, const char* lev1, int w1, int len1,
                    const char* lev2, int w2, int len2, const char* lev3, int w3, int len3) {
    // The names must be those of the prnlist fields; all 15 are given, so no field is left to a
    // default.
    return FieldValues{{"pcno", Value(pcno)},      {"prnname", Value(name)}, {"printern", Value(0)},
                       {"prnreset", Value(reset)}, {"prnlev1", Value(lev1)}, {"prnw1", Value(w1)},
                       {"prnlen1", Value(len1)},   {"prnlev2", Value(lev2)}, {"prnw2", Value(w2)},
                       {"prnlen2", Value(len2)},   {"prnlev3", Value(lev3)}, {"prnw3", Value(w3)},
                       {"prnlen3", Value(len3)},   {"outfile", Value("")},   {"browse", Value(false)}};
  };
  // The doubled backslash stores a backslash followed by three digits as plain text, so "\\027"
  // takes four characters of the field and not one byte. This counts against the 50 characters of
  // the sequence fields: the second and third level sequences of the first record fill exactly 50,
  // leaving no room for an addition.
  static const std::vector<FieldValues> rows = {
      printer("HP", "Hewlett Packard Laser Jet II", "\\027&l0O\\027(0U\\027(s0p10h10v0sb0T\\012",
              "\\027&l0O\\027(0U\\027(s0p10h10v0sb0T", 80, 55, "\\027&l0O\\027(0U\\027(s0p16.66h8.5v0s0b0T\\027&17.68C",
              130, 55, "\\027&l1O\\027(8U\\027(s0p16.66h8.5v0s0b0T\\027&17.68C", 170, 40),
      printer("CIT", "Citizen MSP-10/20", "\\012\\027@", "\\027P", 80, 60, "\\027M\\018", 96, 60, "\\027P\\015", 170,
              136),
      printer("OTC", "Output Technologies", "\\027@", "\\027P", 132, 60, "\\027M\\018", 158, 60, "\\027!\\004", 217,
              60),
      printer("IBM", "IBM Proprinter", "\\018", "\\018", 80, 60, "\\027:", 96, 60, "\\015", 137, 60),
  };
  return rows;
}

// Written in capitals directly, because this list is not part of the catalogue and does not pass
// through its normalising step.
const table::FieldList& structureFields() {
  static const FieldList fields = {C("FIELD_NAME", 10), C("FIELD_TYPE", 1), N("FIELD_LEN", 3), N("FIELD_DEC", 3)};
  return fields;
}

}  // namespace kv::store
