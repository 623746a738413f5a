// The example calculation requests of data/requests read into positions, and
// what the fittings dialog shows for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/file_io.h"
#include "core/setup.h"
#include "engine/choice_check.h"
#include "storage/database.h"
#include "storage/schema.h"
#include "storage/schema_sql.h"
#include "engine/set_furn.h"
#include "orders/calc_request.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ExampleRequests() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(KVF_SOURCE_DIR) / "data/requests")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The dialog's ИТОГО is what OK gives the position: a cut-to-length article
// is costed per metre there as in the position's price.
TEST(FittingsDialogTotal, IsThePositionsPriceForEveryExampleRequest) {
  test::TDemoCatalog catalog;
  test::TScriptedUi ui;
  int cutToLength = 0;
  for (const fs::path& file : ExampleRequests()) {
    SCOPED_TRACE(file.filename().string());
    TkvfOrder order;
    TCalcRequest request = ReadCalcRequest(ParseJsonText(ReadWholeFile(file.string()), file.string()), order);
    for (TCalcRequestPosition& p : request.positions) {
      SCOPED_TRACE(p.where);
      if (!p.fittings) continue;
      TkvfConstruction& position = *p.position;
      position.SetFittings(*p.fittings);
      const TMoney calculated = position.FPrice;
      TkvfSetup setup;
      TSetFurnController dlg(&position, setup);
      const auto rows = dlg.OpenSpecification();
      ASSERT_TRUE(rows.has_value()) << (ui.boxes.empty() ? "" : ui.boxes.back().text);
      TMoney sum;
      for (const TSpecRow& r : *rows) {
        if (r.separator) continue;
        sum += *TMoney::Parse(r.cost);
        if (!r.length.empty()) ++cutToLength;
      }
      EXPECT_EQ(sum, dlg.SpecTotal()) << "the column adds up to ИТОГО";
      ASSERT_TRUE(dlg.Ok());
      EXPECT_EQ(dlg.SpecTotal(), position.FPrice);
      EXPECT_EQ(position.FPrice, calculated) << "the dialog recalculates the same choice";
    }
  }
  EXPECT_GT(cutToLength, 0) << "the examples include articles cut to length";
}

// An ERP's request checks every position against the lists the fittings
// dialog offers; what the catalog offers is read as it is at each check, so
// an entry a catalog maintainer has taken away meanwhile is refused.
TEST(FittingsChoiceCheck, FollowsTheCatalogAsItIsAtEachCheck) {
  struct Case {
    const char* name;
    const char* table;
    const char* change;  // SQL on the table, %T standing for it
    const char* refused;
  };
  const Case cases[] = {
      {"complect out of use", "FrnComp.DB", "UPDATE %T SET \"Use\" = 0 WHERE \"ID\" = 'DK-L'",
       "fittings.sash1.FComplect: значение \"DK-L\" не предлагается"},
      {"colour gone from the system", "SysColor.db", "DELETE FROM %T WHERE \"ID\" = 'WH'",
       "fittings.FFurnColor: значение \"WH\" не предлагается"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TTempDir dir;
    BuildCatalogFromCsv(fs::path(KVF_SOURCE_DIR) / "data" / "catalog", dir.path());
    TDM dm;
    dm.ConnectDatabase("KMDB_Catalog", dir.path());
    dm.OpenTables();
    SetDM(&dm);
    TkvfOrder order;
    const fs::path file = fs::path(KVF_SOURCE_DIR) / "data/requests/window.json";
    TCalcRequest request = ReadCalcRequest(ParseJsonText(ReadWholeFile(file.string()), file.string()), order);
    TCalcRequestPosition& p = request.positions.at(0);
    auto check = [&] {
      TCatalogReadScope reading;
      TkvfFittingsChoice choice = *p.fittings;
      try {
        CheckFittingsChoice(*p.position, order.FMaterial, choice, p.where + " fittings");
      } catch (const EKvfError& e) {
        return std::string(e.what());
      }
      return std::string();
    };
    EXPECT_EQ(check(), "");
    EXPECT_EQ(check(), "") << "asked again";
    {
      TDatabase other(dir.path() / DatabaseFileOfAlias("KMDB_Catalog"), false);  // another program
      std::string sql = c.change;
      sql.replace(sql.find("%T"), 2, QuoteIdent(TableDef(c.table).sqlName));
      other.Exec(sql);
    }
    EXPECT_EQ(check().rfind(p.where + " " + c.refused, 0), 0u) << check();
    SetDM(nullptr);
  }
}

}  // namespace
}  // namespace kvf
