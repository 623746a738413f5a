// kvf calc: builds positions as the new-position and fittings dialogs do,
// calculates their fittings and prints the Order JSON.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "cli/catalog_access.h"
#include "cli/command.h"
#include "cli/document_io.h"
#include "cli/sketch_output.h"
#include "core/text_utils.h"
#include <filesystem>
#include "core/datetime.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"
#include "core/serial_worker.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "engine/calc.h"
#include "engine/choice_check.h"
#include "engine/order.h"
#include "orders/calc_request.h"
#include "orders/registry_store.h"
#include "orders/json_reader.h"
#include "orders/order_json.h"
#include "orders/order_window.h"

namespace kvf::cli {
namespace {

// A host for the order window's save that can ask nobody: no dialogs.
class TQuietOrderHost : public TOrderWindowHost {
 public:
  explicit TQuietOrderHost(bool force) : force_(force) {}
  bool RunPositionDialog(TkvfOrder&, TkvfConstruction&) override { return false; }
  bool RunFittingsDialog(TkvfConstruction&) override { return false; }
  bool RunPropertiesDialog(TkvfOrder&, bool&) override { return false; }
  std::optional<std::string> ChooseSaveName(const std::string&) override { return std::nullopt; }
  bool SaveThroughFrame(bool) override { return false; }
  void Post(int) override {}
  // An order file that no registry row names is replaced only with --force.
  bool AskOverwrite(const std::string& question) override {
    if (!force_) ShowError(question + " (--force заменяет его)");
    return force_;
  }

 private:
  bool force_;
};

// The order saved as a new order window saves it, in the configuration's
// orders folder under its number; the window keeps the order.
struct TSavedOrder {
  std::unique_ptr<TQuietOrderHost> host;
  std::unique_ptr<TOrderWindow> window;
  std::string file;  // "" when refused
};

TSavedOrder SaveAsNewOrder(std::unique_ptr<TkvfOrder> order, TOpenedCatalog& catalog, bool force) {
  TkvfConfig& config = catalog.config;
  ConnectRegistry(*catalog.dm, config, false);
  const TConfigStore store(TConfigStore::DefaultPath());
  TkvfSetup& setup = Setup();
  setup.AutoReg = store.ReadBool(kRegRoot, "AutoReg").value_or(true);
  TSavedOrder saved;
  saved.host = std::make_unique<TQuietOrderHost>(force);
  saved.window = std::make_unique<TOrderWindow>(*saved.host, config, setup, ProgramDir());
  saved.window->TakeNewOrder(std::move(order));
  std::string name = saved.window->ProposedFileName();
  if (saved.window->SaveOrder(name + ".kfo370")) saved.file = saved.window->FileName();
  return saved;
}

}  // namespace

int RunCalc(const std::vector<std::string>& argv) {
  const TArgs args(argv, {"catalog", "config", "out", "sketch-dir"}, {"debug", "force", "unchecked", "save"});
  if (args.Flag("save") && args.Value("catalog"))
    throw TUsageError("--save сохраняет заказ в папку заказов конфигурации: укажите --config ИМЯ, а не --catalog");
  if (args.Flag("save") && args.Value("out")) throw TUsageError("--save и --out вместе не задаются");
  args.ExpectPositional(1, 1, "kvf calc REQUEST.json [--catalog DIR | --config NAME] [--debug]");
  TJson request = ParseJsonText(ReadWholeFile(args.Positional()[0]), args.Positional()[0]);
  TOpenedCatalog catalog = OpenCatalog(args);
  auto orderOwner = std::make_unique<TkvfOrder>();
  TkvfOrder& order = *orderOwner;
  std::vector<std::string> errors;
  std::map<size_t, std::string> reasons;  // the plain words beside an article-not-found message
  TCalcRequest read = ReadCalcRequest(request, order);
  request = TJson();  // read: its memory goes before the order grows
  Setup().DebugMode = args.Flag("debug") || read.debug;
  // The check and the calculation of a position read one state of the
  // catalog; one read serves the positions of a few tens of milliseconds, so
  // a program writing the catalog waits no longer than that.
  std::optional<TCatalogReadScope> reading;
  auto readingSince = std::chrono::steady_clock::now();
  for (TCalcRequestPosition& p : read.positions) {
    TkvfConstruction& position = *p.position;
    TSpecStream backup;
    position.SaveBackup(backup);
    if (!reading || std::chrono::steady_clock::now() - readingSince > std::chrono::milliseconds(50)) {
      reading.reset();
      reading.emplace();
      readingSince = std::chrono::steady_clock::now();
    }
    try {
      // Held to what the fittings dialog would offer, unless a catalog maintainer asks otherwise.
      if (p.fittings && !args.Flag("unchecked"))
        CheckFittingsChoice(position, order.FMaterial, *p.fittings, p.where + " fittings");
      if (p.fittings) position.SetFittings(*p.fittings);
      errors.emplace_back();
    } catch (const EKvfError& e) {
      position.RestoreBackup(backup);
      errors.emplace_back(e.what());
      if (const auto* missing = dynamic_cast<const EArticleNotFound*>(&e)) reasons[errors.size() - 1] = missing->Reason();
    }
    order.Positions.push_back(std::move(p.position));
  }
  reading.reset();
  bool failed = false;
  for (size_t i = 0; i < errors.size(); ++i) {
    if (errors[i].empty()) continue;
    failed = true;
    std::fprintf(stderr, "Позиция %s: %s\n", order.Positions[i]->FPosNo.c_str(), ConsoleText(errors[i]).c_str());
  }
  TJson tail = TJson::object();
  const TJson head = OrderHeadToJson(order);  // as calculated: saving may number the order
  if (const auto dir = args.Value("sketch-dir")) {
    std::filesystem::create_directories(*dir);
    using TPicture = std::pair<std::filesystem::path, std::string>;
    TSerialWorker<TPicture> files([](TPicture& f) { WriteFileAtomic(f.first, f.second); }, 4);  // written while the next is drawn
    for (const auto& p : order.Positions) {
      std::string name = p->FPosNo;
      SafeFileName(name);
      files.Post({std::filesystem::path(*dir) / (name + ".png"), SketchPng(*p, TSketchRequest{})});
    }
    files.Finish();
  }
  if (const auto file = args.Value("out")) {
    CheckOverwrite(*file, args);
    try {
      order.SaveToFile(*file);
    } catch (const EKvfError& e) {  // the JSON is printed all the same
      ShowError(e.what());
      failed = true;
    }
  }
  TSavedOrder saved;
  if (args.Flag("save")) {
    if (failed) throw EKvfError("заказ не сохранен: не все позиции рассчитаны");
    saved = SaveAsNewOrder(std::move(orderOwner), catalog, args.Flag("force"));  // `order` lives on in its window
    if (saved.file.empty())
      failed = true;  // refused with the order window's message
    else
      tail["savedFile"] = saved.file;
  }
  PrintOrderJson(
      head, order.Positions,
      [&](size_t i, TJson& position) {
        if (errors[i].empty()) return;
        position["error"] = errors[i];
        if (const auto r = reasons.find(i); r != reasons.end()) position["reason"] = r->second;
      },
      tail);
  return failed ? 1 : 0;
}

}  // namespace kvf::cli
