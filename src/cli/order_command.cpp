// kvf order: the order file as JSON and back, recalculation, repricing and
// the material summary.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

#include "cli/catalog_access.h"
#include "cli/command.h"
#include "cli/document_io.h"
#include "core/error.h"
#include "core/display_format.h"
#include "core/file_io.h"
#include "core/progress.h"
#include "core/prompts.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "orders/new_position.h"
#include "orders/order_json.h"

namespace kvf::cli {
namespace {

// Runs `change` on every chosen position with a backup; a failure restores the
// position and is reported with its number. Returns the number of failures.
template <typename F>
int ChangePositions(TkvfOrder& order, bool includedOnly, F change) {
  int failures = 0;
  // The progress total counts only the positions the loop will step, so it matches the skip just
  // below.
  TProgress progress("Пересчет позиций", includedOnly ? order.IncludedCount() : order.Count());
  for (const auto& p : order.Positions) {
    if (includedOnly && !p->FIncluded) continue;
    progress.Step();
    TSpecStream backup;
    // The backup is taken first, so a change that throws EKvfError is undone. Any other exception
    // leaves this loop and RunOrder before Finish, so nothing is written.
    p->SaveBackup(backup);
    try {
      change(*p);
    } catch (const EKvfError& e) {
      p->RestoreBackup(backup);
      ++failures;
      std::fprintf(stderr, "Позиция %s: %s\n", p->FPosNo.c_str(), ConsoleText(e.what()).c_str());
    }
  }
  // A failure does not stop the loop; the count becomes the exit code in Finish.
  return failures;
}

int Finish(TkvfOrder& order, const std::string& file, const TArgs& args, int failures) {
  // With --write the whole order is saved even when some positions failed, since those positions
  // were restored from their backups. The JSON is printed either way.
  if (args.Flag("write")) order.SaveToFile(file);
  PrintOrderJson(order);
  return failures > 0 ? 1 : 0;
}

// A size given on the command line: whole millimetres (R with one decimal).
std::optional<double> SizeOption(const TArgs& args, const char* name, bool fraction) {
  const auto text = args.Value(name);
  if (!text) return std::nullopt;
  const std::string t = NumberInputText(*text);
  double value = 0;
  // The whole text must be consumed. "700" passes; "700mm" fails, and so does "700.5" for B.
  // "350.5" passes for R. Zero, negatives and anything above 100000 fail.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || value <= 0 || value > 100000 ||
      (!fraction && value != std::floor(value)))
    throw TUsageError(fmt::format("--{} {}: нужен размер в мм — {}", name, *text,
                                  fraction ? "положительное число" : "целое положительное число"));
  return value;
}

// kvf order resize: the position's sizes as the order window's "Размеры..." changes them.
int Resize(const TArgs& args) {
  args.ExpectPositional(2, 2,
                        "kvf order resize ФАЙЛ ПОЗИЦИЯ [--B N] [--H N] [--X N] [--Y N] [--R N] [--write] "
                        "[--catalog ПАПКА | --config ИМЯ]");
  const std::string file = args.Positional()[0], posNo = args.Positional()[1];
  // All sizes are checked before the order file is read, so a bad value ends with exit 2 and no
  // file access.
  const auto b = SizeOption(args, "B", false), h = SizeOption(args, "H", false), x = SizeOption(args, "X", false),
             y = SizeOption(args, "Y", false), r = SizeOption(args, "R", true);
  if (!b && !h && !x && !y && !r) throw TUsageError("укажите новые размеры: --B, --H, --X, --Y или --R (мм)");
  TkvfOrder order;
  LoadOrder(file, args, order);
  TkvfConstruction* position = order.FindPosition(posNo);
  if (!position) throw EKvfError(fmt::format("в заказе нет позиции {}", posNo));
  const auto sizes = OutlineParamsOf(*position);
  if (!sizes) throw EKvfError(fmt::format("позиция {}: ее контур не построен по фигуре, размеры не меняются", posNo));
  TNewPosition dialog(*position, *sizes);
  // B and H are accepted for every figure; X, Y and R only where the dialog enables them. Only the
  // first offending name is reported.
  if ((x && !dialog.XEnabled()) || (y && !dialog.YEnabled()) || (r && !dialog.REnabled()))
    throw TUsageError(fmt::format("позиция {} (фигура {}): {} для этой фигуры не задается", posNo, dialog.Figure(),
                                  x && !dialog.XEnabled() ? "X" : y && !dialog.YEnabled() ? "Y" : "R"));
  // The catalog is opened after all checks and held in `catalog` until return, so it stays open
  // while Apply recalculates.
  TOpenedCatalog catalog = OpenCatalog(args);
  Setup().DebugMode = args.Flag("debug");
  // In the dialog's order: B first (X and Y follow it), then what was typed after it.
  if (b) dialog.SetB(static_cast<int>(*b));
  if (h) dialog.H = static_cast<int>(*h);
  if (x) dialog.SetX(static_cast<int>(*x));
  if (y) dialog.SetY(static_cast<int>(*y));
  if (r) dialog.SetR(static_cast<float>(*r));
  const bool resized = dialog.Apply(order, *position);  // a refusal is shown with the engine's words
  // A refusal still reaches Finish: the JSON is printed, --write saves the order, and the exit
  // code is 1.
  return Finish(order, file, args, resized ? 0 : 1);
}

}  // namespace

int RunOrder(const std::vector<std::string>& argv) {
  if (argv.empty()) throw TUsageError("использование: kvf order dump | from-json | recalc | reprice | resize | materials");
  const std::string& verb = argv[0];
  // The verb is taken off before parsing, so it must come first. The first list names options that
  // take a value, the second plain flags.
  const TArgs args({argv.begin() + 1, argv.end()}, {"catalog", "config", "B", "H", "X", "Y", "R"},
                   {"no-convert", "force", "debug", "write", "csv", "json"});
  if (verb == "dump") {
    args.ExpectPositional(1, 1, "kvf order dump FILE [--no-convert]");
    TkvfOrder order;
    LoadOrder(args.Positional()[0], args, order);
    PrintOrderJson(order);
    return 0;
  }
  if (verb == "from-json") {
    args.ExpectPositional(2, 2, "kvf order from-json JSON OUT [--force]");
    const TJson j = ReadJsonFile(args.Positional()[0]);
    // Overwriting is checked after the JSON has been read and before it is converted, so a refused
    // overwrite leaves the target file untouched.
    CheckOverwrite(args.Positional()[1], args);
    TkvfOrder order;
    OrderFromJson(j, order);
    order.SaveToFile(args.Positional()[1]);
    return 0;
  }
  if (verb == "recalc" || verb == "reprice") {
    args.ExpectPositional(1, 1, "kvf order recalc|reprice FILE [--catalog DIR | --config NAME] [--debug] [--write]");
    const std::string file = args.Positional()[0];
    TkvfOrder order;
    LoadOrder(file, args, order);
    TOpenedCatalog catalog = OpenCatalog(args);
    Setup().DebugMode = args.Flag("debug");
    // recalc reapplies the stored choice to every position, included or not; reprice recomputes
    // only the prices of included positions.
    const int failures =
        verb == "recalc"
            ? ChangePositions(order, false, [](TkvfConstruction& p) { p.SetFittings(StoredChoice(p)); })
            : ChangePositions(order, true, [](TkvfConstruction& p) { p.RecalcPrice(); });
    return Finish(order, file, args, failures);
  }
  if (verb == "resize") return Resize(args);
  if (verb == "materials") {
    args.ExpectPositional(1, 1, "kvf order materials ФАЙЛ [--catalog ПАПКА | --config ИМЯ] [--csv | --json]");
    TkvfOrder order;
    LoadOrder(args.Positional()[0], args, order);
    TkvfMatList list;
    order.CollectMaterials(list);
    const TMaterialFormat format = MaterialFormat(args);
    TOpenedCatalog catalog;
    bool withCatalog = false;
    try {
      catalog = OpenCatalog(args);
      withCatalog = true;
    } catch (const TUsageError&) {
      // A usage error is forgiven only when neither --catalog nor --config was given; any other
      // failure of OpenCatalog still ends the command.
      if (args.Value("catalog") || args.Value("config")) throw;
      // no catalog named and no default configuration: the lines without names
    }
    PrintMaterials(list, format, withCatalog, {order.FCurrencyID, order.FNDSTax, order.FTotalNDS});
    return 0;
  }
  throw TUsageError("неизвестная команда: kvf order " + verb);
}

}  // namespace kvf::cli
