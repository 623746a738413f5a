/*
 * TDM creates one TTable per catalog table, plus T_OrderList for the registry. Four of these
 * objects read the same ParamList.DB and carry fixed ID-range filters from construction.
 * ConnectDatabase picks the database slot by alias and detaches every table bound to the old
 * database before freeing it. It then opens the new file and binds the tables only after the open
 * has succeeded. SetDM stores the process-wide module that DM() returns. TFilterScope pairs
 * DisableControls with EnableControls around a temporary filter.
 */
#include "catalog/dm.h"

#include <fmt/format.h>

#include "storage/schema_sql.h"
#include "core/cp1251.h"
#include "core/error.h"

namespace kvf {
namespace {

TDM* g_dm = nullptr;

}  // namespace

TDM::TDM()
    : T_Color("T_Color", TableDef("COLORSET.DB")),
      T_Currency("T_Currency", TableDef("Currency.DB")),
      T_PriceGrp("T_PriceGrp", TableDef("PriceGrp.DB")),
      T_SysList("T_SysList", TableDef("SysList.DB")),
      T_SysColor("T_SysColor", TableDef("SysColor.db")),
      T_SysProp("T_SysProp", TableDef("SysProp.DB")),
      T_SysProf("T_SysProf", TableDef("SysProf.DB")),
      T_Catalog("T_Catalog", TableDef("Catalog.DB")),
      T_Material("T_Material", TableDef("Material.db")),
      T_FalzList("T_FalzList", TableDef("ParamList.DB")),
      T_DornList("T_DornList", TableDef("ParamList.DB")),
      T_StulpList("T_StulpList", TableDef("ParamList.DB")),
      T_OpenList("T_OpenList", TableDef("ParamList.DB")),
      T_FrnComp("T_FrnComp", TableDef("FrnComp.DB")),
      T_FrnSide("T_FrnSide", TableDef("FrnSide.DB")),
      T_FrnItem("T_FrnItem", TableDef("FrnItem.DB")),
      T_FrnSet("T_FrnSet", TableDef("FrnSet.DB")),
      T_FrnArt("T_FrnArt", TableDef("FrnArt.DB")),
      T_FrnSchl("T_FrnSchl", TableDef("FrnSchl.DB")),
      T_FrnDop("T_FrnDop", TableDef("FrnDop.DB")),
      T_FrnAbd("T_FrnAbd", TableDef("FrnAbd.DB")),
      T_FrnProp("T_FrnProp", TableDef("FrnProp.db")),
      T_FrnItoI("T_FrnItoI", TableDef("FrnItoI.DB")),
      T_OrderList("T_OrderList", TableDef("OrderLst.DB")) {
  // The four ParamList.DB objects differ only by these ranges: falz rows are 100–199, dorn
  // 200–299, stulp 300–399 and opening 400–499. Material hides ID 0. Nothing here removes these
  // filters again.
  const std::pair<TTable*, const char*> fixed[] = {{&T_FalzList, "ID >= 100 and ID <= 199"},
                                                   {&T_DornList, "ID >= 200 and ID <= 299"},
                                                   {&T_StulpList, "ID >= 300 and ID <= 399"},
                                                   {&T_OpenList, "ID >= 400 and ID <= 499"},
                                                   {&T_Material, "ID <> 0"}};
  for (const auto& [table, filter] : fixed) {
    table->SetFilter(filter);
    table->SetFiltered(true);
  }
}

TDM::~TDM() {
  // The global is cleared only when it points at this module, so destroying another TDM leaves the
  // one in use set.
  if (g_dm == this) g_dm = nullptr;
}

void TDM::ConnectDatabase(const std::string& alias, const std::filesystem::path& folder) {
  // The alias is matched without regard to case; any other alias yields null and raises below.
  std::unique_ptr<TDatabase>* slot = SameTextI(alias, "KMDB_Catalog")    ? &catalog_
                                     : SameTextI(alias, "KMDB_Registry") ? &registry_
                                     : SameTextI(alias, "KMDB_Report")   ? &report_
                                                                         : nullptr;
  if (!slot) throw EKvfError(fmt::format("Неизвестный псевдоним {}", alias));
  // Tables still bound to the database about to be freed are detached first, so none keeps a
  // pointer to a destroyed TDatabase.
  for (TTable* t : CatalogTables())
    if (t->Database() == slot->get()) t->SetDatabase(nullptr);
  if (T_OrderList.Database() == slot->get()) T_OrderList.SetDatabase(nullptr);
  slot->reset();
  const std::filesystem::path file = folder / DatabaseFileOfAlias(alias);
  // Only the catalog is not user-owned. A missing catalog file is an error, while for the registry
  // and report list the folder is created and the open goes ahead.
  const bool userOwned = slot != &catalog_;
  std::error_code ec;
  const bool exists = std::filesystem::exists(file, ec);
  if (!exists && !userOwned) throw EKvfError(fmt::format("Каталог фурнитуры не найден: {}", file.string()));
  // Errors from creating the folder go into ec and are not raised here.
  if (!exists) std::filesystem::create_directories(folder, ec);
  // A failure names the database by what it is for and its file.
  const char* what = slot == &catalog_ ? "Каталог фурнитуры" : slot == &registry_ ? "Реестр заказов" : "Список отчетов";
  try {
    *slot = std::make_unique<TDatabase>(file, userOwned);
    if (userOwned) {
      // Several programs may open a new registry at once: the tables are made
      // under the write lock (taken at the start, where SQLite waits for the
      // others), each only when it is still missing. Order numbers are compared
      // without regard to case on every save: an index of that collation keeps
      // it quick on a long registry.
      const bool registry = slot == &registry_;
      const std::string canonical = registry ? "KMDB_Registry" : "KMDB_Report";
      auto hasIndex = [&] {
        auto s = (*slot)->Prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'OrderLst_NoNoCase'");
        return s.Step();
      };
      // The write transaction is entered only when tables are missing, or the registry's
      // case-insensitive index is. A database that is already complete is not written on each
      // connect.
      if (!HasAliasTables(**slot, canonical) || (registry && !hasIndex())) {
        TDatabase::TTransaction tx(**slot);
        CreateAliasTables(**slot, canonical, true);
        if (registry)
          (*slot)->Exec("CREATE INDEX IF NOT EXISTS \"OrderLst_NoNoCase\" ON \"OrderLst\" (\"No\" COLLATE KVFNOCASE)");
        tx.Commit();
      }
    }
  } catch (const EKvfError& e) {
    // On failure the slot is left empty, and the tables detached above stay detached, so nothing
    // points at a half-opened database.
    slot->reset();
    const std::string text = e.what();
    // A message that already begins with the database's name is rethrown unchanged, so the prefix
    // is not added twice; any other becomes "Реестр заказов (file): text".
    if (text.rfind(what, 0) == 0) throw;
    throw EKvfError(fmt::format("{} ({}): {}", what, file.string(), text));
  }
  // Binding happens only after a complete open; the report list has no table object of its own
  // here.
  if (slot == &catalog_)
    for (TTable* t : CatalogTables()) t->SetDatabase(catalog_.get());
  if (slot == &registry_) T_OrderList.SetDatabase(registry_.get());
}

void TDM::ConnectRegistryView() {
  // Same order as ConnectDatabase: detach T_OrderList, then free the old database.
  if (T_OrderList.Database() == registry_.get()) T_OrderList.SetDatabase(nullptr);
  registry_.reset();
  // The view lives only as long as registry_, and unlike ConnectDatabase no case-insensitive index
  // is made on it.
  auto view = std::make_unique<TDatabase>(":memory:", true);
  CreateAliasTables(*view, "KMDB_Registry", true);  // the numbers are compared by the server's store
  registry_ = std::move(view);
  T_OrderList.SetDatabase(registry_.get());
}

void TDM::DisconnectAll() {
  // Tables are detached before the databases they point at are freed.
  for (TTable* t : CatalogTables()) t->SetDatabase(nullptr);
  T_OrderList.SetDatabase(nullptr);
  catalog_.reset();
  registry_.reset();
  report_.reset();
}

TQuery::TAliasResolver TDM::Aliases() const {
  // Each alias maps to its current database, null when it is not connected; OpenDataSet passes
  // this map to TQuery::Open.
  return {{"KMDB_CATALOG", catalog_.get()}, {"KMDB_REGISTRY", registry_.get()}, {"KMDB_REPORT", report_.get()}};
}

std::vector<TTable*> TDM::CatalogTables() {
  // OpenTables opens in this order and FindTableObject searches in it; T_OrderList is not listed
  // because it belongs to the registry.
  return {&T_Color,    &T_Currency, &T_PriceGrp,  &T_SysList, &T_SysColor, &T_SysProp, &T_SysProf, &T_Catalog,
          &T_Material, &T_FalzList, &T_DornList,  &T_StulpList, &T_OpenList, &T_FrnComp, &T_FrnSide, &T_FrnItem,
          &T_FrnSet,   &T_FrnArt,   &T_FrnSchl,   &T_FrnDop,  &T_FrnAbd,   &T_FrnProp, &T_FrnItoI};
}

TTable* TDM::FindTableObject(std::string_view objectName) {
  for (TTable* t : CatalogTables())
    if (SameTextI(t->Name(), objectName)) return t;
  // T_OrderList is checked only after every catalog table.
  if (SameTextI(T_OrderList.Name(), objectName)) return &T_OrderList;
  return nullptr;
}

std::vector<std::string> TDM::OpenTables() {
  // Without a catalog connection a single reason is returned and no table is touched.
  if (!catalog_) return {"Каталог фурнитуры не подключен: таблицы каталога не открыты"};
  std::vector<std::string> problems;
  for (TTable* t : CatalogTables()) {
    // Each failure is collected so that the remaining tables are still opened.
    try {
      OpenDataSet(*t);
    } catch (const EKvfError& e) {
      problems.push_back(e.what());
    }
  }
  return problems;
}

void TDM::OpenDataSet(TTable& table) {
  try {
    table.Open();
  } catch (const std::exception& e) {
    // Any std::exception from Open becomes EKvfError naming the table, so callers need to catch
    // only that type.
    throw EKvfError(fmt::format("Ошибка открытия файла [{}]\r\n({})", table.TableName(), e.what()));
  }
}

void TDM::OpenDataSet(TQuery& query) {
  try {
    query.Open(Aliases());
  } catch (const std::exception& e) {
    throw EKvfError(fmt::format("Ошибка открытия SQL-запроса:\r\n({})\r\nSQL:\r\n({})", e.what(), query.Text()));
  }
}

void SetDM(TDM* dm) { g_dm = dm; }
bool HasDM() { return g_dm != nullptr; }
TDM& DM() {
  if (!g_dm) throw EKvfError("Модуль данных каталога не создан");
  return *g_dm;
}

TFilterScope::TFilterScope(TTable& table, std::string filter) : table_(table) {
  // If setting the filter throws, the table is unfiltered and its controls re-enabled before the
  // exception goes on, because no destructor runs for a throwing constructor.
  table_.DisableControls();
  try {
    table_.SetFilter(std::move(filter));
    table_.SetFiltered(true);
  } catch (...) {
    table_.SetFiltered(false);
    table_.EnableControls();
    throw;
  }
}

TFilterScope::~TFilterScope() {
  try {
    // Filtering is switched off before the text is cleared. EnableControls stands outside the try
    // so it always balances the constructor's DisableControls.
    table_.SetFiltered(false);
    table_.SetFilter({});
  } catch (...) {
    // removing a filter cannot fail on a valid table; nothing to restore
  }
  table_.EnableControls();
}

}  // namespace kvf
