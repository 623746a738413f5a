/*
 * Works out which catalog a command uses, from --catalog or from --config or the configuration
 * store's default, then opens it. Opening connects the database, opens every table, installs the
 * DM and loads a few INI settings into Setup(). OpenCatalog chains ResolveConfig into
 * OpenCatalogFolder.
 */
#include "cli/catalog_access.h"

#include <filesystem>
#include <fmt/format.h>

#include "core/config_store.h"
#include "core/error.h"
#include "core/prompts.h"
#include "core/ini_file.h"
#include "core/setup.h"
#include "core/text_utils.h"

namespace kvf::cli {

TkvfConfig ResolveConfig(const TArgs& args) {
  TkvfConfig config;
  if (args.Value("catalog") && args.Value("config"))
    throw TUsageError("--catalog и --config вместе не задаются: каталог берется либо из папки, либо из конфигурации");
  if (const auto dir = args.Value("catalog")) {
    config.CatalogDir = NormalizeDir(*dir);
    // With --catalog, only CatalogDir and IniFileName are set: the configuration store is not read
    // and DeriveFolders is not called.
    config.IniFileName = config.CatalogDir + "/KVFurniture.ini";
    return config;
  }
  const TConfigStore store(TConfigStore::DefaultPath());
  std::string name = args.Value("config").value_or("");
  // An empty --config value also falls back to the default configuration.
  if (name.empty()) name = store.ReadString(kConfigListKey, "DefaultConfig").value_or("");
  if (name.empty()) throw TUsageError("укажите --catalog ПАПКА или --config ИМЯ (конфигурация по умолчанию не задана)");
  // Each configuration's settings live under a subkey of the list key named after it, joined with
  // a backslash.
  const std::string key = std::string(kConfigListKey) + "\\" + name;
  if (!store.KeyExists(key))
    throw EKvfError(fmt::format("Ошибка открытия конфигурации {}!\r\nУказанная конфигурация не числиться в списке.", name));
  config.ConfigName = name;
  config.CatalogDir = NormalizeDir(store.ReadString(key, "KVFCatalogDir").value_or(""));
  config.ServerDir = NormalizeDir(store.ReadString(key, "KVFServerName").value_or(""));
  config.ReportDir = NormalizeDir(store.ReadString(key, "KVFReportDir").value_or(""));
  config.RegistryUri = Trim(store.ReadString(key, "KVFRegistry").value_or(""));
  DeriveFolders(config);
  return config;
}

TOpenedCatalog OpenCatalog(const TArgs& args) { return OpenCatalogFolder(ResolveConfig(args)); }

TOpenedCatalog OpenCatalogFolder(TkvfConfig config) {
  TOpenedCatalog opened;
  opened.config = std::move(config);
  const TkvfConfig& c = opened.config;
  opened.dm = std::make_unique<TDM>();
  opened.dm->ConnectDatabase("KMDB_Catalog", c.CatalogDir);
  // Every table or none: a command on a catalog missing a table or a field would answer wrongly.
  const std::vector<std::string> problems = opened.dm->OpenTables();
  // Every problem is shown before the single throw, so the user sees all of them at once.
  for (const std::string& problem : problems) ShowError(problem);
  if (!problems.empty())
    throw EKvfError(fmt::format("Каталог {} открыт не полностью (kvf catalog check {} называет ошибки)", c.CatalogDir,
                                c.CatalogDir));
  // The DM is installed only once every table has opened; the TOpenedCatalog destructor clears it
  // if it is still this one.
  SetDM(opened.dm.get());
  std::error_code ec;
  // With the error_code form, a path that cannot be checked counts as absent instead of throwing.
  if (std::filesystem::exists(c.IniFileName, ec)) {
    // Only the INI part: kvf creates no data folders.
    const TIniFile ini(c.IniFileName);
    TkvfSetup& setup = Setup();
    // Each read keeps Setup's current value when the key is missing.
    setup.CurCurrency = ini.ReadInteger("Money", "CurCurrency", setup.CurCurrency);
    setup.DefMaterial = ini.ReadInteger("Defaults", "DefMaterial", setup.DefMaterial);
    // Text that does not parse as a number leaves NDSTax unchanged.
    if (const auto nds = IniTextToFloat(ini.ReadString("Tax", "NDSTax", "18"))) setup.NDSTax = *nds;
    setup.PriceGrpNo = ini.ReadInteger("Tax", "PriceGrpNo", setup.PriceGrpNo);
    setup.TotalNDS = ini.ReadBool("Tax", "TotalNDS", setup.TotalNDS);
    setup.ShowIncludingNDS = ini.ReadBool("Tax", "ShowIncludingNDS", setup.ShowIncludingNDS);
    setup.ProfWidthFromPosition = ini.ReadBool("Engine", "ProfWidthFromPosition", setup.ProfWidthFromPosition);
  }
  return opened;
}

}  // namespace kvf::cli
