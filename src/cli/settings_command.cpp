// kvf settings: the settings of a configuration one field at a time — the keys
// of KVFurniture.ini in its catalog folder and the per-user values of the
// config store (section Registry).
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>

#include "cli/catalog_access.h"
#include "cli/command.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/ini_file.h"
#include "core/setup.h"
#include "core/setup_fields.h"

namespace kvf::cli {
namespace {

constexpr const char* kUsage =
    "kvf settings list | get РАЗДЕЛ КЛЮЧ | set РАЗДЕЛ КЛЮЧ ЗНАЧЕНИЕ [--config ИМЯ | --catalog ПАПКА]";

const TSettingField& Field(const std::string& section, const std::string& key) {
  const TSettingField* f = FindSettingField(section, key);
  // An unknown section or key becomes a usage error pointing to the list verb.
  if (!f) throw TUsageError(fmt::format("нет настройки {}.{} (kvf settings list показывает все)", section, key));
  return *f;
}

// The settings as the program reads them: missing keys take their defaults.
TkvfSetup Read(const TkvfConfig& config, const TConfigStore& store) {
  // Defaults first, then the ini if it exists, then the store's values, which are loaded last.
  TkvfSetup setup;
  std::error_code ec;
  if (std::filesystem::exists(config.IniFileName, ec))
    setup.LoadIni(TIniFile(config.IniFileName));
  else
    std::fprintf(stderr, "Файл настроек %s не найден: показаны значения по умолчанию\n", config.IniFileName.c_str());
  setup.LoadStore(store);
  return setup;
}

}  // namespace

int RunSettings(const std::vector<std::string>& argv) {
  const TArgs args(argv, {"config", "catalog"}, {});
  if (args.Positional().empty()) throw TUsageError(kUsage);
  const std::string& verb = args.Positional()[0];
  // The configuration is resolved before the verb is checked, so an unknown verb still resolves
  // it.
  const TkvfConfig config = ResolveConfig(args);
  TConfigStore store(TConfigStore::DefaultPath());

  if (verb == "list") {
    args.ExpectPositional(1, 1, kUsage);
    const TkvfSetup setup = Read(config, store);
    for (const TSettingField& f : SettingFields())
      std::printf("%s.%s=%s\n", f.section, f.key, f.get(setup).c_str());
    return 0;
  }
  if (verb == "get") {
    args.ExpectPositional(3, 3, kUsage);
    const TSettingField& f = Field(args.Positional()[1], args.Positional()[2]);
    std::printf("%s\n", f.get(Read(config, store)).c_str());
    return 0;
  }
  if (verb == "set") {
    args.ExpectPositional(4, 4, kUsage);
    const TSettingField& f = Field(args.Positional()[1], args.Positional()[2]);
    // A store field is written to the store alone. The throwaway ini only fills the parameter, and
    // the catalog's file is not touched.
    if (IsStoreField(f)) {
      TIniFile unused;
      WriteSetting(f, args.Positional()[3], unused, store);
      store.Save();
      return 0;
    }
    std::error_code ec;
    // Ini fields require an existing catalog folder.
    if (!std::filesystem::is_directory(config.CatalogDir, ec))
      throw EKvfError(fmt::format("Папка каталога {} не найдена", config.CatalogDir));
    TIniFile ini(config.IniFileName);
    WriteSetting(f, args.Positional()[3], ini, store);
    ini.Save();
    return 0;
  }
  throw TUsageError(kUsage);
}

}  // namespace kvf::cli
