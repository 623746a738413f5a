// The firm's orders against another catalog folder, as korvane's "Проверить
// новый каталог..." runs it: the program's own catalog stays installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/setup.h"
#include "orders/calc_request.h"
#include "orders/catalog_impact.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// An order of the demo request saved as a file.
std::string SavedOrder(const fs::path& file, const char* request) {
  // Reads the demo request into a new order, applies each position's fittings choice and moves the
  // position into the order, then saves the order to the given file and returns that path.
  TkvfOrder order;
  const fs::path source = fs::path(KVF_SOURCE_DIR) / "data/requests" / request;
  TCalcRequest read = ReadCalcRequest(ParseJsonText(ReadWholeFile(source.string()), source.string()), order);
  for (TCalcRequestPosition& p : read.positions) {
    // SetFittings has to come before the move below, which leaves p.position empty.
    p.position->SetFittings(*p.fittings);
    order.Positions.push_back(std::move(p.position));
  }
  order.SaveToFile(file.string());
  return file.string();
}

TEST(CatalogFolderImpact, RunsOnTheOtherCatalogAndPutsTheProgramsOwnBack) {
  test::TDemoCatalog catalog;
  test::TScriptedUi ui;
  test::TTempDir dir;
  // Next year's catalog: the window handle dearer.
  fs::copy(fs::path(KVF_SOURCE_DIR) / "data/catalog", dir / "csv");
  std::string text = ReadWholeFile((dir / "csv" / "Catalog.csv").string());
  // Starting the search at a line break matches only a row whose first field is the handle's
  // article; the price is then looked for after that row's start.
  const size_t at = text.find("\nKV-HW-WH,");
  ASSERT_NE(at, std::string::npos);
  const size_t price = text.find(",4.90,", at);
  ASSERT_NE(price, std::string::npos);
  // Both texts are six characters long, so the rest of the file keeps its bytes.
  text.replace(price, 6, ",5.39,");
  std::ofstream(dir / "csv" / "Catalog.csv", std::ios::binary) << text;
  BuildCatalogFromCsv(dir / "csv", dir / "next");

  const std::vector<std::pair<std::string, std::string>> orders = {
      {"ДЕМО-1", SavedOrder(dir / "window.kfo370", "window.json")},
      {"ДЕМО-6", SavedOrder(dir / "door.kfo370", "door.json")},
      {"НЕТ", (dir / "missing.kfo370").string()}};
  // The installed catalog's address, compared after each run to show that the program's own
  // catalog is back.
  TDM* own = &DM();
  TImpactSummary summary;
  const auto impacts = CatalogFolderImpact((dir / "next").string(), orders, summary);
  EXPECT_EQ(&DM(), own) << "the program's catalog back";
  EXPECT_EQ(summary.orders, 3);
  EXPECT_EQ(summary.changed, 1);
  EXPECT_EQ(summary.unchanged, 1);
  EXPECT_EQ(summary.failing, 1) << "the missing file";

  // Only the changed window position and the failing order give rows; the unchanged order gives
  // none.
  const std::vector<TImpactRow> rows = ImpactRows(impacts);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].orderNo, "ДЕМО-1");
  EXPECT_EQ(rows[0].posNo, "001");
  // 597.10 − 542.82 = 54.28, the two amounts in the note below.
  EXPECT_EQ(rows[0].difference, "+54.28 RUB");
  EXPECT_NE(rows[0].note.find("KV-HW-WH 1 → 1, 542.82 → 597.10"), std::string::npos) << rows[0].note;
  EXPECT_TRUE(rows[1].failing);
  EXPECT_EQ(rows[1].file, orders[2].second);
  EXPECT_EQ(ImpactSummaryText(summary),
            "Заказов: 3, без изменений: 1, изменятся: 1, с ошибками: 1; разница: +108.56 RUB");

  // A folder with no catalog throws instead of counting failures, and the program's catalog is put
  // back even then.
  EXPECT_THROW(CatalogFolderImpact((dir / "nowhere").string(), orders, summary), EKvfError);
  EXPECT_EQ(&DM(), own);
}

}  // namespace
}  // namespace kvf
