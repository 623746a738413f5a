/*
 * Tests TMainController against TScriptedMainView as the frame, with TPostedActions as the queue
 * of deferred actions. The controller posts some work, such as opening the registry window and
 * initialising new documents, so tests call posted_.Dispatch before checking its effects. The
 * cases cover captions; command and band states that follow the active window; routing of commands
 * to that window; new and opened documents and their window state; the open and save dialogs; the
 * order of save-all and close-all; the currency stamp; developer items; and commands for kinds
 * that cannot be created.
 */
#include <gtest/gtest.h>

#include "app/app_support.h"
#include "app/main_controller.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/posted_actions.h"
#include "core/setup.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

using C = TMainCommand;
using test::TTestDocument;

class MainControllerTest : public ::testing::Test {
 protected:
  // The open and save cases compare against config_.OrdersDir and config_.SelectionDir, so
  // DeriveFolders must run before them. The controller pointer is set here because the view calls
  // back into main_ from the first window shown.
  MainControllerTest() {
    config_.ConfigName = "Demo";
    config_.ServerDir = dir_.str();
    DeriveFolders(config_);
    view_.controller = &main_;
  }

  // The registry is opened through OrderList, whose window appears only when the posted action
  // runs. For orders and selections, Dispatch runs the posted InitDocument, so their calls start
  // with "InitDocument". The window returned is the last one made, which assumes the command made
  // one.
  TTestDocument& Open(TDocKind kind) {
    const C command = kind == TDocKind::Order ? C::NewOrder : kind == TDocKind::Selection ? C::NewSelection : C::OrderList;
    main_.Execute(command);
    posted_.Dispatch();
    return view_.Made(view_.made.size() - 1);
  }

  // Members are built in declaration order: store_ needs dir_, and main_ takes references to
  // view_, config_, setup_, store_ and posted_, so all of them must come first.
  test::TTempDir dir_;
  TConfigStore store_{dir_ / "registry.json"};
  TkvfConfig config_;
  TkvfSetup setup_;
  TPostedActions posted_;
  test::TScriptedMainView view_;
  TMainController main_{view_, config_, setup_, store_, posted_, dir_.str()};
  // Collects the message boxes the controller shows and supplies scripted answers to questions.
  test::TScriptedUi ui_;
};

TEST_F(MainControllerTest, CaptionsNameTheConfigurationAndToday) {
  EXPECT_EQ(main_.Caption(), "Korvane ФУРНИТУРА: [Demo]");
  // The date appears as day.month.year with two-digit day and month.
  EXPECT_EQ(main_.CurrencyCaption(EncodeDate(2026, 12, 12)), "Курсы валют на 12.12.2026");
}

TEST_F(MainControllerTest, BandsAndCommandsFollowTheActiveWindow) {
  struct TCase {
    const char* active;
    bool orderBand, registryBand, save, edit, registrate;
  };
  // With no window open, Close is disabled.
  EXPECT_FALSE(main_.IsEnabled(C::Close));
  TTestDocument& order = Open(TDocKind::Order);
  TTestDocument& selection = Open(TDocKind::Selection);
  TTestDocument& registry = Open(TDocKind::Registry);
  // A null window stands for the frame itself being active. Band 1 belongs to orders and
  // selections, band 2 to the registry, and band 0 is always shown.
  const std::pair<TDocumentWindow*, TCase> cases[] = {
      {nullptr, {"frame", false, false, false, false, false}},
      {&order, {"order", true, false, true, true, false}},
      {&selection, {"selection", true, false, true, false, false}},
      {&registry, {"registry", false, true, false, false, true}},
  };
  for (const auto& [window, c] : cases) {
    SCOPED_TRACE(c.active);
    main_.DocumentActivated(window);
    EXPECT_TRUE(main_.BandVisible(0));
    EXPECT_EQ(main_.BandVisible(1), c.orderBand);
    EXPECT_EQ(main_.BandVisible(2), c.registryBand);
    EXPECT_EQ(main_.IsEnabled(C::Save), c.save);
    EXPECT_EQ(main_.IsEnabled(C::SaveAs), c.save);
    EXPECT_EQ(main_.IsEnabled(C::Print), c.save);
    EXPECT_EQ(main_.IsEnabled(C::Edit), c.edit);
    EXPECT_EQ(main_.IsEnabled(C::Register), c.registrate);
    EXPECT_TRUE(main_.IsEnabled(C::Close));  // windows are open, whichever is active
  }
  // The window's own states decide within its kind.
  main_.DocumentActivated(&order);
  // States are read from the window on each query, not cached at activation.
  order.states.save = false;
  EXPECT_FALSE(main_.IsEnabled(C::Save));
}

TEST_F(MainControllerTest, CommandsGoToTheActiveWindowOfTheirKindOnly) {
  TTestDocument& order = Open(TDocKind::Order);
  TTestDocument& selection = Open(TDocKind::Selection);
  TTestDocument& registry = Open(TDocKind::Registry);
  struct TCase {
    C command;
    const char* call;
    bool order, selection, registry;
  };
  // Edit reaches only orders; Properties, Add, Delete and Print reach orders and selections; the
  // four registry commands reach only the registry.
  const TCase cases[] = {
      {C::Properties, "Properties", true, true, false}, {C::Add, "Add", true, true, false},
      {C::Edit, "Edit", true, false, false},             {C::Delete, "Delete", true, true, false},
      {C::Print, "Print", true, true, false},            {C::Register, "RegisterOrder", false, false, true},
      {C::OpenRegistered, "OpenRegistered", false, false, true},
      {C::DeleteRegistered, "DeleteRegistered", false, false, true},
      {C::Archive, "Archive", false, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.call);
    for (TTestDocument* w : {&order, &selection, &registry}) {
      // Cleared each time so that only this command's call is compared, not the InitDocument from
      // opening.
      w->calls.clear();
      main_.DocumentActivated(w);
      main_.Execute(c.command);
      const bool expected = w == &order ? c.order : w == &selection ? c.selection : c.registry;
      EXPECT_EQ(w->calls, expected ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
  }
  // With the frame itself active nothing is routed anywhere.
  main_.DocumentActivated(nullptr);
  order.calls.clear();
  main_.Execute(C::Print);
  EXPECT_TRUE(order.calls.empty());
}

TEST_F(MainControllerTest, NewDocumentsTakeTheStoredStateWhenAloneAndOpenTheirPropertiesWhenPosted) {
  // Only a window opened when no other is open takes the stored state, so the first shows state 2
  // and the second state 0.
  setup_.OrderWinState = 2;
  main_.Execute(C::NewDefault);  // the frame is active: an order
  main_.Execute(C::NewOrder);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"show 0 state 2", "show 1 state 0"}));
  EXPECT_TRUE(view_.Made(0).calls.empty()) << "the properties dialog opens once the handler returned";
  EXPECT_EQ(posted_.PendingMessages(), (std::vector<int>{UM_INITDOCUMENT, UM_INITDOCUMENT}));
  // Closing the window before Dispatch drops its pending InitDocument, so it is never called on a
  // closed window.
  main_.DocumentClosed(&view_.Made(1));  // closed before its posted action ran
  posted_.Dispatch();
  EXPECT_EQ(view_.Made(0).calls, std::vector<std::string>{"InitDocument"});
  EXPECT_TRUE(view_.Made(1).calls.empty());

  // "Новый" with a selection window active makes a selection.
  main_.Execute(C::NewSelection);
  // The selection just made is window 2 and becomes active, so NewDefault makes window 3 as a
  // selection.
  main_.Execute(C::NewDefault);
  EXPECT_EQ(view_.Made(3).Kind(), TDocKind::Selection);
}

TEST_F(MainControllerTest, NewSelectionFromTheRegistryAsksOnlyWithSelectedRows) {
  TTestDocument& registry = Open(TDocKind::Registry);
  // Made(1) is the selection this command created.
  main_.Execute(C::NewSelection);  // no rows selected: no question, no source
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_EQ(view_.Made(1).source, nullptr);

  // Answer 1 accepts the question and passes the registry as source; 0 declines and leaves source
  // null.
  for (const int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    // Reactivated each time because the previous NewSelection activated its new window through
    // ShowDocument.
    main_.DocumentActivated(&registry);
    registry.hasSelectedRows = true;
    ui_.answers = {answer};
    main_.Execute(C::NewSelection);
    ASSERT_FALSE(ui_.boxes.empty());
    EXPECT_EQ(ui_.boxes.back().text, "Создать выборку на основании выделенных заказов?");
    EXPECT_EQ(view_.made.back()->source, answer == 1 ? &registry : nullptr);
  }
}

TEST_F(MainControllerTest, RegistryIsPostedOnceAndBroughtToFrontAfterwards) {
  main_.Execute(C::OrderList);
  EXPECT_TRUE(view_.made.empty()) << "the registry window opens from the posted action";
  EXPECT_EQ(posted_.PendingMessages(), std::vector<int>{UM_OPENORDERLIST});
  posted_.Dispatch();
  ASSERT_EQ(view_.made.size(), 1u);
  Open(TDocKind::Order);
  // With the registry already open, OrderList makes no second window; it brings window 0 to the
  // front, and BringToFront makes it active.
  main_.Execute(C::OrderList);
  EXPECT_EQ(view_.made.size(), 2u);
  EXPECT_EQ(view_.log.back(), "front 0");
  EXPECT_EQ(main_.Active(), &view_.Made(0));
}

TEST_F(MainControllerTest, OpenDialogPreselectsByTheActiveWindowAndTheDropDown) {
  struct TCase {
    const char* name;
    C from;
    bool selectionActive;
    int index;
    std::string folder;
  };
  // Filter index 1 is the first order format and 3 the selection format. The menu command picks by
  // the active window, while each drop-down command fixes its own choice whatever is active.
  const TCase cases[] = {
      {"menu, order or none", C::Open, false, 1, config_.OrdersDir},
      {"menu, selection active", C::Open, true, 3, config_.SelectionDir},
      {"drop-down Заказ", C::OpenOrders, true, 1, config_.OrdersDir},
      {"drop-down Выборка", C::OpenSelections, false, 3, config_.SelectionDir},
  };
  TTestDocument& selection = Open(TDocKind::Selection);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    main_.DocumentActivated(c.selectionActive ? &selection : nullptr);
    const TFileDialogSpec spec = main_.OpenDialogSpec(c.from);
    EXPECT_EQ(spec.FilterIndex, c.index);
    EXPECT_EQ(spec.InitialDir, c.folder);
    EXPECT_EQ(spec.Title, "Открыть...");
    EXPECT_EQ(spec.Filter, "Заказ 370 (*.kfo370)|*.kfo370|Заказ 317 (*.kfo)|*.kfo|Выборка (*.kfs370)|*.kfs370");
    EXPECT_TRUE(spec.MultiSelect);
  }
}

TEST_F(MainControllerTest, OpeningFilesMakesOneWindowPerFileByTheChosenFilter) {
  setup_.OrderWinState = 2;
  // One dialog answer with three files and filter index 1 gives three order windows; only the
  // first, opened with no other window, takes OrderWinState.
  view_.fileAnswers = {TFileChoice{{"a.kfo370", "b.kfo370", "c.kfo370"}, 1}};
  main_.Execute(C::Open);
  ASSERT_EQ(view_.made.size(), 3u);
  EXPECT_EQ(view_.log, (std::vector<std::string>{"show 0 state 2", "show 1 state 0", "show 2 state 0"}));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(view_.Made(i).file, std::string(1, char('a' + i)) + ".kfo370");

  // Filter 2, the older order format, opens nothing; filter 3 opens a selection.
  view_.fileAnswers = {TFileChoice{{"old.kfo"}, 2}, TFileChoice{{"w.kfs370"}, 3}};
  main_.Execute(C::Open);  // the older order format is not opened
  EXPECT_EQ(view_.made.size(), 3u);
  main_.Execute(C::Open);
  ASSERT_EQ(view_.made.size(), 4u);
  EXPECT_EQ(view_.Made(3).Kind(), TDocKind::Selection);

  // A file that does not load leaves no empty window.
  view_.openSucceeds = false;
  view_.fileAnswers = {TFileChoice{{"bad.kfo370"}, 1}};
  const size_t before = main_.Documents().size();
  main_.Execute(C::OpenOrders);
  ASSERT_EQ(view_.made.size(), 5u);
  EXPECT_EQ(view_.log.back(), "close 4");
  EXPECT_EQ(main_.Documents().size(), before);
}

TEST_F(MainControllerTest, SaveAsksForANameOnlyForNewDocuments) {
  TTestDocument& order = Open(TDocKind::Order);
  // The queued nullopt cancels the first dialog.
  view_.fileAnswers = {std::nullopt};
  main_.Execute(C::Save);  // new: "Сохранить как...", cancelled
  ASSERT_EQ(view_.fileSpecs.size(), 1u);
  const TFileDialogSpec& spec = view_.fileSpecs[0];
  EXPECT_EQ(spec.Title, "Сохранить заказ...");
  EXPECT_EQ(spec.FileName, "/orders/0042.kfo370");
  EXPECT_EQ(spec.InitialDir, config_.OrdersDir);
  EXPECT_EQ(spec.Filter, "Заказ (*.kfo370)|*.kfo370|Все файлы (*.*)|*.*");
  EXPECT_TRUE(spec.Save);
  EXPECT_FALSE(main_.SaveDocumentAs(order)) << "cancelled";

  view_.fileAnswers = {TFileChoice{{"/o/7.kfo370"}, 1}};
  EXPECT_TRUE(main_.SaveDocument(order));
  main_.Execute(C::Save);  // has its file now: saved under its own name, no dialog
  // The empty name in the last entry means a save under the document's own file.
  EXPECT_EQ(order.calls, (std::vector<std::string>{"InitDocument", "SaveFile /o/7.kfo370", "SaveFile "}));
  // There are three dialogs: the cancelled Save, SaveDocumentAs cancelled by the empty queue, and
  // SaveDocument while the order was still new. The last Save shows none.
  EXPECT_EQ(view_.fileSpecs.size(), 3u);

  TTestDocument& selection = Open(TDocKind::Selection);
  EXPECT_EQ(main_.SaveDialogSpec(selection).Title, "Сохранить выборку...");
  EXPECT_EQ(main_.SaveDialogSpec(selection).InitialDir, config_.SelectionDir);
}

TEST_F(MainControllerTest, SaveAllAndCloseAllWalkFromTheLastWindow) {
  TTestDocument& first = Open(TDocKind::Order);
  TTestDocument& registry = Open(TDocKind::Registry);
  TTestDocument& last = Open(TDocKind::Selection);
  // Marked as not new so that their saves go under their own names without a dialog.
  first.isNew = last.isNew = false;
  main_.Execute(C::SaveAll);
  EXPECT_EQ(first.calls.back(), "SaveFile ");
  EXPECT_EQ(last.calls.back(), "SaveFile ");
  EXPECT_TRUE(registry.calls.empty());

  registry.refuseClose = true;  // say a question answered with Cancel
  view_.log.clear();
  EXPECT_FALSE(main_.CloseAllDocuments());
  // Closing starts with window 2 and stops at the first refusal, so window 0 is never asked.
  EXPECT_EQ(view_.log, (std::vector<std::string>{"close 2", "close 1 refused"}));
  EXPECT_EQ(main_.Documents().size(), 2u) << "the frame stays open with the rest";
}

TEST_F(MainControllerTest, CurrencyRatesConfirmedAreRememberedForTheDay) {
  const auto stamp = LastCurrencyUpdateFile(config_.ServerDir, dir_.str());
  // A dialog answered false is cancelled.
  view_.dialogAnswers[TMainDialog::CurrencyRates] = false;
  main_.Execute(C::CurrencyRates);
  EXPECT_FALSE(std::filesystem::exists(stamp)) << "cancelled";
  setup_.AutoLoadCurrency = false;
  view_.dialogAnswers[TMainDialog::CurrencyRates] = true;
  main_.Execute(C::CurrencyRates);
  EXPECT_FALSE(std::filesystem::exists(stamp)) << "only while AutoLoadCurrency is on";
  setup_.AutoLoadCurrency = true;
  main_.Execute(C::CurrencyRates);
  // Only a confirmed dialog with AutoLoadCurrency on writes the stamp, and it holds today's date.
  EXPECT_EQ(ReadLastCurrencyUpdate(config_.ServerDir, dir_.str(), 0), Today());
}

TEST_F(MainControllerTest, DeveloperItemsAndDebugMode) {
  for (const bool developer : {false, true}) {
    config_.DeveloperMode = developer;
    // Visibility follows config_.DeveloperMode as it is at the time of each query.
    for (C c : {C::ReportDesign, C::Catalog, C::FTPSetup}) EXPECT_EQ(main_.IsVisible(c), developer);
  }
  EXPECT_TRUE(main_.IsEnabled(C::Catalog));
  EXPECT_FALSE(main_.IsEnabled(C::FTPSetup)) << "a dialog the program does not have stays disabled";
  main_.Execute(C::DebugMode);
  EXPECT_TRUE(setup_.DebugMode);
  // The checked state follows setup_.DebugMode.
  EXPECT_TRUE(main_.IsChecked(C::DebugMode));
  main_.Execute(C::AboutUs);
  main_.Execute(C::About);
  // AboutUs shows the Presentation dialog and About shows About.
  EXPECT_EQ(view_.dialogs, (std::vector<TMainDialog>{TMainDialog::Presentation, TMainDialog::About}));
}

TEST_F(MainControllerTest, KindsWithoutWindowsAreDisabled) {
  // With no creatable kinds, CanCreate is false for every kind.
  view_.creatable = {};
  for (C c : {C::OrderList, C::NewDefault, C::NewOrder, C::NewSelection, C::Open, C::SaveAll, C::Close}) {
    EXPECT_FALSE(main_.IsEnabled(c)) << static_cast<int>(c);
    // Running a disabled command must still create nothing and show no file dialog, even after the
    // posted actions run.
    main_.Execute(c);
  }
  posted_.Dispatch();
  EXPECT_TRUE(view_.made.empty());
  EXPECT_TRUE(view_.fileSpecs.empty());
}

}  // namespace
}  // namespace kvf
