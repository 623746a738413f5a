// kvf explain: why a position of a calculation request gets what it gets —
// the complects each list of the fittings dialog offers and leaves out (with
// the reason), and for every element of the chosen complects the article
// picked and the element's other articles with the conditions they miss.
#include <cstdio>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalog/lookups.h"
#include "cli/catalog_access.h"
#include "cli/command.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "core/text_utils.h"
#include "engine/calc.h"
#include "engine/fittings_lists.h"
#include "engine/order.h"
#include "orders/calc_request.h"
#include "orders/order_json.h"

namespace kvf::cli {
namespace {

constexpr const char* kUsage =
    "kvf explain ЗАПРОС.json [--position N] [--sash 1|2] [--catalog ПАПКА | --config ИМЯ] [--json]";

struct TListExplained {
  const char* key;
  const char* caption;
  TFurnList list;
};
constexpr TListExplained kLists[] = {{"Complect", "Комплект", TFurnList::Complect}, {"Handle", "Ручка", TFurnList::Handle},
                                     {"Hinge", "Петли", TFurnList::Hinge},          {"Lock", "Замок", TFurnList::Lock},
                                     {"Cylinder", "Цилиндр", TFurnList::Cylinder},  {"Drive", "Доводчик", TFurnList::Drive},
                                     {"Latch", "Шпингалеты", TFurnList::Latch}};

int PositiveOption(const TArgs& args, const char* name, int fallback) {
  const auto text = args.Value(name);
  if (!text) return fallback;
  const int value = StrToIntOrZero(*text);
  if (value <= 0) throw TUsageError(fmt::format("--{} {}: нужно целое число больше нуля", name, *text));
  return value;
}

}  // namespace

int RunExplain(const std::vector<std::string>& argv) {
  const TArgs args(argv, {"catalog", "config", "position", "sash"}, {"json"});
  args.ExpectPositional(1, 1, kUsage);
  const int positionNo = PositiveOption(args, "position", 1), sashNo = PositiveOption(args, "sash", 1);
  if (sashNo > 2) throw TUsageError("--sash: 1 (левая или единственная створка) или 2 (правая)");
  const TJson requestJson = ParseJsonText(ReadWholeFile(args.Positional()[0]), args.Positional()[0]);
  TOpenedCatalog catalog = OpenCatalog(args);
  TkvfOrder order;
  TCalcRequest request = ReadCalcRequest(requestJson, order);
  if (positionNo > static_cast<int>(request.positions.size()))
    throw TUsageError(fmt::format("--position {}: в запросе позиций {}", positionNo, request.positions.size()));
  TCalcRequestPosition& entry = request.positions[static_cast<size_t>(positionNo - 1)];
  TkvfConstruction& position = *entry.position;
  if (sashNo == 2 && position.FSashLayout == 2) throw TUsageError("--sash 2: у позиции одна створка");
  const TkvfFittingsChoice choice = entry.fittings.value_or(TkvfFittingsChoice{});
  const TkvfSashChoice& sashChoice = sashNo == 1 ? choice.sash1 : choice.sash2;

  nlohmann::json out = {{"FPosNo", position.FPosNo}, {"sash", sashNo}, {"lists", nlohmann::json::array()},
                        {"elements", nlohmann::json::array()}};
  // The lists of the fittings dialog for this sash.
  TListContext context;
  SetContextSystem(context, choice.FFurnSys.empty() ? order.FFurnSys : choice.FFurnSys);
  context.door = position.FObjectType != 0;
  context.material = order.FMaterial;
  context.subGroups = MainSubGroups(position.FSashLayout, sashNo - 1);
  context.handle = sashChoice.FHandle;
  const TkvfFlugel* sash = (sashNo == 1 ? position.FFlugel1 : position.FFlugel2).get();
  for (const TListExplained& l : kLists) {
    nlohmann::json list = {{"list", l.key}, {"offered", nlohmann::json::array()}, {"refused", nlohmann::json::array()}};
    for (const TListRow& r : ListRows(l.list, context, sash)) list["offered"].push_back({{"ID", r.id}, {"Name", r.name}});
    for (const TRefusedRow& r : RefusedRows(l.list, context, sash))
      list["refused"].push_back({{"ID", r.id}, {"Name", r.name}, {"reason", r.reason}});
    out["lists"].push_back(std::move(list));
  }
  // The calculation, with every article pick of this sash told.
  const TkvfFlugel* watched = sash;
  {
    TPickObserverScope observe([&](const TPickRequest& r, const std::vector<TPickCondition>& conditions,
                                   const std::string& color, const TPickResult& result) {
      if (r.sash != watched) return;  // the other sash's picks
      nlohmann::json element = {{"element", r.element}, {"complect", r.caption}, {"article", result.found ? result.article : ""},
                                {"rejected", nlohmann::json::array()}};
      for (const TRowMisses& row : ElementRowMisses(r.element, conditions, color)) {
        if (row.article == result.article) continue;
        element["rejected"].push_back({{"article", row.article}, {"misses", row.misses}});
      }
      out["elements"].push_back(std::move(element));
    });
    TSpecStream backup;
    position.SaveBackup(backup);
    try {
      if (entry.fittings) position.SetFittings(*entry.fittings);
    } catch (const EKvfError& e) {
      out["error"] = e.what();
      if (const auto* missing = dynamic_cast<const EArticleNotFound*>(&e)) out["reason"] = missing->Reason();
      position.RestoreBackup(backup);
    }
  }
  if (args.Flag("json")) {
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return out.contains("error") ? 1 : 0;
  }
  std::printf("Позиция %s, створка %d\n", position.FPosNo.c_str(), sashNo);
  for (size_t i = 0; i < out["lists"].size(); ++i) {
    const nlohmann::json& list = out["lists"][i];
    if (list["offered"].empty() && list["refused"].empty()) continue;
    std::string offered;
    for (const auto& r : list["offered"]) offered += (offered.empty() ? "" : ", ") + r["ID"].get<std::string>();
    std::printf("\n%s: %s\n", kLists[i].caption, offered.empty() ? "список пуст" : offered.c_str());
    for (const auto& r : list["refused"])
      std::printf("  нет %s (%s): %s\n", r["ID"].get<std::string>().c_str(), r["Name"].get<std::string>().c_str(),
                  r["reason"].get<std::string>().c_str());
  }
  if (!out["elements"].empty()) std::printf("\nЭлементы и артикулы:\n");
  for (const auto& e : out["elements"]) {
    const std::string article = e["article"].get<std::string>();
    std::printf("  %s, комплект «%s»: %s\n", e["element"].get<std::string>().c_str(), e["complect"].get<std::string>().c_str(),
                article.empty() ? "артикул не подобран" : article.c_str());
    for (const auto& r : e["rejected"]) {
      std::string misses;
      for (const auto& m : r["misses"]) misses += (misses.empty() ? "" : "; ") + m.get<std::string>();
      std::printf("    не %s: %s\n", r["article"].get<std::string>().c_str(),
                  misses.empty() ? "подходит тоже (выбран первый)" : misses.c_str());
    }
  }
  if (out.contains("error")) {
    if (out.contains("reason")) std::printf("\n%s\n", ConsoleText(out["reason"].get<std::string>()).c_str());
    std::fprintf(stderr, "%s\n", ConsoleText(out["error"].get<std::string>()).c_str());
    return 1;
  }
  return 0;
}

}  // namespace kvf::cli
