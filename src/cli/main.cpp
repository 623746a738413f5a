// kvf: the command-line way into the Korvane libraries. Results go to standard
// output, messages to standard error; exit 0 success, 1 failed, 2 usage error.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/prompts.h"

namespace kvf::cli {
// One console serves the whole process. The function-local static is built on the first call, and
// the same object is handed to SetUserInterface and later read by main for its error count.
TConsoleUserInterface& Console() {
  static TConsoleUserInterface ui;
  return ui;
}
}  // namespace kvf::cli

namespace {

int Run(const std::vector<std::string>& args);

}  // namespace

int main(int argc, char** argv) {
  // Sets every locale category. The result is not checked, so where C.UTF-8 is unavailable the
  // process keeps the "C" locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  kvf::SetUserInterface(&kvf::cli::Console());
  kvf::IgnoreFileSizeSignal();
  const int code = Run(std::vector<std::string>(argv + 1, argv + argc));
  // A command that printed an error has failed, even where it went on past it.
  return code == 0 && kvf::cli::Console().ErrorsShown > 0 ? 1 : code;
}

namespace {

int Run(const std::vector<std::string>& args) {
  try {
    // Checked before anything else, so "kvf --help order" prints the overview, not the order page.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return kvf::cli::RunHelp({});
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "help") return kvf::cli::RunHelp(rest);
    // A --help or -h anywhere after the command wins over everything else. "kvf order resize
    // --help" prints the order page without parsing the rest, and an unknown command followed by
    // --help fails in RunHelp with exit 2.
    for (const std::string& a : rest)
      if (a == "--help" || a == "-h") return kvf::cli::RunHelp({args[0]});
    if (args[0] == "config") return kvf::cli::RunConfig(rest);
    if (args[0] == "catalog") return kvf::cli::RunCatalog(rest);
    if (args[0] == "calc") return kvf::cli::RunCalc(rest);
    if (args[0] == "explain") return kvf::cli::RunExplain(rest);
    if (args[0] == "order") return kvf::cli::RunOrder(rest);
    if (args[0] == "selection") return kvf::cli::RunSelection(rest);
    if (args[0] == "sketch") return kvf::cli::RunSketch(rest);
    if (args[0] == "registry") return kvf::cli::RunRegistry(rest);
    if (args[0] == "export") return kvf::cli::RunExport(rest);
    if (args[0] == "settings") return kvf::cli::RunSettings(rest);
    if (args[0] == "report") return kvf::cli::RunReport(rest);
    throw kvf::cli::TUsageError("неизвестная команда: " + args[0]);
  } catch (const kvf::cli::TUsageError& e) {
    std::fprintf(stderr, "%s\nСправка: kvf help\n", e.what());
    return 2;
  } catch (const kvf::cli::TReportedFailure&) {
    return 1;
  } catch (const kvf::EKvfError& e) {
    kvf::ShowError(e.what());
    return 1;
  } catch (const std::filesystem::filesystem_error& e) {
    std::string text = "Ошибка файловой системы";
    // A failed rename of a to b, for example, reads "Ошибка файловой системы: a -> b: " followed
    // by the system's text for that error number.
    if (!e.path1().empty()) text += ": " + e.path1().string();
    if (!e.path2().empty()) text += " -> " + e.path2().string();
    kvf::ShowError(text + ": " + kvf::SystemErrorText(e.code().value()));
    return 1;
  } catch (const std::bad_alloc&) {
    kvf::ShowError("Недостаточно памяти");
    return 1;
  } catch (const std::exception& e) {
    kvf::ShowError(std::string("Внутренняя ошибка: ") + e.what());
    return 1;
  }
}

}  // namespace
