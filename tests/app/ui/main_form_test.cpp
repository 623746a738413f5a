// The main window over its controller, with test document windows, and the
// small windows of the start and the help menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/app_support.h"
#include "app/ui/catalog_browser.h"
#include "app/ui/impact_window.h"
#include "core/progress.h"
#include "app/ui/info_dialogs.h"
#include "app/ui/main_form.h"
#include "app/ui/start_windows.h"
#include "catalog/dm.h"
#include "catalog/ui/grid_view.h"
#include "catalog/ui/table_model.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/display_format.h"
#include "core/posted_actions.h"
#include "core/setup.h"
#include "reports/ui/preview_window.h"
#include "support/catalog_fixture.h"
#include "support/qt_app.h"
#include "support/scripted_ui.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

using C = TMainCommand;

// A document window as the frame sees it: a widget that records the commands.
class TTestDocWidget : public QWidget, public test::TTestDocument {
 public:
  // Every command state starts enabled, so any command the frame routes to this window is recorded
  // in calls rather than blocked. The title picks one of three captions by kind, and any kind
  // other than Order or Selection falls to the registry caption.
  explicit TTestDocWidget(TDocKind kind) : test::TTestDocument(kind) {
    states = test::AllEnabled();
    setWindowTitle(kind == TDocKind::Order ? "Заказ" : kind == TDocKind::Selection ? "Выборка" : "Реестр заказов");
    setMinimumSize(260, 160);
  }

 protected:
  // Tests set refuseClose to make this window veto its own close. Ignoring the event is what lets
  // the frame's close() return false and keep the window open, as
  // ClosingTheFrameStopsAtAWindowThatRefuses checks.
  void closeEvent(QCloseEvent* event) override { refuseClose ? event->ignore() : event->accept(); }
};

// Each test gets a catalog of one currency (ID 1, RUB), one price group (ID 1) and 30 articles.
// The fixture opens the data module on them and then builds a shown main form whose document
// windows are TTestDocWidget instances, recorded in made_ in the order they open.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application object must exist before any widget below is constructed.
    test::QtApp();
    fx_.Insert("Currency.DB", {{"ID", int64_t{1}}, {"Name", std::string("RUB")}, {"Value", 1.0}});
    fx_.Insert("PriceGrp.DB", {{"GroupID", int64_t{1}}, {"Name", std::string("Розница")}, {"Reduce_1", 16.0}});
    // Worked example: i = 1 gives ID KV-1001, article A1 and price 1235.5, which the catalog
    // browser later shows as "1 235,50". i = 30 gives KV-1030 at 1264.5.
    for (int i = 1; i <= 30; ++i)
      fx_.Insert("Catalog.DB", {{"ID", "KV-" + std::to_string(1000 + i)},
                                {"Article", "A" + std::to_string(i)},
                                {"Name", std::string("Ножницы размер ") + std::to_string(i)},
                                {"Unit", std::string("шт")},
                                {"Price", 1234.5 + i},
                                {"Currency", int64_t{1}},
                                {"PriceGrp", int64_t{1}}});
    // The data module is opened only after every row is inserted, so its tables see all 32 rows.
    fx_.OpenDM();
    config_.ConfigName = "Demo";
    config_.ServerDir = dir_.str();
    // DeriveFolders runs before the form is built. The form keeps reading config_ afterwards:
    // DeveloperModeItems changes DeveloperMode in place and only calls StateChanged.
    DeriveFolders(config_);
    form_ = std::make_unique<TMainForm>(config_, setup_, store_, posted_, dir_.str());
    // Each factory ignores the frame it is given and returns a new widget. made_ keeps only raw
    // pointers, so made_[0] is always the first document opened in a test.
    for (TDocKind kind : {TDocKind::Order, TDocKind::Selection, TDocKind::Registry})
      form_->SetDocumentFactory(kind, [this, kind](TDocumentFrame&) {
        auto* w = new TTestDocWidget(kind);
        made_.push_back(w);
        return w;
      });
    // Instead of showing a dialog, the form hands its kind to this hook. The hook appends the kind
    // to dialogs_, so no modal window blocks the test, and tests compare the list afterwards.
    form_->dialogHook = [this](TMainDialog d) {
      dialogs_.push_back(d);
      return false;
    };
    // The form is given a fixed size and shown, so screenshots match and isVisible and isHidden
    // reflect a displayed window.
    form_->resize(1000, 640);
    form_->show();
  }
  // The form is destroyed before the fixture's members, so its document windows close while the
  // tables still exist. SetDisplayFormats({}) undoes the global number formats that the frame set.
  void TearDown() override {
    form_.reset();
    SetDisplayFormats({});
  }
  // Band 0 is shown with no document. Band 1 appears for an order window and band 2 for the
  // registry, as BandsAndButtonsFollowTheActiveWindow expects.
  bool BandShown(int band) const { return !form_->Band(band)->isHidden(); }

  // Message boxes raised during a test are collected in ui_.boxes instead of being shown.
  // CatalogBrowserFindsByTheStartOfAColumnAndSortsByItsTitle reads the last one.
  test::TScriptedUi ui_;
  test::TCatalogFixture fx_;
  test::TTempDir dir_;
  // dir_ is declared before store_, and members are initialised in declaration order, so the
  // temporary folder exists before the store's file path is formed inside it.
  TConfigStore store_{dir_ / "registry.json"};
  TkvfConfig config_;
  TkvfSetup setup_;
  TPostedActions posted_;
  std::unique_ptr<TMainForm> form_;
  std::vector<TTestDocWidget*> made_;
  std::vector<TMainDialog> dialogs_;
};

TEST_F(MainFormTest, MenuItemsCarryTheirNamesCaptionsAndShortcuts) {
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Korvane ФУРНИТУРА: [Demo]"));
  EXPECT_EQ(form_->minimumSize(), QSize(640, 480));
  struct TItem {
    C command;
    const char* name;
    const char* caption;
    QKeySequence shortcut;
  };
  // The table is a sample of commands: object name, caption with its & accelerator, and shortcut.
  // An empty QKeySequence means the item has no shortcut.
  const TItem items[] = {
      {C::OrderList, "OrderListItem", "Реестр заказов...", {}},
      {C::Open, "OpenItem", "&Открыть...", QKeySequence("Ctrl+O")},
      {C::Save, "SaveItem", "Сохранить", QKeySequence("Ctrl+S")},
      {C::CloseAll, "CloseAllItem", "З&акрыть все", {}},
      {C::Exit, "ExitItem", "&Выход", QKeySequence("Alt+X")},
      {C::NewDefault, "NewDefaultItem", "&Новый", QKeySequence("Ctrl+N")},
      {C::Tile, "WindowTileItem", "&Мозайка", {}},
      {C::DebugMode, "DebugModeItem", "Режим отладки", {}},
  };
  for (const TItem& item : items) {
    SCOPED_TRACE(item.name);
    QAction* action = form_->Action(item.command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->objectName(), item.name);
    EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
    EXPECT_EQ(action->shortcut(), item.shortcut);
  }
  // The currency-rates caption carries the date on which the form was built, formatted with
  // FormatDate.
  EXPECT_EQ(form_->Action(C::CurrencyRates)->text(),
            QString::fromStdString("Курсы валют на " + FormatDate(Today())));
  QStringList menus;
  for (QAction* a : form_->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"&Файл", "&Установки", "&Сервис", "&Окно", "&Помощь"}));
  // The frame installs the program's global number formats. The comma decimal separator is what
  // later makes prices read "1 235,50".
  EXPECT_EQ(DisplayFormats().DecimalSeparator, ',') << "the frame sets the program's number formats";
}

TEST_F(MainFormTest, BandsAndButtonsFollowTheActiveWindow) {
  test::Screenshot(*form_, "main_window_frame");
  EXPECT_TRUE(BandShown(0));
  EXPECT_FALSE(BandShown(1));
  EXPECT_FALSE(BandShown(2));
  EXPECT_FALSE(form_->Action(C::Save)->isEnabled());
  EXPECT_FALSE(form_->Action(C::Close)->isEnabled());

  // NewOrder opens its window at once, so made_ grows before the next line without any dispatch.
  form_->Controller().Execute(C::NewOrder);
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_TRUE(BandShown(1));
  EXPECT_FALSE(BandShown(2));
  EXPECT_TRUE(form_->Action(C::Save)->isEnabled());
  EXPECT_TRUE(form_->findChild<QAction*>("EditPosBut")->isEnabled());
  test::Screenshot(*form_, "main_window_order_band");

  form_->Controller().Execute(C::OrderList);
  // OrderList takes effect only when posted actions are dispatched. Without Dispatch, made_ would
  // still hold one window.
  posted_.Dispatch();
  ASSERT_EQ(made_.size(), 2u);
  EXPECT_FALSE(BandShown(1));
  EXPECT_TRUE(BandShown(2));
  EXPECT_FALSE(form_->Action(C::Save)->isEnabled());
  test::Screenshot(*form_, "main_window_registry_band");

  // Bringing the order window back to the front switches to band 1 again. The bands follow the
  // active sub-window, not the one opened last.
  form_->MdiArea()->setActiveSubWindow(form_->SubWindowOf(*made_[0]));
  EXPECT_TRUE(BandShown(1));
  EXPECT_EQ(form_->Controller().Active(), made_[0]);

  // The tool button routes to the active window.
  form_->findChild<QAction*>("NewPosBut")->trigger();
  // NewPosBut reaches the active order window as its Add command.
  EXPECT_EQ(made_[0]->calls.back(), "Add");

  form_->Controller().Execute(C::CloseAll);
  // Pending closes and deletions run here, before Documents() and the band states are checked.
  QApplication::processEvents();
  EXPECT_TRUE(form_->Controller().Documents().empty());
  EXPECT_FALSE(BandShown(1));
  EXPECT_FALSE(BandShown(2));
  EXPECT_FALSE(form_->Action(C::Close)->isEnabled());
}

// Two orders are open and the first one refuses to close. The frame's close() fails and the frame
// stays visible. After the event loop, only the refusing window remains. Once it stops refusing,
// close() succeeds.
TEST_F(MainFormTest, ClosingTheFrameStopsAtAWindowThatRefuses) {
  form_->Controller().Execute(C::NewOrder);
  form_->Controller().Execute(C::NewOrder);
  made_[0]->refuseClose = true;
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(form_->Controller().Documents().size(), 1u);
  made_[0]->refuseClose = false;
  EXPECT_TRUE(form_->close());
}

// The loop ends with developer mode on, so the checks after it run in developer mode. Both values
// are needed to show that visibility follows DeveloperMode through StateChanged.
TEST_F(MainFormTest, DeveloperItemsShowOnlyInDeveloperMode) {
  for (const bool developer : {false, true}) {
    SCOPED_TRACE(developer);
    config_.DeveloperMode = developer;
    form_->StateChanged();
    for (C c : {C::ReportDesign, C::Catalog, C::FTPSetup}) EXPECT_EQ(form_->Action(c)->isVisible(), developer);
  }
  EXPECT_TRUE(form_->Action(C::Catalog)->isEnabled());
  EXPECT_TRUE(form_->Action(C::FTPSetup)->isEnabled());
  EXPECT_TRUE(form_->Action(C::ReportDesign)->isEnabled()) << "in developer mode";
  // Catalog goes through dialogHook. DebugMode toggles setup_.DebugMode and its checked mark
  // without asking for a dialog, so dialogs_ holds exactly one entry.
  form_->Action(C::Catalog)->trigger();
  form_->Action(C::DebugMode)->trigger();
  EXPECT_TRUE(setup_.DebugMode);
  EXPECT_TRUE(form_->Action(C::DebugMode)->isChecked());
  EXPECT_EQ(dialogs_, std::vector<TMainDialog>{TMainDialog::Catalog});
}

// Panel 2 takes text set directly. Panel 0 receives an action's status tip, here the one for the
// order list.
TEST_F(MainFormTest, StatusBarPanelsShowHints) {
  form_->SetStatusText(2, std::string("Позиций: 3"));
  EXPECT_EQ(form_->StatusText(2), "Позиций: 3");
  form_->Action(C::OrderList)->showStatusText(form_.get());  // as its menu item does under the mouse
  EXPECT_EQ(form_->StatusText(0), QString::fromUtf8("Открыть реестр заказов"));
}

TEST_F(MainFormTest, CatalogBrowserListsTheArticlesWithTheirLookups) {
  const QRect area(0, 0, 1000, 700);
  TCatalogBrowserForm browser(DM().T_Catalog, area);
  // A 1000×700 area gives a window inset by 50 on every side: origin (50,50) and size 900×600.
  EXPECT_EQ(browser.geometry(), QRect(50, 50, 900, 600));
  TTableModel& model = browser.Grid().Model();
  ASSERT_EQ(model.rowCount(), 30);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "KV-1001");
  // Column 4 is the price 1235.5 in display format: space grouping, comma, two decimals. Columns 5
  // and 6 resolve Currency 1 and PriceGrp 1 through their lookup tables.
  EXPECT_EQ(model.data(model.index(0, 4)).toString(), QString::fromUtf8("1 235,50"));
  EXPECT_EQ(model.data(model.index(0, 5)).toString(), "RUB");
  EXPECT_EQ(model.data(model.index(0, 6)).toString(), QString::fromUtf8("Розница"));
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable) << "the catalog is read-only";
  browser.show();
  test::Screenshot(browser, "catalog_browser");

  // "Печать": the list through the built-in template, into the preview
  ASSERT_TRUE(browser.PrintButton()->isEnabled());
  test::TTempDir dir;
  int shown = 0;
  // ShowPreview replaces showing the preview. The test counts the calls and writes a PDF of the
  // single page.
  browser.ShowPreview = [&](TReportPreviewDlg& preview) {
    ++shown;
    EXPECT_EQ(preview.Model().PageCount(), 1);
    EXPECT_TRUE(preview.SavePdf((dir / "list.pdf").string()));
  };
  browser.PrintButton()->click();
  ASSERT_EQ(shown, 1);
  // The text of the PDF is checked only where pdftotext is installed. Elsewhere only the save
  // result is checked.
  if (std::filesystem::exists("/usr/bin/pdftotext")) {
    const std::string text = test::ShellOutput("pdftotext -layout " + (dir / "list.pdf").string() + " -");
    for (const char* e : {"Справочник комплектующих", "KV-1001", "1 235,50", "Розница", "Всего комплектующих: 30"})
      EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  }
}

TEST_F(MainFormTest, CatalogBrowserFindsByTheStartOfAColumnAndSortsByItsTitle) {
  TTable& catalog = DM().T_Catalog;
  // The catalog's index before the browser opens. The browser lives in the inner scope, so its
  // destructor runs before the comparison at the end.
  const std::string ordering = catalog.IndexName();
  {
    TCatalogBrowserForm browser(catalog, QRect());
    // QLineEdit::setText does not emit textEdited, which only user edits raise. The helper
    // therefore emits it to start the lookup.
    auto type = [&browser](const char* text) {
      browser.LookupEdit()->setText(QString::fromUtf8(text));
      emit browser.LookupEdit()->textEdited(QString::fromUtf8(text));  // as typing does
    };
    EXPECT_EQ(browser.SearchFieldCombo()->currentData().toString(), "Name") << "names are looked for first";
    // The lowercase text matches "Ножницы размер 17", which belongs to KV-1017 only. No longer
    // name begins with those characters.
    type("ножницы размер 17");
    EXPECT_EQ(catalog.AsString("ID"), "KV-1017") << "the start of the name, ignoring case";
    EXPECT_TRUE(browser.NotFoundLabel()->text().isEmpty());
    type("тяга");
    EXPECT_EQ(browser.NotFoundLabel()->text(), QString::fromUtf8("Не найдено"));
    EXPECT_EQ(catalog.AsString("ID"), "KV-1017") << "the row stays";

    // Sorting by Name swaps the table's index and moves the header's sort mark to column 2, the
    // Name column. The search field follows the sort field.
    ASSERT_TRUE(browser.SortBy("Name"));
    EXPECT_NE(catalog.IndexName(), ordering);
    EXPECT_EQ(browser.Grid().horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(browser.SearchFieldCombo()->currentData().toString(), "Name");
    // Price has no index, so SortBy returns false and the refusal arrives as a message box in
    // ui_.boxes.
    EXPECT_FALSE(browser.SortBy("Price")) << "no index: the catalog's own message";
    EXPECT_NE(ui_.boxes.back().text.find("Не могу установить индекс по данному полю"), std::string::npos);
    // The window's commands on the right mouse button as well.
    for (const char* name : {"FindItem", "SortItem", "PrintItem"})
      EXPECT_NE(browser.findChild<QAction*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(browser.Grid().contextMenuPolicy(), Qt::CustomContextMenu);
  }
  EXPECT_EQ(catalog.IndexName(), ordering) << "the catalog's order back when the window closes";
}

TEST_F(MainFormTest, NewCatalogCheckListsWhatChangesAndOpensTheOrderOfARow) {
  ASSERT_NE(form_->findChild<QAction*>("CheckCatalogItem"), nullptr);
  // An empty optional stands for a cancelled folder choice, and CheckNewCatalog then returns
  // nullptr.
  form_->catalogFolderHook = [] { return std::optional<std::string>(); };
  EXPECT_EQ(form_->CheckNewCatalog(), nullptr) << "no folder chosen: nothing runs";

  TOrderImpact order;
  order.orderNo = "З-1";
  order.file = "/orders/З-1.kfo370";
  order.currency = 1;
  TPositionImpact position;
  position.posNo = "001";
  position.name = "Окно в кухню";
  position.priceBefore = *TMoney::Parse("8219.23");
  position.priceAfter = *TMoney::Parse("8273.52");
  // The price before is 8219.23 and after is 8273.52, a difference of 54.29. The grid rounds this
  // to whole roubles and shows "+54 RUB".
  position.lines.push_back({"KV-HW-WH", 1, 1, *TMoney::Parse("542.82"), *TMoney::Parse("597.10")});
  order.positions.push_back(position);
  TImpactSummary summary;
  summary.orders = summary.changed = 1;
  summary.difference[1] = *TMoney::Parse("54.29");
  TImpactWindow window("/catalogs/2027", {order}, summary);
  ASSERT_EQ(window.Grid()->topLevelItemCount(), 1);
  EXPECT_EQ(window.Grid()->topLevelItem(0)->text(5), QString::fromUtf8("+54 RUB")) << "whole roubles in this catalog";
  EXPECT_TRUE(window.Summary()->text().startsWith(QString::fromUtf8("Заказов: 1, без изменений: 0, изменятся: 1")));
  std::string opened;
  window.OpenOrder = [&opened](const std::string& file) { opened = file; };
  // Double-clicking an order's row passes that order's file to OpenOrder.
  emit window.Grid()->itemDoubleClicked(window.Grid()->topLevelItem(0), 2);
  EXPECT_EQ(opened, "/orders/З-1.kfo370");
  window.show();
  test::Screenshot(window, "impact_window");

  // Progress is shown on the form while a TProgress is alive. Two of four steps give a value of 2,
  // and the bar hides once run leaves its scope.
  TPaintOnlyProgress progress(form_.get());
  {
    TProgress run("Проверка заказов", 4);
    run.Step();
    run.Step();
    EXPECT_EQ(progress.Value(), 2) << "painted as it goes";
  }
  EXPECT_TRUE(progress.isHidden());
}

TEST(AppWindows, StartAndHelpWindows) {
  test::QtApp();
  std::vector<std::string> names;
  for (int i = 1; i <= 20; ++i) names.push_back("Конфигурация " + std::to_string(i));
  // Twenty names with index 3 preselected. The combo shows at most 15 rows before it scrolls.
  TConfigListDlg config(names, 3);
  EXPECT_EQ(config.windowTitle(), QString::fromUtf8("Конфигурация"));
  EXPECT_EQ(config.ConfigCombo()->currentIndex(), 3);
  EXPECT_EQ(config.ConfigCombo()->maxVisibleItems(), 15);
  config.show();
  test::Screenshot(config, "config_list_dialog");
  // With the registry of each configuration named under the list.
  TConfigListDlg firm({"Цех", "Офис"}, 0, [](const std::string& name) {
    return name == "Офис" ? "Реестр заказов: сервер postgresql://korvane@db/korvane"
                          : "Реестр заказов: файл в папке сервера";
  });
  auto* place = firm.findChild<QLabel*>("RegistryLab");
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->text(), QString::fromUtf8("Реестр заказов: файл в папке сервера"));
  firm.ConfigCombo()->setCurrentIndex(1);
  EXPECT_EQ(place->text(), QString::fromUtf8("Реестр заказов: сервер postgresql://korvane@db/korvane"));
  firm.show();
  test::Screenshot(firm, "config_list_dialog_registry");

  TSplashForm splash;
  splash.show();
  splash.SetStatus(QString::fromUtf8("Загрузка системы..."));
  splash.SetProgress(40);
  // The splash keeps a fixed 312×125 size after it is shown and its status text is set.
  EXPECT_EQ(splash.size(), QSize(312, 125));
  EXPECT_EQ(splash.Progress(), 40);
  test::Screenshot(splash, "splash");

  TAboutDlg about;
  // The about dialog is read by row caption. The build row is only checked as non-empty.
  EXPECT_EQ(about.Value("Версия"), "3.80");
  EXPECT_FALSE(about.Value("Сборка").isEmpty());
  EXPECT_EQ(about.Value("Версия *.kvf370"), "26.12.2019");
  EXPECT_EQ(about.Value("Версия *.ksf370"), "06.10.2015");
  about.show();
  test::Screenshot(about, "about_dialog");

  TPresentationTBMDlg presentation;
  presentation.show();
  test::Screenshot(presentation, "presentation_dialog");
}

}  // namespace
}  // namespace kvf
