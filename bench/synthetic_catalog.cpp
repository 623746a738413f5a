/*
 * Builds a large, repeatable catalog database for the benchmarks. It creates the tables of the
 * KMDB_Catalog alias and adds a few fixed rows (currencies, a price group, parameters and colors).
 * It then bulk-inserts articles, elements, element-article rows, complects, their lines and four
 * sides per complect, all through prepared statements reset and rebound for each row. The whole
 * fill runs inside one WriteDatabaseAtomically callback. SharedSyntheticCatalogDir writes the file
 * only when it is missing from the temporary folder, so later processes reuse it.
 */
#include "synthetic_catalog.h"

#include <fmt/format.h>
#include <random>

#include "catalog/catalog_files.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/schema_sql.h"

namespace kvf::bench {

// The codes are zero-padded to a fixed width: ElementCode(42) is "EL-00042" and ComplectCode(7) is
// "KM-0007".
std::string ElementCode(int i) { return fmt::format("EL-{:05}", i); }
std::string ArticleCode(int i) { return fmt::format("AR-{:06}", i); }
std::string ComplectCode(int i) { return fmt::format("KM-{:04}", i); }

void WriteSyntheticCatalog(const std::filesystem::path& dir, const TSyntheticSize& size) {
  // A fixed seed makes every write produce the same random article and element picks.
  std::mt19937 rng(20261211);
  const char* colors[] = {"WH", "BR", "SL", "GD"};
  WriteDatabaseAtomically(dir / DatabaseFileOfAlias("KMDB_Catalog"), [&](TDatabase& db) {
    for (const TTableDef& def : AllTableDefs())
      if (def.alias == "KMDB_Catalog") CreateTable(db, def);
    db.Exec("INSERT INTO Currency (ID, Name, Value, Dec) VALUES (1, 'RUB', 1, 2), (2, 'EUR', 95.5, 2)");
    db.Exec("INSERT INTO PriceGrp (GroupID, Name, Reduce_1) VALUES (1, 'Опт', -10)");
    db.Exec("INSERT INTO ParamList (ID, Name, FalzLuft, FalzSize, FalzPos, DornMass, OpenType) VALUES "
            "(101, '12/20-9', 12, 20, 9, NULL, NULL), (201, 'ДМ 15', NULL, NULL, NULL, 15, NULL), "
            "(401, 'Внутрь', NULL, NULL, NULL, NULL, 0)");
    for (const char* c : colors) db.Exec(fmt::format("INSERT INTO COLORSET (Color, Name) VALUES ('{}', '{}')", c, c));
    auto art = db.Prepare(
        "INSERT INTO Catalog (ID, \"Group\", Name, Unit, Price, Currency, PriceGrp, ProdArticle, UseArticle) "
        "VALUES (?, ?, ?, 'шт', ?, 2, 1, ?, 1)");
    // Article i gets group i % 40 and price (i % 997) * 0.25 + 1, in currency 2. For example, i =
    // 1000 gives 3 * 0.25 + 1 = 1.75.
    for (int i = 0; i < size.articles; ++i) {
      art.Reset();
      art.BindAll({ArticleCode(i), int64_t{i % 40}, fmt::format("Артикул номер {}", i), (i % 997) * 0.25 + 1,
                   fmt::format("P{:07}", i)});
      art.Step();
    }
    auto item = db.Prepare("INSERT INTO FrnItem (ID, Name, HasColor, HasFalzLuft) VALUES (?, ?, 1, 1)");
    for (int i = 0; i < size.elements; ++i) {
      item.Reset();
      item.BindAll({ElementCode(i), fmt::format("Элемент {}", i)});
      item.Step();
    }
    auto frnArt = db.Prepare(
        "INSERT INTO FrnArt (ID, CatalogID, Key, FFBMin, FFBMax, FalzLuft, Color, HandleHeight) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // With the default sizes, perElement is 300000 / 6000 = 50. Rows come in runs of 50 per
    // element, the element index wraps at the element count, and slot is the position within the
    // run.
    const int perElement = size.articleRows / size.elements;
    for (int i = 0; i < size.articleRows; ++i) {
      const int element = i / perElement % size.elements;
      const int slot = i % perElement;
      // Slot 37 gives an FFB band of 40 to 49 (30 + 1 * 10, plus 9), falz luft 9 because 37 / 12 =
      // 3 is odd, color BR because 37 / 24 = 1, and handle height 0 because 37 % 3 is not 0. Slots
      // 48 and 49 get SL, so GD never occurs with the default sizes.
      const int ffb = 30 + (slot % 12) * 10;
      frnArt.Reset();
      frnArt.BindAll({ElementCode(element), ArticleCode(static_cast<int>(rng() % size.articles)), int64_t{i + 1},
                      int64_t{ffb}, int64_t{ffb + 9}, int64_t{slot / 12 % 2 == 0 ? 12 : 9},
                      std::string(colors[slot / 24 % 4]), int64_t{slot % 3 == 0 ? 1050 : 0}});
      frnArt.Step();
    }
    auto comp = db.Prepare("INSERT INTO FrnComp (ID, \"Group\", Name, Image, Use) VALUES (?, ?, ?, 1, 1)");
    auto set = db.Prepare(
        "INSERT INTO FrnSet (ID, Item, Key, Number, FFBMin, FFBMax, Condition, Required) VALUES (?, ?, ?, 1, 30, 150, 1, 0)");
    auto side = db.Prepare(
        "INSERT INTO FrnSide (ID, Side, MinSize, MaxSize, MinAngle, MaxAngle) VALUES (?, ?, 200, 3000, 89, 91)");
    // One key counter is shared by all complects, so each FrnSet row gets a distinct key starting
    // at 1.
    int key = 1;
    for (int c = 0; c < size.complects; ++c) {
      comp.Reset();
      // Complect groups cycle through 10, 11 and 12.
      comp.BindAll({ComplectCode(c), int64_t{10 + c % 3}, fmt::format("Комплект {}", c)});
      comp.Step();
      for (int l = 0; l < size.linesPerComplect; ++l) {
        set.Reset();
        // Each line picks an element at random, so one complect can list the same element more
        // than once.
        set.BindAll({ComplectCode(c), ElementCode(static_cast<int>(rng() % size.elements)), int64_t{key++}});
        set.Step();
      }
      // Every complect gets sides 1 to 4, all with the same size and angle limits fixed in the
      // prepared statement.
      for (int s = 1; s <= 4; ++s) {
        side.Reset();
        side.BindAll({ComplectCode(c), int64_t{s}});
        side.Step();
      }
    }
  });
}

// The file's presence is the only check, so a catalog left by an earlier process is reused as it
// is, whatever sizes it was written with.
const std::filesystem::path& SharedSyntheticCatalogDir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = std::filesystem::temp_directory_path() / "kvf_bench_catalog";
    std::filesystem::create_directories(d);
    if (!std::filesystem::exists(d / "kvfcatalog.sqlite")) WriteSyntheticCatalog(d);
    return d;
  }();
  return dir;
}

}  // namespace kvf::bench
