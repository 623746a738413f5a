// The fittings dialog's logic on the demo catalog: list filters, sash
// switching, properties, apply with its backup, the bill of materials and its
// manual edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <filesystem>

#include "catalog/catalog_files.h"
#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "core/error.h"
#include "core/setup.h"
#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "engine/set_furn.h"
#include "support/catalog_fixture.h"
#include "support/demo_catalog.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh demo catalog, setup and order; positions_ holds the constructions as
// unique_ptr, so the references that Position returns stay valid while the vector grows.
class SetFurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Order defaults that new positions take over, such as the handle the dialog shows first.
    order_.FMaterial = 1;
    order_.FHandle = "HW-STD";
    order_.FFalzType = 101;
    order_.FStulpType = 301;
    order_.FFlugelType = 401;
    // Close writes its parsed width and thickness back into these defaults.
    setup_.DefProfWidth = 70;
    setup_.DefProfThickness = 70;
    LoadCurrencyRates(order_.FCurrencyRates);
    order_.FCurrencyID = 1;
  }

  // A position: figure 0 is one sash; 1 two sashes with the right one main; 2 with the left one.
  TkvfConstruction& Position(int figure, bool door = false, int b = 1400, int h = 1400) {
    // Every position belongs to order_, so it picks up the order's material, types and rates.
    positions_.push_back(std::make_unique<TkvfConstruction>(&order_));
    TkvfConstruction& c = *positions_.back();
    c.FPosNo = "001";
    c.FObjectType = door ? 1 : 0;
    // Figure 1 gives layout 1, figure 2 gives layout 0 and any other figure gives layout 2; for
    // example, figure 0 or 7 gives 2.
    c.FSashLayout = figure == 1 ? 1 : figure == 2 ? 0 : 2;
    TOutlineParams p;
    p.B = b;
    p.H = h;
    p.Figure = figure;
    // X and Y split the width: for b = 1400 both are 700, and for b = 701 X is 350 and Y is 351.
    p.X = b / 2;
    p.Y = b - b / 2;
    if (figure == 7) {  // a semicircle on top
      p.X = 0;
      // For b = 1000 the arch has radius 500 and no split.
      p.R1 = p.R2 = static_cast<float>(b) / 2;
    }
    // Every sash is built with dorn type 201, which the dorn list later shows without a
    // missing-article mark.
    c.BuildOutlines(p, 201);
    // Furniture system, profile system and colour used by the dialog's list filters.
    c.FFurnSys = "1200";
    c.FProfSys = "P70";
    c.FFurnColor = "WH";
    return c;
  }
  static std::vector<std::string> Ids(const std::vector<TListRow>& rows) {
    std::vector<std::string> ids;
    for (const TListRow& r : rows) ids.push_back(r.id);
    return ids;
  }
  static bool Has(const std::vector<TListRow>& rows, const std::string& id) {
    for (const TListRow& r : rows)
      if (r.id == id) return true;
    return false;
  }
  // Serialised bytes let a test check that a failed step left the position unchanged.
  static std::string Bytes(const TkvfConstruction& c) {
    TSpecStream s;
    c.SaveToStream(s);
    return std::string(s.Bytes());
  }

  test::TDemoCatalog catalog_;
  // dm_ is initialised from catalog_, so catalog_ must stay declared before it.
  TDM& dm_ = catalog_.DM();
  test::TScriptedUi ui_;
  TkvfSetup setup_;
  TkvfOrder order_;
  std::vector<std::unique_ptr<TkvfConstruction>> positions_;
};

TEST_F(SetFurnTest, ListFiltersAreTheCatalogsFilterTexts) {
  TListContext window;
  // The system code decides the common clause (1210, 1200 or 0), the profile filter's 1200 and the
  // colour filter, and it throws for an unknown code.
  SetContextSystem(window, "1210");
  window.material = 1;
  TListContext door = window;
  door.door = true;
  // Door subgroups are put into the SubGroup clause one for one; a window context puts zeros
  // there.
  door.subGroups = {21, 21, 21};
  TListContext door34 = door;
  door34.handle = "HD-PUSH";  // group 31: the door's lock groups
  struct TCase {
    const char* name;
    TFurnList list;
    const TListContext& context;
    std::string filter;
  };
  // Each list filtered by group must be limited to the chosen system, its 1200 and group 0.
  const std::string common = "(CommonGrp=1210 or CommonGrp=1200 or CommonGrp=0)";
  const TCase cases[] = {
      {"systems", TFurnList::FurnSys, window, "Group=1 and Use=1"},
      {"profiles", TFurnList::ProfSys, window, "FurnSysID='1200'"},
      {"colours", TFurnList::Color, window, "System='1210'"},
      {"main, window", TFurnList::Complect, window,
       common + " and (Group=10 or Group=12) and (SubGroup=0 or SubGroup=0 or SubGroup=0) and Use=1 and "
                "(Material=1 or Material=0)"},
      {"main, door", TFurnList::Complect, door,
       common + " and (Group=11 or Group=12) and (SubGroup=21 or SubGroup=21 or SubGroup=21) and Use=1 and "
                "(Material=1 or Material=0)"},
      {"handle, window", TFurnList::Handle, window, common + " and (Group=30 or Group=32) and Use=1 and (Material=1 or Material=0)"},
      {"handle, door", TFurnList::Handle, door,
       common + " and (Group=31 or Group=33 or Group=34 or Group=32) and Use=1 and (Material=1 or Material=0)"},
      {"hinges, door", TFurnList::Hinge, door, common + " and (Group=21 or Group=22) and Use=1 and (Material=1 or Material=0)"},
      {"lock, window", TFurnList::Lock, window, common + " and (Group=40 or Group=42) and Use=1 and (Material=1 or Material=0)"},
      {"lock, door", TFurnList::Lock, door34,
       common + " and (Group=41 or Group=43 or Group=44 or Group=42) and Use=1 and (Material=1 or Material=0)"},
      {"cylinder", TFurnList::Cylinder, window, common + " and Group=45 and Use=1 and (Material=1 or Material=0)"},
      {"closer", TFurnList::Drive, window, common + " and Group=50 and Use=1 and (Material=1 or Material=0)"},
      {"latch, no material", TFurnList::Latch, window, common + " and Group=46 and Use=1"},
      {"rebate: fixed filter of its own", TFurnList::Falz, window, ""},
  };
  // Each list's filter text must match exactly, down to the clause order and the repeated
  // subgroups.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ListFilter(c.list, c.context), c.filter);
  }
  // An empty context gives no profile filter and does not throw.
  EXPECT_EQ(ListFilter(TFurnList::ProfSys, TListContext{}), "") << "no system: no profile list";
  EXPECT_THROW(SetContextSystem(window, "NOPE"), EKvfError);
}

TEST_F(SetFurnTest, HandlesOfGroups33And34NarrowTheLockList) {
  // Puts HD-PUSH into group 34 in the catalog so that the two handles narrow the lock list
  // differently.
  dm_.DB_Catalog()->Exec("UPDATE \"FrnComp\" SET \"Group\" = 34 WHERE \"ID\" = 'HD-PUSH'");
  TkvfConstruction& door = Position(0, true);
  door.FFurnSys = "1300";
  TSetFurnController dlg(&door, setup_);
  for (const auto& [handle, groups] : {std::pair<const char*, const char*>{"HD-PUSH", "(Group=41 or Group=44 or Group=42)"},
                                       {"HD-PULL", "(Group=41 or Group=43 or Group=42)"}}) {
    SCOPED_TRACE(handle);
    // A lock is chosen first so that setting a handle afterwards shows the lock being cleared.
    dlg.SetSlot(TSlot::Lock, "LK-1P");
    dlg.SetSlot(TSlot::Handle, handle);
    EXPECT_EQ(dlg.Slot(TSlot::Lock), "") << "a new handle clears the lock";
    // A group-34 handle offers lock groups 41, 44 and 42, while HD-PULL offers 41, 43 and 42.
    EXPECT_NE(dlg.Filter(TFurnList::Lock).find(groups), std::string::npos) << dlg.Filter(TFurnList::Lock);
  }
}

TEST_F(SetFurnTest, DoorWithTheRightSashMainOffersTheSubgroupsOfEachSash) {
  TkvfConstruction& door = Position(1, true, 1600, 2100);
  TSetFurnController dlg(&door, setup_);
  EXPECT_TRUE(dlg.TwoSashes());
  // With the right sash as the main one, the dialog opens on index 1.
  EXPECT_EQ(dlg.CurrentSash(), 1) << "the dialog starts on the main sash";
  EXPECT_EQ(dlg.SashCaption(1), "Правая створка (Главная)");
  EXPECT_EQ(dlg.SashCaption(0), "Левая створка");
  EXPECT_NE(dlg.Filter(TFurnList::Complect).find("(Group=11 or Group=12) and (SubGroup=21 or SubGroup=21 or SubGroup=21)"),
            std::string::npos);
  dlg.SetSlot(TSlot::Complect, "DK-STULP-R");
  dlg.SwitchSash(0);
  // The left sash of a door pair is offered subgroups 12 to 14 instead of 21.
  EXPECT_NE(dlg.Filter(TFurnList::Complect).find("(SubGroup=12 or SubGroup=13 or SubGroup=14)"), std::string::npos);
  EXPECT_EQ(dlg.Slot(TSlot::Complect), "");
  // The rebate size is that of the left sash alone, half of the 1600 width.
  EXPECT_EQ(dlg.FalzSizeText(), "800 x 2100");
  dlg.SwitchSash(1);
  EXPECT_EQ(dlg.Slot(TSlot::Complect), "DK-STULP-R") << "each sash keeps its own set";
}

TEST_F(SetFurnTest, MainComplectsAreOnlyThoseWhoseSidesFitTheSash) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  // Figure 7 gives an arched sash whose side rows differ from a rectangular one.
  TkvfConstruction& arch = Position(7, false, 1000, 1400);
  TSetFurnController onWindow(&window, setup_);
  TSetFurnController onArch(&arch, setup_);
  const auto windowRows = onWindow.Rows(TFurnList::Complect);
  const auto archRows = onArch.Rows(TFurnList::Complect);
  EXPECT_TRUE(Has(windowRows, "DK-L"));
  EXPECT_FALSE(Has(windowRows, "DK-ARCH")) << "its side rows want an arc";
  EXPECT_TRUE(Has(archRows, "DK-ARCH"));
  EXPECT_FALSE(Has(archRows, "DK-L"));
  // Each listed complect passes ComplectFitsSash, and a null sash fits nothing.
  for (const TListRow& r : windowRows) EXPECT_TRUE(ComplectFitsSash(window.FFlugel1.get(), r.id)) << r.id;
  EXPECT_FALSE(ComplectFitsSash(nullptr, "DK-L"));
  // Building the list filters catalog tables while it runs, and they must not stay filtered
  // afterwards.
  EXPECT_FALSE(dm_.T_FrnComp.Filtered()) << "the filter is removed again";
  EXPECT_FALSE(dm_.T_FrnSide.Filtered());
  EXPECT_TRUE(Has(onWindow.Rows(TFurnList::Color), "WH"));
}

TEST_F(SetFurnTest, PropertiesShowTheDefaultOrTheStoredValueAndStoreTheirIdentifiers) {
  TkvfConstruction& window = Position(0);
  TSetFurnController dlg(&window, setup_);
  // A new position starts with the order's handle.
  EXPECT_EQ(dlg.Slot(TSlot::Handle), "HW-STD") << "a new position takes the order's handle";
  dlg.SetSlot(TSlot::Complect, "DK-L");
  // Sections()[0] holds the property rows of the chosen main complect.
  const auto& section = dlg.Sections()[0];
  ASSERT_FALSE(section.empty());
  EXPECT_EQ(section[0].caption, "Класс защиты");
  EXPECT_EQ(section[0].values, (std::vector<std::string>{"Стандарт", "RC1", "RC2"}));
  EXPECT_EQ(section[0].shown, "Стандарт");
  // The arguments are the section and the row, then the value text as it is shown.
  dlg.SetPropertyValue(0, 0, "RC1");
  ASSERT_TRUE(dlg.Apply()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  // What is stored is the row index paired with the value's identifier, 22 for "RC1", not the
  // text.
  EXPECT_EQ(window.FFlugel1->FComplement->FProperties, std::vector<std::string>{"0=22"});

  TSetFurnController again(&window, setup_);  // reopened: the stored value is shown
  EXPECT_EQ(again.Sections()[0][0].shown, "RC1");
  // Looks up a value's identifier from its property and text, and gives nullopt for text that is
  // unknown.
  EXPECT_EQ(PropertyValueId(20, "RC2"), 23);
  EXPECT_EQ(PropertyValueId(20, "Нет такого"), std::nullopt);
}

// Esc and "Отмена" ask only when something was changed since the dialog opened.
TEST_F(SetFurnTest, ChangesAreTheChoiceSizesNumberOrLinesSinceTheDialogOpened) {
  TkvfConstruction& window = Position(0);
  {
    TSetFurnController dlg(&window, setup_);
    dlg.SetSlot(TSlot::Complect, "DK-L");
    ASSERT_TRUE(dlg.Apply()) << (ui_.boxes.empty() ? "" : ui_.boxes.back().text);
  }
  struct TCase {
    const char* what;
    std::function<void(TSetFurnController&)> change;
    bool changed;
  };
  // Changed compares the state with the one at opening, so setting a property back to its old
  // value counts as no change.
  const TCase cases[] = {
      {"nothing", [](TSetFurnController&) {}, false},
      {"a property", [](TSetFurnController& d) { d.SetPropertyValue(0, 0, "RC1"); }, true},
      {"a property set back", [](TSetFurnController& d) {
         d.SetPropertyValue(0, 0, "RC1");
         d.SetPropertyValue(0, 0, "Стандарт");
       }, false},
      {"the profile width", [](TSetFurnController& d) { d.widthText = "82.0"; }, true},
      {"the quantity", [](TSetFurnController& d) { d.number = 3; }, true},
      {"no recalculation", [](TSetFurnController& d) { d.noRecalc = true; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh controller per case, so no case carries over another case's change.
    TSetFurnController dlg(&window, setup_);
    c.change(dlg);
    EXPECT_EQ(dlg.Changed(), c.changed);
  }
}

TEST_F(SetFurnTest, ApplyRefusesAMissingMainComplectAndRestoresOnAnEngineError) {
  struct TCase {
    int figure;
    std::string left, right;
    const char* message;
  };
  // Each case leaves the main complect of one sash empty, and the message names the side when
  // there are two sashes.
  const TCase cases[] = {
      {0, "", "", "Не указан комплект фурнитуры!"},
      {2, "", "ST-P-R", "Не указан левый комплект фурнитуры!"},
      {2, "DK-STULP-L", "", "Не указан правый комплект фурнитуры!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    TkvfConstruction& position = Position(c.figure, false, 1400, 1400);
    const std::string before = Bytes(position);
    TSetFurnController dlg(&position, setup_);
    // The right sash is set first, then the left, so each sash's slot holds the case's value.
    dlg.SwitchSash(1);
    dlg.SetSlot(TSlot::Complect, c.right);
    dlg.SwitchSash(0);
    dlg.SetSlot(TSlot::Complect, c.left);
    ui_.boxes.clear();
    // A missing main complect stops the specification with one box and leaves the position's bytes
    // unchanged.
    EXPECT_EQ(dlg.OpenSpecification(), std::nullopt);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, c.message);
    EXPECT_EQ(Bytes(position), before);
  }

  TkvfConstruction& window = Position(0);
  const std::string before = Bytes(window);
  TSetFurnController dlg(&window, setup_);
  dlg.SetSlot(TSlot::Complect, "DK-L");
  // An opening type that is not in the catalog makes the engine fail during Apply, after the
  // position has already been changed.
  dlg.flugelType = 499;  // an opening type the catalog does not have
  ui_.boxes.clear();
  EXPECT_FALSE(dlg.Apply());
  ASSERT_EQ(ui_.boxes.size(), 1u);
  // Apply shows one box and restores the position from its backup, byte for byte.
  EXPECT_EQ(Bytes(window), before) << "restored from its backup";
}

TEST_F(SetFurnTest, SpecificationListsBothSashesWithPricesAndATotal) {
  // Figure 2 gives a two-sash pair with the left sash as the main one.
  TkvfConstruction& pair = Position(2, false, 1400, 1400);
  TSetFurnController dlg(&pair, setup_);
  dlg.SetSlot(TSlot::Complect, "DK-STULP-L");
  dlg.SwitchSash(1);
  dlg.SetSlot(TSlot::Complect, "ST-P-R");
  // The dialog's position number is written into the position when the specification is opened.
  dlg.posNo = "007";
  const auto rows = dlg.OpenSpecification();
  ASSERT_TRUE(rows.has_value()) << (ui_.boxes.empty() ? "" : ui_.boxes[0].text);
  EXPECT_EQ(pair.FPosNo, "007");
  size_t separators = 0;
  TMoney sum;
  for (const TSpecRow& r : *rows) {
    if (r.separator) {
      ++separators;
      continue;
    }
    EXPECT_FALSE(r.name.empty());
    // A price such as "12.3400" has its point five places from the end, so it always has four
    // decimals.
    EXPECT_EQ(r.price.find('.'), r.price.size() - 5) << "four decimals: " << r.price;
    // Adding up each row's cost must give exactly the dialog's total.
    sum += *TMoney::Parse(r.cost);
  }
  // The two sashes' rows are parted by exactly one separator row, which is skipped in the sum.
  EXPECT_EQ(separators, 1u) << "an empty row between the two sashes";
  EXPECT_EQ((*rows)[0].no, "1.");
  EXPECT_EQ(dlg.SpecTotal(), sum);
  EXPECT_EQ(dlg.SpecTotalText(), sum.ToString());
}

// "Размеры..." inside the dialog: new outlines now, the choice calculated for them on OK.
// "Почему нет?": each complect of the system the list leaves out, with the
// first condition it fails in the technologist's words.
TEST_F(SetFurnTest, WhyNotTellsWhatTheListLeavesOutInWords) {
  struct TCase {
    const char* what;
    int figure;
    bool door;
    int b, h;
    TFurnList list;
    const char* id;
    const char* reason;  // "" : offered
  };
  // Each refused complect carries the first condition it fails, in words; an empty reason means it
  // is offered.
  const TCase cases[] = {
      {"offered", 0, false, 700, 1400, TFurnList::Complect, "DK-L", ""},
      {"astragal only", 0, false, 700, 1400, TFurnList::Complect, "DK-STULP-L", "только для штульповых створок"},
      {"single only", 2, false, 1400, 1400, TFurnList::Complect, "DK-L", "только для одностворчатых створок"},
      {"the other sash of the pair", 2, false, 1400, 1400, TFurnList::Complect, "DK-STULP-R",
       "для другой створки штульповой пары (подгруппа 21)"},
      {"too small", 0, false, 300, 350, TFurnList::Complect, "DK-L", "сторона 1: длина 350 мм, у комплекта от 430 мм"},
      {"not an arch", 0, false, 700, 1400, TFurnList::Complect, "DK-ARCH", "сторона 2: прямая, комплект только для арочной"},
      {"a corner it is not for", 0, false, 700, 1400, TFurnList::Complect, "D-TRAP-A", "сторона 2: угол 90°, у комплекта 90.5–125°"},
      {"three sides", 0, false, 700, 1400, TFurnList::Complect, "K-TRI", "у створки сторон 4, у комплекта 3"},
      {"windows only", 0, true, 900, 2100, TFurnList::Complect, "DK-L", "только для окон"},
      {"a window handle on a door", 0, true, 900, 2100, TFurnList::Handle, "HW-STD", "только для окон"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case builds its own position, so sizes and door flags do not leak between cases.
    TSetFurnController dlg(&Position(c.figure, c.door, c.b, c.h), setup_);
    const auto refused = dlg.Refused(c.list);
    const auto it = std::find_if(refused.begin(), refused.end(), [&](const TRefusedRow& r) { return r.id == c.id; });
    // An offered complect must be in the rows and missing from the refused list.
    if (!*c.reason) {
      EXPECT_EQ(it, refused.end()) << "an offered complect is not refused";
      EXPECT_TRUE(Has(dlg.Rows(c.list), c.id));
      continue;
    }
    ASSERT_NE(it, refused.end());
    EXPECT_EQ(it->reason, c.reason);
    // A refused complect is never also in the list's rows.
    EXPECT_FALSE(Has(dlg.Rows(c.list), c.id));
  }
  // An empty list says why in one line; a list with rows says nothing.
  TSetFurnController tiny(&Position(0, false, 300, 350), setup_);
  // An empty list names the refused complect and its reason in one line.
  EXPECT_EQ(tiny.EmptyListText(TFurnList::Complect),
            "нет подходящих: Поворотный, петли слева — сторона 1: длина 350 мм, у комплекта от 430 мм");
  TSetFurnController usual(&Position(0, false, 700, 1400), setup_);
  // A list that has rows gives an empty text.
  EXPECT_EQ(usual.EmptyListText(TFurnList::Complect), "");

  // The dorn masses no article of the chosen complects serves are marked in their list.
  usual.SetSlot(TSlot::Complect, "DK-L");
  std::map<std::string, std::string> dorn;
  for (const TListRow& r : usual.Rows(TFurnList::Dorn)) dorn[r.id] = r.name;
  ASSERT_TRUE(dorn.count("201") && dorn.count("203"));
  EXPECT_EQ(dorn["201"].find("нет артикула"), std::string::npos) << dorn["201"];
  // Dorn 203 is marked because no article of DK-L serves it for E-GEAR, while 201 carries no mark.
  EXPECT_NE(dorn["203"].find(" — нет артикула для E-GEAR"), std::string::npos) << dorn["203"];
}

TEST_F(SetFurnTest, OtherSizesAreCalculatedOnOkAndKeepTheirNumberOfSashes) {
  TkvfConstruction& window = Position(0, false, 700, 1400);
  TSetFurnController dlg(&window, setup_);
  dlg.SetSlot(TSlot::Complect, "DK-L");
  // Ok stores the choice and prices the position, giving a base to compare against.
  ASSERT_TRUE(dlg.Ok());
  const TMoney small = window.FPrice;
  TSetFurnController again(&window, setup_);
  // Set before the resize to show that SetSizes turns it off again.
  again.noRecalc = true;
  // OutlineParamsOf gives the outline parameters of the position, so only width and height are
  // changed here.
  TOutlineParams bigger = *OutlineParamsOf(window);
  bigger.B = 1000;
  bigger.H = 1800;
  ASSERT_TRUE(again.SetSizes(bigger));
  EXPECT_TRUE(again.Changed()) << "Esc asks before throwing new sizes away";
  EXPECT_FALSE(again.noRecalc) << "a kept bill of materials does not fit other sizes";
  // The rebate size follows the new width at once, before Ok.
  EXPECT_EQ(again.FalzSizeText().substr(0, 4), "1000");
  ASSERT_TRUE(again.Ok());
  // Ok recalculates for the new sizes, so the price moves away from the small window's price.
  EXPECT_NE(window.FPrice, small);
  TOutlineParams twoSashes = bigger;
  twoSashes.Figure = 1;
  twoSashes.X = twoSashes.Y = 500;
  // A figure with a different number of sashes is refused with one box, and the sizes are not
  // taken.
  EXPECT_FALSE(again.SetSizes(twoSashes));
  EXPECT_EQ(ui_.boxes.back().text, "Число створок позиции здесь не меняется: выберите фигуру с тем же числом створок.");
}

TEST_F(SetFurnTest, ManualEditsSurviveOkOnlyWithoutRecalculation) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "Не пересчитывать комплект" : "recalculated");
    TkvfConstruction& window = Position(0, false, 700, 1400);
    TSetFurnController dlg(&window, setup_);
    dlg.SetSlot(TSlot::Complect, "DK-L");
    const auto rows = dlg.OpenSpecification();
    ASSERT_TRUE(rows && !rows->empty());
    const size_t lines = window.FFlugel1->FComplement->Items.size();
    // One row is deleted and two equal manual lines are added; the equal lines merge, so the line
    // count ends where it began and the count is 3 + 2 = 5.
    dlg.DeleteLine(rows->front());
    dlg.AddLine({"KV-SCR-4x25", 3, 0, "вручную", 1});
    dlg.AddLine({"KV-SCR-4x25", 2, 0, "вручную", 1});  // an equal line: its count grows
    // Any manual edit of the bill of materials turns recalculation off.
    EXPECT_TRUE(dlg.noRecalc);
    dlg.posNo = "099";  // changed after the visit: not taken over without recalculation
    if (!keep) dlg.noRecalc = false;
    ASSERT_TRUE(dlg.Ok());
    const auto& items = window.FFlugel1->FComplement->Items;
    if (keep) {
      EXPECT_EQ(items.size(), lines);
      EXPECT_EQ(items.back().FCount, 5);
      EXPECT_EQ(window.FPosNo, "001");
    } else {
      // Recalculating on Ok rebuilds the items from the catalog, so the manual line is gone and
      // the new position number is taken over.
      EXPECT_EQ(items.size(), lines);
      EXPECT_NE(items.back().FComment, "вручную");
      EXPECT_EQ(window.FPosNo, "099");
    }
    // Either way the position ends with a positive price.
    EXPECT_GT(window.FPrice.Raw(), 0);
  }
}

TEST_F(SetFurnTest, ClosingRemembersWidthAndThicknessAndRemovesTheListFilters) {
  TkvfConstruction& window = Position(0);
  TSetFurnController dlg(&window, setup_);
  dm_.T_FrnComp.SetFilter("Group=10");
  dm_.T_FrnComp.SetFiltered(true);
  // A comma decimal is accepted: "58,5" is stored as 58.5.
  dlg.widthText = "58,5";
  dlg.thicknessText = "семьдесят";
  setup_.DefProfThickness = 70;
  // Close parses both texts and removes any list filter still on the catalog tables.
  dlg.Close();  // Cancel or OK alike
  EXPECT_EQ(setup_.DefProfWidth, 58.5f);
  EXPECT_EQ(setup_.DefProfThickness, 70) << "not a number: unchanged";
  EXPECT_FALSE(dm_.T_FrnComp.Filtered());
}

TEST_F(SetFurnTest, AdditionalComplectsNameUnknownCodesAndKeepASelection) {
  TkvfConstruction& window = Position(0);
  TSetFurnController dlg(&window, setup_);
  EXPECT_FALSE(dlg.DopCompExists());
  dlg.AddComplect("DK-L");
  // An unknown code is still added and then shown as a placeholder line in place of its name.
  dlg.AddComplect("GONE");
  dlg.AddComplect("DK-R");
  EXPECT_TRUE(dlg.DopCompExists());
  EXPECT_EQ(dlg.AddComplectLines(),
            (std::vector<std::string>{"1. Поворотно-откидной, петли слева",
                                      "2. ------ НЕИЗВЕСТНЫЙ КОМПЛЕКТ: ПРОВЕРЬТЕ ДАННЫЕ ------",
                                      "3. Поворотно-откидной, петли справа"}));
  // DeleteComplect returns the new selection: removing index 2 of 3 selects 1, removing the only
  // one left gives -1.
  EXPECT_EQ(dlg.DeleteComplect(2), 1) << "the last one gone: the new last is selected";
  EXPECT_EQ(dlg.DeleteComplect(0), 0);
  EXPECT_EQ(dlg.DeleteComplect(0), -1);
}

TEST_F(SetFurnTest, HandleHeightAndThePreviewCopy) {
  setup_.UserDefineHeight = false;
  TkvfConstruction& window = Position(0, false, 700, 1400);
  const std::string before = Bytes(window);
  TSetFurnController dlg(&window, setup_);
  // With the setup's UserDefineHeight off, the height check starts disabled.
  EXPECT_FALSE(dlg.HeightCheckEnabled());
  dlg.SetUserDefineHeight(true);
  // Turning it on sets the handle height to half the sash height, 1400 / 2 = 700, and turning it
  // off sets 0.
  EXPECT_EQ(dlg.Set().FUserHandleHeight, 700) << "half the sash's height";
  dlg.SetUserDefineHeight(false);
  EXPECT_EQ(dlg.Set().FUserHandleHeight, 0);
  dlg.SetSlot(TSlot::Complect, "DK-L");
  // The preview is a copy built with the chosen complect, so the position's bytes stay as they
  // were.
  EXPECT_TRUE(dlg.RefreshPreview());
  ASSERT_NE(dlg.Preview().FFlugel1->FComplement, nullptr);
  EXPECT_EQ(Bytes(window), before) << "the preview never touches the position";
  // A controller needs a position and throws EKvfError for null.
  EXPECT_THROW(TSetFurnController(nullptr, setup_), EKvfError);
}

}  // namespace
}  // namespace kvf
