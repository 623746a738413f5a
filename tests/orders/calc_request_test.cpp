// The example calculation requests of data/requests read into positions, and
// what the fittings dialog shows for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/file_io.h"
#include "core/setup.h"
#include "engine/set_furn.h"
#include "orders/calc_request.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"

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

}  // namespace
}  // namespace kvf
