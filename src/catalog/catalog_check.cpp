/*
 * Checks a catalog database and returns what is wrong as text lines for a maintainer, in two
 * passes. CheckCatalog runs fixed stages in order: SQLite's quick_check, then each declared
 * catalog table and field, then the core tables being non-empty, then the references in
 * kReferences, then main complects without side rows, then the min/max pairs in kRanges. It
 * returns early after the file check and after the table/field check if either found anything,
 * because the later queries read those tables. CheckCatalogCoverage groups each element's article
 * rows by the conditions its FrnItem flags turn on and by colour. It then reports overlapping and
 * uncovered size spans per complect line, plus elements nothing uses, listing each finding once.
 */
#include "catalog/catalog_check.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "storage/database.h"
#include "storage/schema.h"
#include "core/cp1251.h"
#include "core/error.h"

namespace kvf {
namespace {

// One reference rule: a row of table is reported when field is NULL, empty, or matches no
// target.targetKey. rowLabel is pasted into the SELECT as raw SQL, so it must be a valid
// expression over the referring table; the other names are quoted with QuoteIdent.
struct TReference {
  const char* table;     // SQL name of the referring table
  const char* rowLabel;  // SQL expression naming the row
  const char* field;     // referring field
  const char* target;    // referred table
  const char* targetKey;
  const char* what;      // what the field names
};

// SQL that names a row of a table in a message.
constexpr const char* kSetKeyRow = "'комплект ' || IFNULL(ID,'') || ', Key ' || IFNULL(Key,'')";
constexpr const char* kArtKeyRow = "'элемент ' || IFNULL(ID,'') || ', Key ' || IFNULL(Key,'')";
constexpr const char* kKeyedArticleRow = "'артикул ' || IFNULL(CatalogID,'') || ', Key ' || IFNULL(Key,'')";
constexpr const char* kColouredArticleRow = "'артикул ' || IFNULL(CatalogID,'') || ', цвет ' || IFNULL(Color,'')";
constexpr const char* kCompositeRow = "'составной элемент ' || IFNULL(ID,'')";
constexpr const char* kSideRow = "'комплект ' || IFNULL(ID,'') || ', сторона ' || IFNULL(Side,'')";

// Problems come out in this order. A table appears once per field it refers with, so FrnSet is
// checked twice and FrnArt twice.
constexpr TReference kReferences[] = {
    {"FrnSet", kSetKeyRow, "Item", "FrnItem", "ID", "элемент"},
    {"FrnArt", kArtKeyRow, "CatalogID", "Catalog", "ID", "артикул"},
    {"FrnArt", kArtKeyRow, "ID", "FrnItem", "ID", "элемент"},
    {"FrnSchl", kKeyedArticleRow, "CatalogID", "Catalog", "ID", "артикул"},
    {"FrnSchl", kKeyedArticleRow, "Item", "FrnItem", "ID", "элемент"},
    {"FrnDop", kKeyedArticleRow, "CatalogID", "Catalog", "ID", "артикул"},
    {"FrnDop", kKeyedArticleRow, "AccessoryID", "Catalog", "ID", "артикул"},
    {"FrnAbd", kColouredArticleRow, "CatalogID", "Catalog", "ID", "артикул"},
    {"FrnAbd", kColouredArticleRow, "AccessoryID", "Catalog", "ID", "артикул"},
    {"FrnItoI", kCompositeRow, "ID", "FrnItem", "ID", "элемент"},
    {"FrnItoI", kCompositeRow, "Item", "FrnItem", "ID", "элемент"},
    {"FrnSet", kSetKeyRow, "ID", "FrnComp", "ID", "комплект"},
    {"FrnSide", kSideRow, "ID", "FrnComp", "ID", "комплект"},
};

// A min/max field pair of one table. A row is reported when its min is set and greater than its
// max, with a NULL max read as 0.
struct TRange {
  const char* table;
  const char* rowLabel;
  const char* min;
  const char* max;
  bool zeroMaxIsOpen = false;  // complect lines: a maximum of 0 sets no upper limit
};

constexpr const char* kSetRow = "'комплект ' || IFNULL(ID,'') || ', элемент ' || IFNULL(Item,'') || ', Key ' || IFNULL(Key,'')";
constexpr const char* kArtRow = "'элемент ' || IFNULL(ID,'') || ', артикул ' || IFNULL(CatalogID,'') || ', Key ' || IFNULL(Key,'')";

// Every FrnSet pair has zeroMaxIsOpen set and no FrnArt or FrnSide pair does. So on FrnArt and
// FrnSide, a NULL or 0 maximum under a set minimum is reported.
const TRange kRanges[] = {
    {"FrnSet", kSetRow, "FFBMin", "FFBMax", true},       {"FrnSet", kSetRow, "FFHMin", "FFHMax", true},
    {"FrnSet", kSetRow, "FFL1Min", "FFL1Max", true},     {"FrnSet", kSetRow, "FFL2Min", "FFL2Max", true},
    {"FrnSet", kSetRow, "FFL21Min", "FFL21Max", true},   {"FrnSet", kSetRow, "FFL22Min", "FFL22Max", true},
    {"FrnSet", kSetRow, "FFAMin", "FFAMax", true},       {"FrnSet", kSetRow, "FFR1Min", "FFR1Max", true},
    {"FrnSet", kSetRow, "FFR2Min", "FFR2Max", true},     {"FrnArt", kArtRow, "DornMassMin", "DornMassMax"},
    {"FrnArt", kArtRow, "HandleMin", "HandleMax"}, {"FrnArt", kArtRow, "WeightMin", "WeightMax"},
    {"FrnArt", kArtRow, "ThicknessMin", "ThicknessMax"}, {"FrnArt", kArtRow, "ProfWidthMin", "ProfWidthMax"},
    {"FrnArt", kArtRow, "FFBMin", "FFBMax"},       {"FrnArt", kArtRow, "FFHMin", "FFHMax"},
    {"FrnArt", kArtRow, "FFL1Min", "FFL1Max"},     {"FrnArt", kArtRow, "FFL2Min", "FFL2Max"},
    {"FrnArt", kArtRow, "FFAMin", "FFAMax"},       {"FrnArt", kArtRow, "FFR1Min", "FFR1Max"},
    {"FrnArt", kArtRow, "FFR2Min", "FFR2Max"},     {"FrnSide", kSideRow, "MinSize", "MaxSize"},
    {"FrnSide", kSideRow, "MinAngle", "MaxAngle"}, {"FrnSide", kSideRow, "MinRadius", "MaxRadius"},
};

}  // namespace

// Throws EKvfError only when the catalog file is missing. Every other finding, including an error
// from the check query itself, is returned as a line; the list is empty when nothing was found.
std::vector<std::string> CheckCatalog(const std::filesystem::path& catalogDir) {
  const std::filesystem::path file = catalogDir / DatabaseFileOfAlias("KMDB_Catalog");
  if (!std::filesystem::exists(file)) throw EKvfError(fmt::format("Каталог фурнитуры не найден: {}", file.string()));
  TDatabase db(file, false, true);
  std::vector<std::string> problems;
  // The file itself first: a damaged page makes every other answer unreliable.
  try {
    // quick_check(20) yields at most 20 rows describing damage, or the single row 'ok' when the
    // file passes.
    auto check = db.Prepare("PRAGMA quick_check(20)");
    while (check.Step()) {
      const std::string row = ValueAsString(check.Column(0));
      if (row != "ok") problems.push_back(fmt::format("{}: файл поврежден: {}", file.string(), row));
    }
  } catch (const EKvfError& e) {
    // A failure to run the check is reported as a problem rather than thrown, so the caller still
    // gets a list.
    problems.push_back(e.what());
  }
  if (!problems.empty()) return problems;
  // Every table and field the program reads, as the tables are opened.
  for (const TTableDef& def : AllTableDefs()) {
    // AllTableDefs lists the tables of every database; only those of the catalog alias are checked
    // here.
    if (def.alias != "KMDB_Catalog") continue;
    if (!db.TableExists(def.sqlName)) {
      problems.push_back(fmt::format("{}: таблицы нет в каталоге", def.fileName));
      continue;
    }
    const std::vector<std::string> columns = db.TableColumns(def.sqlName);
    for (const TFieldDef& f : def.declared) {
      bool found = false;
      // Column names match in any letter case, so a column 'id' satisfies a declared field 'ID'.
      for (const std::string& c : columns) found = found || SameTextI(c, f.name);
      if (!found) problems.push_back(fmt::format("{}: нет поля {}", def.fileName, f.name));
    }
  }
  if (!problems.empty()) return problems;  // the references below read those tables and fields
  // Messages name tables by their definition's fileName, not by their SQL name.
  auto fileOf = [](const char* sqlName) { return TableDef(sqlName).fileName; };
  for (const char* table : {"Catalog", "FrnComp", "FrnItem"}) {  // a catalog without these calculates nothing
    if (!db.TableExists(table)) {
      problems.push_back(fmt::format("{}: таблицы нет в каталоге", fileOf(table)));
      continue;
    }
    auto count = db.Prepare(fmt::format("SELECT COUNT(*) FROM {}", QuoteIdent(table)));
    // COUNT(*) without GROUP BY always returns one row, so the message is added only for an actual
    // count of zero.
    if (count.Step() && count.ColumnInt(0) == 0) problems.push_back(fmt::format("{}: таблица пуста", fileOf(table)));
  }

  for (const TReference& ref : kReferences) {
    // Column 0 is the label built by rowLabel and column 1 is the raw field value. ORDER BY rowid
    // lists the offending rows in stored order.
    const std::string sql =
        fmt::format("SELECT {label}, {field} FROM {table} r WHERE IFNULL({field}, '') = '' OR NOT EXISTS "
                    "(SELECT 1 FROM {target} t WHERE t.{key} = r.{field}) ORDER BY rowid",
                    fmt::arg("label", ref.rowLabel), fmt::arg("field", QuoteIdent(ref.field)),
                    fmt::arg("table", QuoteIdent(ref.table)), fmt::arg("target", QuoteIdent(ref.target)),
                    fmt::arg("key", QuoteIdent(ref.targetKey)));
    auto s = db.Prepare(sql);
    while (s.Step()) {
      const std::string value = ValueAsString(s.Column(1));
      // A value that reads as empty text (NULL or '') gets the empty-field message. Any other
      // value is one with no matching row in the target table.
      problems.push_back(value.empty()
                             ? fmt::format("{}: {}: пустое поле {} ({})", fileOf(ref.table), ValueAsString(s.Column(0)),
                                           ref.field, ref.what)
                             : fmt::format("{}: {}: поле {} называет {} '{}', которого нет в {}", fileOf(ref.table),
                                           ValueAsString(s.Column(0)), ref.field, ref.what, value, fileOf(ref.target)));
    }
  }

  // Complects of groups 10 to 12 must have rows in FrnSide; each one with none is reported
  // together with its group.
  auto mains = db.Prepare(
      "SELECT ID, \"Group\" FROM FrnComp c WHERE \"Group\" BETWEEN 10 AND 12 AND NOT EXISTS "
      "(SELECT 1 FROM FrnSide s WHERE s.ID = c.ID) ORDER BY ID");
  while (mains.Step())
    problems.push_back(fmt::format("FrnComp.DB: комплект {} (группа {}): основной комплект без строк сторон в FrnSide.DB",
                                   ValueAsString(mains.Column(0)), ValueAsInteger(mains.Column(1))));

  for (const TRange& range : kRanges) {
    // With zeroMaxIsOpen, the extra clause drops rows whose max is 0 or NULL. Example: FFBMin 50
    // with FFBMax 0 passes on FrnSet, but on FrnArt the same values are reported as 50 > 0.
    const std::string sql = fmt::format(
        "SELECT {label}, {min}, IFNULL({max}, 0) FROM {table} WHERE {min} IS NOT NULL AND {min} > IFNULL({max}, 0) "
        "{open} ORDER BY rowid",
        fmt::arg("label", range.rowLabel), fmt::arg("min", QuoteIdent(range.min)), fmt::arg("max", QuoteIdent(range.max)),
        fmt::arg("table", QuoteIdent(range.table)),
        fmt::arg("open", range.zeroMaxIsOpen ? fmt::format("AND IFNULL({}, 0) > 0", QuoteIdent(range.max)) : ""));
    auto s = db.Prepare(sql);
    while (s.Step())
      problems.push_back(fmt::format("{}: {}: {} = {} больше {} = {}", fileOf(range.table), ValueAsString(s.Column(0)),
                                     range.min, ValueAsString(s.Column(1)), range.max, ValueAsString(s.Column(2))));
  }
  return problems;
}

namespace {

// An article row's range on the size in hand.
struct TSpan {
  // Inclusive bounds in the field's stored units (tens of millimetres for FFB and FFH), with
  // article holding the row's CatalogID.
  int64_t min, max;
  std::string article;
};

// A size of the pick (FrnSet.Condition) and how it reads in millimetres: the
// sash's width and height by the falz are compared in centimetres.
struct TDimension {
  // The FrnSet.Condition value of lines that pick their article by this size.
  int condition;
  const char* field;
  const char* what;
  int scale;  // millimetres per unit
};
// Only these six Condition values are checked by the coverage pass. FFB and FFH use scale 10, so a
// stored 52 covers 520–529 mm.
constexpr TDimension kDimensions[] = {{1, "FFB", "ширина по фальцу", 10}, {2, "FFH", "высота по фальцу", 10},
                                      {4, "FFL1", "длина стороны 1", 1},   {5, "FFL2", "длина стороны 2", 1},
                                      {8, "FFR1", "радиус 1", 1},          {9, "FFR2", "радиус 2", 1}};

// The conditions beside the size that an element's flag turns on: rows agree on them to compete.
struct TFlagField {
  // flag is a FrnItem column. When it is 1 for an element, each of fields that FrnArt has joins
  // the key its article rows are grouped by.
  const char* flag;
  std::vector<const char*> fields;
};
// A flag missing from FrnItem, or a field missing from FrnArt, is skipped, so a catalog lacking
// some of them is still checked.
const TFlagField kFlagFields[] = {{"HasDornMass", {"DornMassMin", "DornMassMax"}},
                                  {"HasFalzLuft", {"FalzLuft"}},
                                  {"HasFalzSize", {"FalzSize"}},
                                  {"HasFalzPos", {"FalzPos"}},
                                  {"HasProfSys", {"ProfSys"}},
                                  {"CheckWeight", {"WeightMin", "WeightMax"}},
                                  {"CheckThickness", {"ThicknessMin", "ThicknessMax"}},
                                  {"CheckProfWidth", {"ProfWidthMin", "ProfWidthMax"}},
                                  {"CheckStulpType", {"StulpType"}},
                                  {"CheckDirect", {"Direct"}}};

// The last stored unit spans scale-1 more millimetres. With scale 10, the range 52..53 gives
// '520–539 мм'; with scale 1, the range 700..700 gives the single '700 мм'.
std::string Millimetres(int64_t from, int64_t to, int scale) {
  const int64_t first = from * scale, last = to * scale + scale - 1;
  return first == last ? fmt::format("{} мм", first) : fmt::format("{}–{} мм", first, last);
}

// True when columns holds name in any letter case.
bool Column(const std::vector<std::string>& columns, const char* name) {
  return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameTextI(c, name); });
}

}  // namespace

// Throws only for a missing file. If FrnItem, FrnArt or FrnSet is missing, it returns an empty
// list.
std::vector<std::string> CheckCatalogCoverage(const std::filesystem::path& catalogDir) {
  const std::filesystem::path file = catalogDir / DatabaseFileOfAlias("KMDB_Catalog");
  if (!std::filesystem::exists(file)) throw EKvfError(fmt::format("Каталог фурнитуры не найден: {}", file.string()));
  TDatabase db(file, false, true);
  std::vector<std::string> warnings;
  for (const char* table : {"FrnItem", "FrnArt", "FrnSet"})
    if (!db.TableExists(table)) return warnings;  // CheckCatalog names the missing table
  const std::vector<std::string> artColumns = db.TableColumns("FrnArt"), itemColumns = db.TableColumns("FrnItem"),
                                 setColumns = db.TableColumns("FrnSet");

  // The element's flags: which fields of its article rows take part in the pick.
  std::map<std::string, std::vector<std::string>> groupFields;
  // True only for elements with HasColor 1, and only when FrnItem has that column.
  std::map<std::string, bool> hasColor;
  {
    std::string flags;
    for (const TFlagField& f : kFlagFields)
      if (Column(itemColumns, f.flag)) flags += fmt::format(", IFNULL({}, 0)", QuoteIdent(f.flag));
    const bool colorFlag = Column(itemColumns, "HasColor");
    auto s = db.Prepare(fmt::format("SELECT ID{}{} FROM FrnItem", colorFlag ? ", IFNULL(HasColor, 0)" : "", flags));
    while (s.Step()) {
      const std::string id = ValueAsString(s.Column(0));
      int column = 1;
      // column++ runs only when colorFlag is true, because && short-circuits. Without the HasColor
      // column, the flags start at column 1.
      hasColor[id] = colorFlag && ValueAsInteger(s.Column(column++)) == 1;
      // Every element of FrnItem gets an entry here, an empty list when none of its flags is 1.
      std::vector<std::string>& fields = groupFields[id];
      for (const TFlagField& f : kFlagFields) {
        if (!Column(itemColumns, f.flag)) continue;
        // Only the value 1 turns a flag on; a NULL flag was read as 0 through IFNULL.
        if (ValueAsInteger(s.Column(column++)) == 1)
          for (const char* field : f.fields)
            if (Column(artColumns, field)) fields.push_back(field);
      }
    }
  }

  // Elements no complect names (nor a composite element as its part, nor an article as its strike plate).
  {
    std::string sql = "SELECT ID FROM FrnItem i WHERE NOT EXISTS (SELECT 1 FROM FrnSet s WHERE s.Item = i.ID)";
    // FrnItoI and FrnSchl are consulted only when present, so a catalog without them judges use by
    // FrnSet alone.
    if (db.TableExists("FrnItoI")) sql += " AND NOT EXISTS (SELECT 1 FROM FrnItoI c WHERE c.Item = i.ID)";
    if (db.TableExists("FrnSchl")) sql += " AND NOT EXISTS (SELECT 1 FROM FrnSchl p WHERE p.Item = i.ID)";
    auto s = db.Prepare(sql + " ORDER BY ID");
    while (s.Step())
      warnings.push_back(fmt::format("FrnItem.DB: элемент {} не используется ни одним комплектом", ValueAsString(s.Column(0))));
  }

  std::set<std::string> reported;  // each finding once, however many lines lead to it
  for (const TDimension& d : kDimensions) {
    const std::string min = std::string(d.field) + "Min", max = std::string(d.field) + "Max";
    // A size is skipped entirely when FrnArt lacks either its Min or its Max field.
    if (!Column(artColumns, min.c_str()) || !Column(artColumns, max.c_str())) continue;
    // Without min/max on FrnSet, every line reads as 0, 0, which below means the line sets no
    // bound.
    const bool setRange = Column(setColumns, min.c_str()) && Column(setColumns, max.c_str());
    // Lines are visited by complect and then element, which is also the order of the warnings.
    auto lines = db.Prepare(fmt::format("SELECT ID, Item, {} FROM FrnSet WHERE Condition = {} ORDER BY ID, Item",
                                        setRange ? fmt::format("IFNULL({}, 0), IFNULL({}, 0)", QuoteIdent(min), QuoteIdent(max))
                                                 : std::string("0, 0"),
                                        d.condition));
    while (lines.Step()) {
      const std::string complect = ValueAsString(lines.Column(0)), element = ValueAsString(lines.Column(1));
      // A bound of 0 means the line gives no limit on that side; the checked range then falls back
      // to the rows' own extent.
      const int64_t lineMin = ValueAsInteger(lines.Column(2)), lineMax = ValueAsInteger(lines.Column(3));
      // The element's rows, by their other conditions, then by colour ('' the fallback of every colour).
      const std::vector<std::string>& fields = groupFields[element];
      // Each condition value is read as text with NULL as '', so rows with a blank condition share
      // one group.
      std::string select;
      for (const std::string& f : fields) select += fmt::format(", IFNULL({}, '')", QuoteIdent(f));
      // Colour splits the rows only when the element has HasColor 1 and FrnArt has a Color column.
      // Otherwise every row gets colour ''.
      const bool colored = hasColor[element] && Column(artColumns, "Color");
      // Result columns are 0 CatalogID, 1 min, 2 max, 3 colour, then from 4 the condition fields
      // in the order of fields. Rows with either bound NULL are left out.
      auto rows = db.Prepare(fmt::format("SELECT CatalogID, {}, {}, {}{} FROM FrnArt WHERE ID = ? AND {} IS NOT NULL AND {} "
                                         "IS NOT NULL",
                                         QuoteIdent(min), QuoteIdent(max), colored ? "IFNULL(Color, '')" : "''", select,
                                         QuoteIdent(min), QuoteIdent(max)));
      rows.Bind(1, element);
      std::map<std::string, std::map<std::string, std::vector<TSpan>>> groups;  // conditions -> colour -> spans
      while (rows.Step()) {
        // A row for both directions (Direct 3) competes in each of them.
        std::vector<std::string> variants{""};
        // Builds one variant per combination of condition values. Example: fields DornMassMin and
        // Direct with values 35 and 3 give 'DornMassMin 35, Direct 1' and 'DornMassMin 35, Direct
        // 2', so the row joins two groups.
        for (size_t i = 0; i < fields.size(); ++i) {
          const std::string value = ValueAsString(rows.Column(static_cast<int>(4 + i)));
          const std::vector<std::string> values =
              SameTextI(fields[i], "Direct") && value == "3" ? std::vector<std::string>{"1", "2"} : std::vector<std::string>{value};
          std::vector<std::string> next;
          for (const std::string& v : variants)
            for (const std::string& value2 : values) next.push_back(v + (i ? ", " : "") + fields[i] + " " + value2);
          variants = std::move(next);
        }
        for (const std::string& conditions : variants)
          groups[conditions][ValueAsString(rows.Column(3))].push_back(
              {ValueAsInteger(rows.Column(1)), ValueAsInteger(rows.Column(2)), ValueAsString(rows.Column(0))});
      }
      for (auto& [conditions, colors] : groups) {
        // colors.count guards the lookup, so a missing '' colour is not inserted and then iterated
        // as an empty group.
        const std::vector<TSpan> fallback = colors.count("") ? colors[""] : std::vector<TSpan>{};
        for (auto& [color, own] : colors) {
          std::string where = conditions;
          if (colored) where += std::string(where.empty() ? "" : ", ") + "цвет " + (color.empty() ? "любой" : color);
          const std::string group = where.empty() ? "" : " [" + where + "]";
          // Two of the colour's own rows for one size: the user is asked which.
          std::vector<TSpan> sorted = own;
          std::sort(sorted.begin(), sorted.end(), [](const TSpan& a, const TSpan& b) { return a.min < b.min; });
          // After sorting by min, row j overlaps row i when j starts at or before i ends. The
          // inner loop stops at the first later start, since every following row starts later
          // still. Example: spans 50–60 and 55–70 report 55..60.
          for (size_t i = 0; i + 1 < sorted.size(); ++i)
            for (size_t j = i + 1; j < sorted.size() && sorted[j].min <= sorted[i].max; ++j) {
              const std::string text = fmt::format(
                  "FrnArt.DB: элемент {} ({}): для {} подходят два артикула, {} и {}{}", element, d.what,
                  Millimetres(sorted[j].min, std::min(sorted[i].max, sorted[j].max), d.scale), sorted[i].article,
                  sorted[j].article, group);
              // A text already produced for an earlier line or group is dropped, so each overlap
              // appears once.
              if (reported.insert(text).second) warnings.push_back(text);
            }
          // Sizes of the complect line's range that no row covers (the colourless rows count for a colour).
          std::vector<TSpan> cover = own;
          // For a named colour the colourless rows also count as cover. The '' group itself is
          // checked against its own rows only.
          if (!color.empty()) cover.insert(cover.end(), fallback.begin(), fallback.end());
          std::sort(cover.begin(), cover.end(), [](const TSpan& a, const TSpan& b) { return a.min < b.min; });
          // A group with no rows reports nothing, not even the line's whole range as a gap.
          if (cover.empty()) continue;
          int64_t extentMax = cover.front().max;
          for (const TSpan& s : cover) extentMax = std::max(extentMax, s.max);
          // The line's bounds apply when positive; otherwise coverage runs from the lowest row min
          // to the highest row max. Example: a line of 0..0 with rows 40–60 and 70–90 gives from
          // 40 and to 90.
          const int64_t from = lineMin > 0 ? lineMin : cover.front().min, to = lineMax > 0 ? lineMax : extentMax;
          int64_t next = from;  // the first size not covered yet
          // Rows are swept in min order, and a row starting past next leaves next..min-1
          // uncovered. In the example, after 40–60 next is 61, row 70 reports 61..69, and then
          // next becomes 91, which is past to.
          for (const TSpan& s : cover) {
            if (next > to) break;
            if (s.min > next) {
              const std::string text = fmt::format("FrnSet.DB: комплект {}, элемент {} ({}): нет артикула для {}{}", complect,
                                                   element, d.what, Millimetres(next, std::min(s.min - 1, to), d.scale), group);
              if (reported.insert(text).second) warnings.push_back(text);
            }
            // std::max keeps next from moving back when a row lies inside a range already swept.
            next = std::max(next, s.max + 1);
          }
          // Sizes from just past the last covered size up to to form the final gap.
          if (next <= to) {
            const std::string text = fmt::format("FrnSet.DB: комплект {}, элемент {} ({}): нет артикула для {}{}", complect,
                                                 element, d.what, Millimetres(next, to, d.scale), group);
            if (reported.insert(text).second) warnings.push_back(text);
          }
        }
      }
    }
  }
  return warnings;
}

}  // namespace kvf
