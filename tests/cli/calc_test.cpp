// kvf calc on the demo catalog: each expected article list was checked by hand
// against the catalog rows (data/catalog, written by tools/make_demo_catalog.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

using nlohmann::json;

// Source rows of the demo catalog. SetUpTestSuite turns them into a built catalog once, and every
// test calculates against that build. KVF_SOURCE_DIR must expand to a string literal, because the
// explain test pastes it beside another literal.
const std::string kDemo = std::string(KVF_SOURCE_DIR) + "/data/catalog";

// Fixture shared by every test here. The built catalog lives in the static catalog_ for the whole
// suite. dir_ is a fresh temporary folder for each test, because gtest makes a new fixture object
// per test. That folder holds the request files and serves as XDG_CONFIG_HOME, so a config added
// by one test is never seen by another.
class KvfCalc : public ::testing::Test {
 protected:
  // Builds the catalog once for the suite with "kvf catalog build <rows> <target>". A non-zero
  // exit stops the setup and prints the tool's stderr.
  static void SetUpTestSuite() {
    // Kept on the heap and deleted in TearDownTestSuite, so the folder lives from the suite's
    // setup to its teardown.
    catalog_ = new test::TTempDir();
    const auto r = test::RunKvf({"catalog", "build", kDemo, catalog_->str()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Resetting to nullptr after the delete leaves no dangling pointer if the suite is set up again,
  // for instance under --gtest_repeat.
  static void TearDownTestSuite() {
    delete catalog_;
    catalog_ = nullptr;
  }

  // A request of one position with the usual PVC window fittings.
  static json Request(json outline, json sash1, json sash2 = nullptr, json fittings = json::object()) {
    // These defaults serve every position in these tests: system 1200, profile P70 of 70 by 70 mm,
    // white fittings and the type codes the demo catalog knows. The fittings argument is merged
    // over them with update, which replaces the named keys and keeps the rest, so {{"FFalzType",
    // 0}} changes only that code. sash1 is set after the merge, so it wins over any sash1 given in
    // fittings. sash2 appears only when one is given, because the request check refuses sash2 on a
    // one-sash outline.
    json f = {{"FFurnSys", "1200"}, {"FProfSys", "P70"}, {"FFurnColor", "WH"}, {"FFalzType", 101},
              {"FStulpType", 301}, {"FFlugelType", 401}, {"FProfWidth", 70}, {"FProfThickness", 70}};
    f.update(fittings);
    f["sash1"] = std::move(sash1);
    if (!sash2.is_null()) f["sash2"] = std::move(sash2);
    // The request spells its members "order" and "positions". The answer read back by the tests
    // spells them "Positions", "FFlugel1" and so on.
    return {{"order", {{"FOrderNo", "T-1"}, {"FInnerProfColor", "WH"}, {"FOuterProfColor", "BR"}}},
            {"positions", json::array({{{"outline", std::move(outline)}, {"fittings", std::move(f)}}})}};
  }

  // Runs kvf calc on the request with the suite's catalog. The extra flags come after --catalog,
  // so a test can add --unchecked, --debug or --save.
  test::TRunResult Calc(const json& request, std::vector<std::string> extra = {}) {
    // The unnamed ofstream closes at the end of this statement, so the file is complete on disk
    // before kvf reads it. Each call overwrites the previous request.
    std::ofstream(dir_ / "request.json") << request.dump();
    std::vector<std::string> args = {"calc", (dir_ / "request.json").string(), "--catalog", catalog_->str()};
    args.insert(args.end(), extra.begin(), extra.end());
    // XDG_CONFIG_HOME points at the test's own folder, so kvf looks for its configuration there
    // and not in the user's home.
    return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}});
  }

  // "ARTICLE xCOUNT [LENGTH]" of every line of a sash, in list order.
  static std::vector<std::string> Lines(const json& sash) {
    // Builds the strings the expected lists compare with. An item without a length gives "KV-SC2-1
    // x1", and one with a length of 320.0 gives "KV-TM-ROD x1 320", the length cut to a whole
    // number. A sash whose FComplement is null gives an empty list, which is how a sash without
    // fittings shows.
    std::vector<std::string> lines;
    if (sash["FComplement"].is_null()) return lines;
    for (const json& i : sash["FComplement"]["Items"]) {
      std::string line = i["FArticle"].get<std::string>() + " x" + std::to_string(i["FCount"].get<int>());
      // A length of 0 marks a piece article, so no length field is printed.
      if (i["FLength"].get<double>() != 0) line += " " + std::to_string(i["FLength"].get<int>());
      lines.push_back(line);
    }
    return lines;
  }

  // Shared by all tests of the suite and owned by SetUpTestSuite and TearDownTestSuite; the tests
  // only read it.
  static test::TTempDir* catalog_;
  // One per test, so the request files of different tests never meet.
  test::TTempDir dir_;
};

test::TTempDir* KvfCalc::catalog_ = nullptr;

// sash1 of a left turn-tilt window: complect DK-L, handle HW-STD, dornType 201 to match the
// outline, and the property entry "0=21". That entry is also what the engine fills in when
// properties are left out, as LeftOutPropertiesTakeThePanelsDefault shows.
const json kTurnTiltLeft = {{"FComplect", "DK-L"}, {"FHandle", "HW-STD"}, {"FDornType", 201},
                            {"FProperties", {"0=21"}}};

// Checks the whole article list of a 700 x 1400 mm single sash, line by line. FFB and FFH are 70
// and 140 here. The expected list runs in article order and keeps equal articles as separate
// lines. Any change in ordering, in the merging of equal lines or in a count therefore fails the
// test.
TEST_F(KvfCalc, StandardTurnTiltWindow) {
  const auto r = Calc(Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}, kTurnTiltLeft));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json order = json::parse(r.out);
  const json& pos = order["Positions"][0];
  // Position numbers are three-digit strings, so the first is "001".
  EXPECT_EQ(pos["FPosNo"], "001");
  // A single sash gives layout 2; the astragal test shows 0 for a main sash on the left and 1 for
  // one on the right.
  EXPECT_EQ(pos["FSashLayout"], 2);
  // There is only one sash, so the second sash has no fittings list.
  EXPECT_TRUE(pos["FFlugel2"]["FComplement"].is_null());
  EXPECT_EQ(Lines(pos["FFlugel1"]),
            (std::vector<std::string>{
                "KV-AB-EL-WH x1",        // hinge cover of the composite hinge set, in the fittings colour
                "KV-AB-OB-WH x1",        // colour cover of the stay bearing (replaces the colourless cap)
                "KV-CAM-STD x4",         // property 21 chosen: standard cams, not the RC ones
                "KV-EL-P70-12 x1",       // frame hinge part for profile P70, rebate clearance 12
                "KV-ELB-STD x1",         // sash hinge part
                "KV-EU-STD x2",          // corner drives on top
                "KV-EU-STD x1",          // and at the bottom (another comment, another line)
                "KV-G132167-620-15 x1",  // FFH 140 lies in 132..167, backset 15
                "KV-HW-WH x1",           // handle in white
                "KV-MV-600 x1",          // FFH 140: (140 - 120) div 60 + 0 + 1
                "KV-OB-P70-12 x1",       // stay bearing
                "KV-RS-WH x1",           // handle rose, colour accessory of the handle
                "KV-SC2-1 x1",           // FFB 70 lies in 61..80, left hand
                "KV-SCR-4x25 x1",        // screws of the gear
                "KV-SCR-4x35 x1",        // screws of the stay bearing
                "KV-SCR-4x35 x1",        // screws of the frame hinge part
                "KV-SG-STD x1",          // stay guide
                "KV-SP-P70-12 x2",       // strike plates of the gear (system 1200 lies in the hundred of 1200)
                "KV-SP-P70-12 x1",       // strike plate of the middle lock
                "KV-SPE-P70 x2",         // corner strike plates
                "KV-SPE-P70 x1",
                "KV-TM-ROD x1 320",      // 1400 - handle height 620 - 460
                "KV-TS-ROD x1 320",      // FFB 700 mm - 380
            }));
  // FSides is zero-based: here index 0 is the hinged side and index 2 the handle side. Items name
  // their side one-based in FSideNo.
  const json& handleSide = pos["FFlugel1"]["FSides"][2];
  EXPECT_EQ(handleSide["FHandled"], true);
  EXPECT_EQ(handleSide["FHandleHeight"], 620);  // moved by the gear found for FFH 140
  EXPECT_EQ(pos["FFlugel1"]["FSides"][0]["FHinged"], true);
  // The image numbers are catalog data compared as they stand.
  EXPECT_EQ(pos["FFlugel1"]["FComplement"]["FComplectImage"], 2);
  EXPECT_EQ(pos["FFlugel1"]["FComplement"]["FHingeImage"], 20);
  // The request names no currency, yet the answer carries three rates; the second is checked as a
  // plain number.
  EXPECT_EQ(order["FCurrencyRates"].size(), 3u);
  EXPECT_EQ(order["FCurrencyRates"][1]["FRate"], 95.5);
}

// Each case sits on an edge of a size class, so a centimetre more or less would pick another gear
// or stay. The standard test's midlock rule is (FFH - 120) div 60 + 0 + 1. For 1795 mm, FFH is 180
// and (180 - 120) div 60 + 1 = 2. For 2400 mm, FFH is 240, which gives 3.
TEST_F(KvfCalc, SizeClassesAtTheirBoundaries) {
  // b and h are the outline in mm. midlocks is the expected count of KV-MV-600, and 0 means no
  // such line at all.
  struct Case { int b, h; const char* gear; const char* stay; int midlocks; };
  // FFB and FFH are whole centimetres: 395 mm gives 40, 394 mm 39.
  for (const Case& c : {Case{395, 430, "KV-G043062-177-15 x1", "KV-SC00-1 x1", 0},
                        Case{410, 620, "KV-G043062-177-15 x1", "KV-SC1-1 x1", 0},
                        Case{805, 1795, "KV-G168187-1057-15 x1", "KV-SC3-1 x1", 2},
                        Case{1300, 2400, "KV-G188240-1057-15 x1", "KV-SC4-1 x1", 3}}) {
    // 410 by 620 mm is the top of the smallest gear range (FFH 62), and its FFB 41 already takes
    // KV-SC1 while FFB 40 keeps KV-SC00. 805 mm rounds to FFB 81, just past the 61..80 range of
    // KV-SC2, so it takes KV-SC3.
    SCOPED_TRACE(std::to_string(c.b) + "x" + std::to_string(c.h));
    const auto r = Calc(Request({{"figure", 0}, {"B", c.b}, {"H", c.h}, {"dornType", 201}}, kTurnTiltLeft));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(json::parse(r.out)["Positions"][0]["FFlugel1"]);
    // Only presence is checked, not the place in the list, so other lines may come and go.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.gear), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.stay), lines.end());
    const std::string mid = "KV-MV-600 x" + std::to_string(c.midlocks);
    // For 0 the string "KV-MV-600 x0" must not appear; for 2 or 3, exactly that count must.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), mid) != lines.end(), c.midlocks > 0);
  }
}

// Two non-rectangular shapes, each with its own complect: an arch (figure 7 with radius R) and a
// trapezoid (figure 3). Each is checked only for the lines that depend on the shape.
TEST_F(KvfCalc, ArchedAndTrapezoidSashes) {
  // R is accepted only on figure 7; the request check refuses it on any other figure.
  const auto arch = Calc(Request({{"figure", 7}, {"B", 1000}, {"H", 1500}, {"X", 0}, {"R", 500}, {"dornType", 201}},
                                 {{"FComplect", "DK-ARCH"}, {"FHandle", "HW-STD"}, {"FDornType", 201}}));
  ASSERT_EQ(arch.exitCode, 0) << arch.err;
  const auto archLines = Lines(json::parse(arch.out)["Positions"][0]["FFlugel1"]);
  // The failure message names the missing expected line, since one loop checks several.
  for (const char* expected : {"KV-EU-ARC-1 x2",          // arched corner drives, left hand
                               "KV-G188240-1057-15 x1",   // the sash is 1500 + 500 = 2000 mm high
                               "KV-SCA060-1 x1",          // arched stay for radius 500 (semicircle)
                               "KV-TA-ROD x1 1100"})      // chord 1000 * 1.3 - 200
    EXPECT_NE(std::find(archLines.begin(), archLines.end(), expected), archLines.end()) << expected;

  // On the trapezoid the standard cams drop from 4 on the rectangle to 2, and the hinge covers
  // rise from 1 to 2. The gear stays the one the 700 x 1400 window takes.
  const auto trap = Calc(Request({{"figure", 3}, {"B", 1000}, {"H", 1500}, {"X", 1000}, {"dornType", 201}},
                                 {{"FComplect", "D-TRAP-A"}, {"FHandle", "HW-STD"}, {"FDornType", 201}}));
  ASSERT_EQ(trap.exitCode, 0) << trap.err;
  const auto trapLines = Lines(json::parse(trap.out)["Positions"][0]["FFlugel1"]);
  for (const char* expected : {"KV-EU-TRP-1 x1", "KV-CAM-STD x2",  // the slanted side is 1118 mm, over 600
                               "KV-AB-EL-WH x2", "KV-G132167-620-15 x1"})
    EXPECT_NE(std::find(trapLines.begin(), trapLines.end(), expected), trapLines.end()) << expected;
}

// A catalog may ask that complect elements be picked for the position's own
// profile width ([Engine] ProfWidthFromPosition=1 in its KVFurniture.ini);
// without it the constant width of 100 mm stands.
TEST_F(KvfCalc, TheAstragalSealFollowsTheProfileWidthWhereTheCatalogAsksForIt) {
  // A second catalog folder holding only a copy of the built database and a KVFurniture.ini, with
  // CRLF line endings, that turns ProfWidthFromPosition on. The first case still uses the suite's
  // catalog as the control.
  test::TTempDir asking;
  std::filesystem::copy_file(*catalog_ / "kvfcatalog.sqlite", asking / "kvfcatalog.sqlite");
  std::ofstream(asking / "KVFurniture.ini") << "[Engine]\r\nProfWidthFromPosition=1\r\n";
  const json outline = {{"figure", 2}, {"B", 1400}, {"H", 1600}, {"dornType", 201}};
  const json sash = {{"FComplect", "DK-STULP-L"}, {"FHandle", "HW-STD"}, {"FDornType", 201}, {"FProperties", {"0=21"}}};
  // catalog is the folder to calculate with, profWidth is the FProfWidth put into fittings, and
  // seal is the line expected on the passive sash.
  struct TCase {
    const test::TTempDir* catalog;
    int profWidth;
    const char* seal;
  };
  // With the constant, the wide seal stands even for a 70 mm profile. Taking the width from the
  // position, 70 and 82 mm pick the narrow seal and 100 mm the wide one. A width of 0 gives the
  // same seal as 100 here.
  const TCase cases[] = {{catalog_, 70, "KV-SS-90120 x1 1600"}, {&asking, 70, "KV-SS-6089 x1 1600"},
                         {&asking, 82, "KV-SS-6089 x1 1600"},   {&asking, 100, "KV-SS-90120 x1 1600"},
                         {&asking, 0, "KV-SS-90120 x1 1600"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.profWidth) + (c.catalog == catalog_ ? " with the constant" : " from the position"));
    // Written out here rather than with Calc, because Calc always passes the suite's catalog and
    // these cases switch catalogs.
    std::ofstream(dir_ / "request.json")
        << Request(outline, sash, {{"FComplect", "ST-P-R"}, {"FDornType", 201}}, {{"FProfWidth", c.profWidth}}).dump();
    const auto r = test::RunKvf({"calc", (dir_ / "request.json").string(), "--catalog", c.catalog->str()},
                                {{"XDG_CONFIG_HOME", dir_.str()}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(json::parse(r.out)["Positions"][0]["FFlugel2"]);
    // On failure the whole line list is printed, so the seal actually chosen is visible.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.seal), lines.end()) << ::testing::PrintToString(lines);
  }
}

// The same astragal pair in both hands. figure 2 puts the main sash on the left in sash1 (layout
// 0). figure 1 puts it on the right, and the passive sash then comes first in sash1 (layout 1). X
// and Y are the two sash widths and must add up to B, here 700 + 700 = 1400, as the request check
// demands.
TEST_F(KvfCalc, TwoSashAstragalWindowWithTheMainSashLeftOrRight) {
  const json active = {{"FHandle", "HW-STD"}, {"FDornType", 201}, {"FProperties", {"0=21"}}};
  json left = active, right = active;
  left["FComplect"] = "DK-STULP-L";
  right["FComplect"] = "DK-STULP-R";
  const json outline = {{"B", 1400}, {"H", 1600}, {"X", 700}, {"Y", 700}, {"dornType", 201}};
  json mainLeft = outline, mainRight = outline;
  mainLeft["figure"] = 2;
  mainRight["figure"] = 1;
  // The passive sash must give exactly this list in either hand; only the main sash's lines differ
  // between the two.
  const std::vector<std::string> passive = {"KV-AB-EL-WH x2", "KV-EL-P70-12 x2", "KV-ELB-STD x2",
                                            "KV-MV-600 x1",    // the main sash's stile is 1600 mm, over 1500
                                            "KV-SCR-4x35 x2", "KV-SG101160 x1", "KV-SP-P70-12 x1",
                                            "KV-SS-90120 x1 1600",  // profile width 100, cut to the 1600 mm astragal
                                            "KV-ST-KEEP x1"};  // the main sash carries KV-ST-ACT
  {
    const auto r = Calc(Request(mainLeft, left, {{"FComplect", "ST-P-R"}, {"FDornType", 201}}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json doc = json::parse(r.out);
    const json& pos = doc["Positions"][0];
    EXPECT_EQ(pos["FSashLayout"], 0);
    EXPECT_EQ(Lines(pos["FFlugel2"]), passive);
    const auto main = Lines(pos["FFlugel1"]);
    EXPECT_NE(std::find(main.begin(), main.end(), "KV-SPS-1 x1"), main.end());  // astragal type 1 only
    EXPECT_NE(std::find(main.begin(), main.end(), "KV-SC2-1 x1"), main.end());
  }
  {
    // The arguments swap here: sash1 is the passive ST-P-L and sash2 the active right-hand main
    // sash.
    const auto r = Calc(Request(mainRight, {{"FComplect", "ST-P-L"}, {"FDornType", 201}}, right));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json doc = json::parse(r.out);
    const json& pos = doc["Positions"][0];
    EXPECT_EQ(pos["FSashLayout"], 1);
    EXPECT_EQ(Lines(pos["FFlugel1"]), passive);
    const auto main = Lines(pos["FFlugel2"]);
    EXPECT_NE(std::find(main.begin(), main.end(), "KV-SC2-2 x1"), main.end());  // right hand
    // Points are in ten times the outline's millimetres, so X 700 gives 7000.
    EXPECT_EQ(pos["FFlugel2"]["FPoints"][0]["FX"], 7000);  // the second sash starts at X
  }
}

// A door on system 1300 with profile D70 and colour SL. The sash names its handle, hinge, lock,
// cylinder and drive choices, with dornType 203 on both the outline and the sash.
TEST_F(KvfCalc, DoorWithLockCylinderCloserAndHinges) {
  // The fourth argument replaces system, profile and colour only. The rest of the fittings keep
  // the window defaults, such as the FProfThickness 70 that the cylinder expectation relies on.
  json request = Request({{"figure", 0}, {"B", 900}, {"H", 2100}, {"dornType", 203}},
                         {{"FComplect", "DR-L"}, {"FHandle", "HD-PUSH"}, {"FHinge", "HG-D3"},
                          {"FLock", "LK-MP"}, {"FCylinder", "CY-STD"}, {"FDrive", "DC-STD"},
                          {"FDornType", 203}},
                         nullptr, {{"FFurnSys", "1300"}, {"FProfSys", "D70"}, {"FFurnColor", "SL"}});
  // FObjectType sits on the position beside outline and fittings, so it is set after Request. The
  // request check accepts 1 but refuses 2.
  request["positions"][0]["FObjectType"] = 1;
  const auto r = Calc(request);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json doc = json::parse(r.out);
  const json& sash = doc["Positions"][0]["FFlugel1"];
  // The full list is compared in article order, as in the standard window, so counts and
  // duplicates matter.
  EXPECT_EQ(Lines(sash), (std::vector<std::string>{
                             "KV-CY3035-MS x1",   // thickness 70: two finishes, the list opens on the first
                             "KV-DC-EN3-SL x1",   // FFB 90 lies in 86..95
                             "KV-DH-SL x3",       // 2 hinges + 1 for FFH 210 over the threshold 200
                             "KV-DHC-SL x3",      // caps in the colour of the hinges
                             "KV-DS-STD x1",
                             "KV-HD-SL x1",
                             "KV-LM206225-35 x1", // FFH 210, backset 35
                             "KV-SCR-D x3",
                             "KV-SCR-D x2",
                             "KV-SPD-D70-35 x3",  // 1 for every lock + 2 asked by the multipoint set
                             "KV-TH-ALU x1 890",  // threshold FFB - 10
                         }));
  EXPECT_EQ(sash["FSides"][2]["FHandleHeight"], 1050);  // the lock moves the handle
}

// These are failures the engine reports while calculating. The exit code is 1 and the answer is
// still printed on stdout. The message stands in the position's "error" member exactly as the
// catalog words it, CRLF breaks included, and the position comes back as it was before the
// fittings were set.
TEST_F(KvfCalc, FailuresKeepThePositionAsItWasAndExitOne) {
  // extra defaults to no flags; two cases add --unchecked.
  struct Case { const char* name; json request; const char* message; std::vector<std::string> extra = {}; };
  const json rect = {{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}};
  // The two no-complect cases differ only in --unchecked. Checked, the request check names the
  // member path; unchecked, the engine looks up an empty complect ID. The too-short rod follows
  // the standard window's 1400 - handle height - 460: with the user handle height of 1100 that is
  // 1400 - 1100 - 460 = -160 mm, below the minimum of 150.
  const Case cases[] = {
      {"T-shaped sash", Request(rect, kTurnTiltLeft, nullptr, {{"FFlugelType", 404}}),
       "Не допускается установка комплекта [DK-L] на T-образную створку!"},
      {"no main complect", Request(rect, {{"FHandle", "HW-STD"}, {"FDornType", 201}}),
       "позиция 1 fittings.sash1.FComplect: Не указан комплект фурнитуры!"},
      {"no main complect, unchecked", Request(rect, {{"FHandle", "HW-STD"}, {"FDornType", 201}}),
       "Комплект фурнитуры [] не найден в документации!", {"--unchecked"}},
      {"no rebate parameters", Request(rect, kTurnTiltLeft, nullptr, {{"FFalzType", 0}}),
       "В БД параметров фальца отсутствуют данные для кода [0]!"},
      {"required article missing", Request(rect, kTurnTiltLeft, nullptr, {{"FProfSys", "P99"}}),
       "В БД артикулов фурнитуры не найден подходящий\r\nартикул для элемента фурнитуры [Опора ножниц на "
       "раме]!\r\n\r\nИскомый запрос:\r\nFalzLuft = 12 and ProfSys = 'P99' and ID='E-BEARING' ",
       {"--unchecked"}},
      {"length below minimum",
       Request(rect, {{"FComplect", "DK-L"}, {"FDornType", 201}, {"FUserDefineHeight", true},
                      {"FUserHandleHeight", 1100}}),
       "В БД наборов фурнитуры в комплекте [Поворотно-откидной, петли слева]\r\nсодержится элемент фурнитуры "
       "[Тяга средняя от ручки до верха],\r\nимеющий недопустимое расчетное значение длины -160.0 (Мин. допустимая "
       "длина = 150)!\r\n(Одна из возможных причин - установлена недопустимая высота ручки при расчете тяги)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Calc(c.request, c.extra);
    EXPECT_EQ(r.exitCode, 1);
    const json doc = json::parse(r.out);
    const json& pos = doc["Positions"][0];
    EXPECT_EQ(pos["error"], c.message);
    EXPECT_TRUE(pos["FFlugel1"]["FComplement"].is_null());  // restored to before SetFittings
    // Even the system given in the request is cleared in the answer, not only the fittings list.
    EXPECT_EQ(pos["FFurnSys"], "");
  }
}

// Without --unchecked, every choice is checked against the lists the fittings dialog would show
// for the position. A refused value fails with exit 1 and a message naming the member and the
// offered values. The messages are matched as substrings, so one cut off after an open parenthesis
// matches any list that starts that way.
TEST_F(KvfCalc, ChoicesTheFittingsDialogWouldNotOfferAreRefused) {
  const json rect = {{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}};
  struct Case { const char* name; json request; std::string message; };
  const Case cases[] = {
      {"rectangular complect on an arch",
       Request({{"figure", 7}, {"B", 1000}, {"H", 1500}, {"X", 0}, {"R", 500}, {"dornType", 201}}, kTurnTiltLeft),
       "fittings.sash1.FComplect: значение \"DK-L\" не предлагается (список предлагает: DK-ARCH"},
      {"complect of another system", Request(rect, {{"FComplect", "DK-L-RC"}, {"FDornType", 201}}),
       "fittings.sash1.FComplect: значение \"DK-L-RC\" не предлагается"},
      {"door handle on a window", Request(rect, {{"FComplect", "DK-L"}, {"FHandle", "HD-PUSH"}, {"FDornType", 201}}),
       "fittings.sash1.FHandle: значение \"HD-PUSH\" не предлагается (список предлагает: HW-"},
      {"colour the system lacks", Request(rect, kTurnTiltLeft, nullptr, {{"FFurnColor", "RD"}}),
       "fittings.FFurnColor: значение \"RD\" не предлагается (список предлагает: AN, BR, BZ, GD, SL, WH)"},
      {"system not in use", Request(rect, kTurnTiltLeft, nullptr, {{"FFurnSys", "NOPE"}}),
       "fittings.FFurnSys: значение \"NOPE\" не предлагается (список предлагает: 1200, 1210, 1300)"},
      {"property value the complect lacks",
       Request(rect, {{"FComplect", "DK-L"}, {"FDornType", 201}, {"FProperties", {"0=31"}}}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Calc(c.request);
    const json doc = json::parse(r.out);
    // value() gives the default for a missing member, so a successful position reads as an empty
    // error.
    const std::string error = doc["Positions"][0].value("error", "");
    if (c.message.empty()) {  // an entry of another property stays as given
      EXPECT_EQ(r.exitCode, 0) << error;
      continue;
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A refused choice leaves no fittings list either.
    EXPECT_TRUE(doc["Positions"][0]["FFlugel1"]["FComplement"].is_null());
  }
  // The same choice passes with --unchecked, as a catalog maintainer tests it.
  const auto unchecked = Calc(Request(rect, {{"FComplect", "DK-L-RC"}, {"FDornType", 201}}), {"--unchecked"});
  EXPECT_EQ(unchecked.exitCode, 0) << unchecked.err;
}

// Saving needs a named config with a server folder. The order file goes to <server>/Orders under
// the order number, and the number is entered in a register file beside it. A second save of the
// same number fails, and so do an empty number and a save without a config.
TEST_F(KvfCalc, SaveWritesIntoTheOrdersFolderUnderTheNumberAndRegisters) {
  const auto server = dir_ / "server";
  // kvf config add stores config "T" under dir_, which is this test's XDG_CONFIG_HOME, with
  // catalog, server and report folders.
  ASSERT_EQ(test::RunKvf({"config", "add", "T", "--catalog", catalog_->str(), "--server", server.string(), "--report",
                          (dir_ / "reports").string()},
                         {{"XDG_CONFIG_HOME", dir_.str()}})
                .exitCode,
            0);
  json request = Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}, kTurnTiltLeft);
  // The lambda rewrites the request file on every call, so changes made to request between calls
  // take effect.
  auto save = [&] {
    std::ofstream(dir_ / "request.json") << request.dump();
    return test::RunKvf({"calc", (dir_ / "request.json").string(), "--save", "--config", "T"},
                        {{"XDG_CONFIG_HOME", dir_.str()}});
  };
  // "/" cannot stand in a file name, so the saved file is named with "_" while the register keeps
  // the number as given.
  request["order"]["FOrderNo"] = "С-5/1";
  const auto first = save();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string saved = json::parse(first.out)["savedFile"];
  EXPECT_EQ(saved, (server / "Orders" / "С-5_1.kfo370").string()) << "the number made a safe file name";
  EXPECT_TRUE(std::filesystem::exists(saved));
  std::ifstream lon(server / "Orders" / "Korvane.lon", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(lon)), {});
  // After the first save the register holds one record of 31 bytes: one length byte and 30 bytes
  // for the number. The number takes 5 of them, and zeros fill the other 25.
  ASSERT_EQ(bytes.size(), 31u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x05\xD1-5/1", 6)) << "length, then the number in Windows-1251";
  EXPECT_EQ(bytes.substr(6), std::string(25, '\0'));

  // Saving the same number again is refused with exit 1 and a Russian message naming the number.
  const auto again = save();
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("Заказ с номером С-5/1 был зарегистрирован"), std::string::npos) << again.err;
  request["order"]["FOrderNo"] = "";
  EXPECT_EQ(save().exitCode, 1) << "no number";
  // Exit 2 marks a command line that cannot be carried out: --save with only --catalog has no
  // server folder to write into.
  EXPECT_EQ(Calc(request, {"--save"}).exitCode, 2) << "the catalog folder alone has no orders folder";
}

// Properties left out of the sash are filled with the panel's default, and the answer's
// FComplement shows them.
TEST_F(KvfCalc, LeftOutPropertiesTakeThePanelsDefault) {
  const auto r = Calc(Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}},
                              {{"FComplect", "DK-L"}, {"FHandle", "HW-STD"}, {"FDornType", 201}}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json comp = json::parse(r.out)["Positions"][0]["FFlugel1"]["FComplement"];
  EXPECT_EQ(comp["FProperties"], json::array({"0=21"})) << "Стандарт, the default of Класс защиты";
}

// --debug gives each item an FHistory string: the path from the complect through elements and
// articles to the item, joined by " -> ". The first expected path shows an article reached below
// another article, with the strike plate under the gear article's own element.
TEST_F(KvfCalc, DebugModeKeepsEveryLineWithItsDerivation) {
  const auto r = Calc(Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}, kTurnTiltLeft),
                      {"--debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json doc = json::parse(r.out);
  const json& items = doc["Positions"][0]["FFlugel1"]["FComplement"]["Items"];
  std::vector<std::string> histories;
  // The implicit conversion to std::string needs FHistory to be a string on every item.
  for (const json& i : items) histories.push_back(i["FHistory"]);
  EXPECT_NE(std::find(histories.begin(), histories.end(),
                      "Комплект:DK-L -> Элемент:E-GEAR -> Артикул:KV-G132167-620-15 -> Элемент:E-SCHL-STD -> "
                      "Артикул:KV-SP-P70-12"),
            histories.end());
  EXPECT_NE(std::find(histories.begin(), histories.end(),
                      "Комплект:DK-L -> Элемент:E-HINGESET -> Элемент:E-HINGE-COVER -> Артикул:KV-AB-EL-WH"),
            histories.end());
  // Not a single item may come without its history.
  for (const std::string& h : histories) EXPECT_FALSE(h.empty());
}

// Input errors and command-line errors take different exit codes. A file that is not valid JSON
// gives 1, whether or not the catalog folder exists. A command line that cannot run gives 2, such
// as calc with no file, or with neither --catalog nor a configured catalog.
TEST_F(KvfCalc, BadRequestsAndMissingCatalog) {
  std::ofstream(dir_ / "bad.json") << "{not json";
  EXPECT_EQ(test::RunKvf({"calc", (dir_ / "bad.json").string(), "--catalog", catalog_->str()}).exitCode, 1);
  EXPECT_EQ(test::RunKvf({"calc", (dir_ / "bad.json").string(), "--catalog", (dir_ / "none").string()}).exitCode, 1);
  EXPECT_EQ(test::RunKvf({"calc"}, {{"XDG_CONFIG_HOME", dir_.str()}}).exitCode, 2);
  // A member of the wrong type is named with the position it stands in.
  std::ofstream(dir_ / "typed.json") << R"({"positions":[{"outline":{"figure":1,"B":800,"H":1400}},
                                           {"outline":{"figure":1,"B":"wide","H":1400}}]})";
  const auto typed = test::RunKvf({"calc", (dir_ / "typed.json").string(), "--catalog", catalog_->str()});
  EXPECT_EQ(typed.exitCode, 1);
  EXPECT_NE(typed.err.find("позиция 2 outline: B: ожидается целое число, а не \"wide\""), std::string::npos)
      << typed.err;
  std::ofstream(dir_ / "ok.json") << "{}";
  EXPECT_EQ(test::RunKvf({"calc", (dir_ / "ok.json").string()}, {{"XDG_CONFIG_HOME", dir_.str()}}).exitCode, 2);
}

TEST_F(KvfCalc, DeeplyNestedJsonIsAnErrorForEveryReader) {
  const std::string deep = (dir_ / "deep.json").string();
  // 120000 opening and 120000 closing brackets, far past the limit of 64 levels.
  std::ofstream(deep) << std::string(120000, '[') << std::string(120000, ']');
  const std::string deepObject = (dir_ / "deep-object.json").string();
  {
    std::ofstream f(deepObject);
    f << R"({"positions": [)";
    // Each {"a": opens one more object inside the positions array, so this file nests even deeper
    // than its 120000 braces.
    for (int i = 0; i < 120000; ++i) f << R"({"a":)";
    f << "1" << std::string(120000, '}') << "]}";
  }
  const std::string out = (dir_ / "out.kfo370").string();
  // Two calc runs and both from-json converters read the nested files. Every reader must stop with
  // exit 1 and the same Russian message.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"calc", deep, "--catalog", catalog_->str()},
           {"calc", deepObject, "--catalog", catalog_->str()},
           {"order", "from-json", deep, out},
           {"selection", "from-json", deepObject, out}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const auto r = test::RunKvf(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("вложенность глубже 64 уровней"), std::string::npos) << r.err;
  }
  // No converter left an output file behind. This is checked before the string case below, which
  // does write out.
  EXPECT_FALSE(std::filesystem::exists(out));
  // a bracket inside a string is text, not nesting
  std::ofstream(dir_ / "text.json") << R"({"FOrderNo": ")" << std::string(1000, '[') << R"("})";
  EXPECT_EQ(test::RunKvf({"order", "from-json", (dir_ / "text.json").string(), out}).exitCode, 0);
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// The request check catches each mistake before any result is printed. The exit code is 1 and
// stderr names the place, counting positions from 1. No raw json.exception text leaks through, and
// stdout stays empty, unlike engine failures, which still print the order.
TEST_F(KvfCalc, EveryRequestMistakeIsAnErrorNamingItsPlace) {
  const json base = Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}, kTurnTiltLeft);
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* message;
  };
  // Returns a reference into the copy, so each case's change lands in the request that is sent.
  auto pos = [](json& r) -> json& { return r["positions"][0]; };
  // 3000000000 is past the 32-bit signed maximum of 2147483647, and 4294968000 is past even 2^32 =
  // 4294967296. 300 is over the byte range 0..255, and 1e300 is far over the largest 4-byte float,
  // about 3.4e38. The astragal case fails because 650 + 300 = 950, not 1300. 1000000000 fits 32
  // bits, so it fails the 100000 mm size check instead.
  const Case cases[] = {
      {"unknown sash member", [&](json& r) { pos(r)["fittings"]["sash1"]["FHandel"] = "HW-STD"; },
       "позиция 1 fittings sash1: неизвестный член FHandel"},
      {"misspelt sash", [&](json& r) { pos(r)["fittings"]["sahs1"] = pos(r)["fittings"]["sash1"]; },
       "позиция 1 fittings: неизвестный член sahs1"},
      {"misspelt fittings", [&](json& r) { pos(r)["fitings"] = pos(r)["fittings"]; },
       "позиция 1: неизвестный член fitings"},
      {"unknown order member", [&](json& r) { r["order"]["FCustomr"] = "x"; }, "заказ: неизвестный член FCustomr"},
      {"unknown top member", [&](json& r) { r["position"] = json::array(); }, "запрос: неизвестный член position"},
      {"number past 32 bits", [&](json& r) { pos(r)["FNumber"] = 3000000000LL; }, "позиция 1: FNumber: ожидается целое"},
      {"size past 32 bits", [&](json& r) { pos(r)["outline"]["B"] = 4294968000LL; }, "позиция 1 outline: B: ожидается"},
      {"byte out of range", [&](json& r) { pos(r)["FObjectType"] = 300; }, "позиция 1: FObjectType: ожидается целое число от 0 до 255"},
      {"object type unknown", [&](json& r) { pos(r)["FObjectType"] = 2; }, "позиция 1: FObjectType 2"},
      {"boolean for a number", [&](json& r) { pos(r)["FNumber"] = true; }, "позиция 1: FNumber: ожидается целое число, а не true"},
      {"fraction for a whole number", [&](json& r) { pos(r)["FNumber"] = 1.7; }, "позиция 1: FNumber: ожидается целое число"},
      {"float past 4 bytes", [&](json& r) { pos(r)["fittings"]["FProfWidth"] = 1e300; }, "позиция 1 fittings: FProfWidth: ожидается число в пределах"},
      {"string for an object", [&](json& r) { pos(r)["fittings"] = "str"; }, "позиция 1: fittings: ожидается объект"},
      {"string for lines", [&](json& r) { pos(r)["fittings"]["sash1"]["FProperties"] = "0=21"; }, "FProperties: ожидается массив строк"},
      {"text outside Windows-1251", [&](json& r) { pos(r)["FName"] = "окно 😀"; }, "позиция 1: FName: символ, которого нет в кодировке Windows-1251"},
      {"figure out of range", [&](json& r) { pos(r)["outline"]["figure"] = 9; }, "позиция 1 outline: figure 9 вне 0..7"},
      {"radius without an arch", [&](json& r) { pos(r)["outline"]["R"] = 350; }, "позиция 1 outline: R задается только для арки"},
      {"zero width", [&](json& r) { pos(r)["outline"]["B"] = 0; }, "позиция 1 outline: B и H должны быть больше нуля"},
      {"a width no sash has", [&](json& r) { pos(r)["outline"]["B"] = 1000000000; },
       "позиция 1 outline: B, H, X, Y и R не больше 100000 мм"},
      {"negative height", [&](json& r) { pos(r)["outline"]["H"] = -5; }, "позиция 1 outline: B и H должны быть больше нуля"},
      {"zero quantity", [&](json& r) { pos(r)["FNumber"] = 0; }, "позиция 1: FNumber (количество) должно быть больше нуля"},
      {"astragal widths that miss B",
       [&](json& r) { pos(r)["outline"] = {{"figure", 2}, {"B", 1300}, {"H", 1400}, {"X", 650}, {"Y", 300}}; },
       "позиция 1 outline: X + Y (650 + 300) должно быть равно B (1300)"},
      {"Y on a rectangle", [&](json& r) { pos(r)["outline"]["Y"] = 10; }, "позиция 1 outline: Y задается только для figure 1 и 2"},
      {"sash2 on one sash", [&](json& r) { pos(r)["fittings"]["sash2"] = kTurnTiltLeft; }, "sash2 только для двухстворчатых"},
      {"no positions", [&](json& r) { r["positions"] = json::array(); }, "запрос: positions: нет ни одной позиции"},
      {"positions not an array", [&](json& r) { r["positions"] = json::object(); }, "запрос: positions: ожидается массив"},
      {"unknown currency", [&](json& r) { r["order"]["FCurrencyID"] = 9; }, "заказ: FCurrencyID: валюты 9 нет"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json request = base;
    // Each case changes its own copy of base, so the changes never add up.
    c.change(request);
    const auto r = Calc(request);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("json.exception"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
  }
  // the astragal figures fill in a missing Y as the dialog does
  json filled = base;
  // Y is left out with B 1300 and X 650. Only where the passive sash ends is checked: at 1300 mm,
  // which is 13000 in points.
  filled["positions"][0]["outline"] = {{"figure", 2}, {"B", 1300}, {"H", 1400}, {"X", 650}};
  // With the fittings removed, the position must still calculate and exit 0.
  filled["positions"][0].erase("fittings");
  const auto ok = Calc(filled);
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  const json sash2 = json::parse(ok.out)["Positions"][0]["FFlugel2"];
  EXPECT_EQ(sash2["FPoints"][2]["FX"], 13000);  // the passive sash reaches to B
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// Messages are in Russian, are printed once, and name the file, folder or table they concern.
TEST_F(KvfCalc, MessagesAreRussianOnceAndNameWhatTheyAreAbout) {
  const json request = Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}, kTurnTiltLeft);
  std::ofstream(dir_ / "request.json") << request.dump();
  const std::string req = (dir_ / "request.json").string();

  const auto both = test::RunKvf({"calc", req, "--catalog", catalog_->str(), "--config", "Demo"});
  // Giving both --catalog and --config is a command-line error, so the exit code is 2.
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("--catalog и --config вместе не задаются"), std::string::npos) << both.err;

  const auto notAnOrder = test::RunKvf({"order", "dump", req});
  EXPECT_EQ(notAnOrder.exitCode, 1);
  // An order command given a JSON file prints one error line and nothing else.
  EXPECT_EQ(notAnOrder.err, "Ошибка: Данный файл не является файлом заказа!\n");  // one message, no more

  // On Linux /proc/kvf cannot be created, so the sketch folder fails. The message must be the
  // Russian wording with the path, not the std::filesystem exception text.
  const auto badDir = test::RunKvf({"calc", req, "--catalog", catalog_->str(), "--sketch-dir", "/proc/kvf/x"});
  EXPECT_EQ(badDir.exitCode, 1);
  EXPECT_NE(badDir.err.find("Ошибка файловой системы: /proc/kvf/x"), std::string::npos) << badDir.err;
  EXPECT_EQ(badDir.err.find("filesystem error"), std::string::npos) << badDir.err;

  // broken.json does not exist yet here, so this run fails on a missing file, and the message must
  // name that file.
  const auto syntax = test::RunKvf({"order", "from-json", (dir_ / "broken.json").string(), (dir_ / "x").string()});
  EXPECT_EQ(syntax.exitCode, 1);
  EXPECT_NE(syntax.err.find("broken.json"), std::string::npos) << syntax.err;
  std::ofstream(dir_ / "broken.json") << "{\"FOrderNo\": ";
  const auto cut = test::RunKvf({"order", "from-json", (dir_ / "broken.json").string(), (dir_ / "x").string()});
  // The written text is 13 bytes, {"FOrderNo": with its trailing space. The error points at byte
  // 14, the first place past the end, where a value should follow.
  EXPECT_EQ(cut.err, "Ошибка: Неверный JSON " + (dir_ / "broken.json").string() + ": синтаксическая ошибка в байте 14\n");

  // A catalog built from a lone Catalog.csv builds without error. check then reports the empty
  // complect table on stdout, exits 1, and never says the catalog is free of errors.
  test::TTempDir csv, empty;
  std::ofstream(csv / "Catalog.csv") << "ID,Name\r\nA,a\r\n";
  ASSERT_EQ(test::RunKvf({"catalog", "build", csv.str(), empty.str()}).exitCode, 0);
  const auto check = test::RunKvf({"catalog", "check", empty.str()});
  EXPECT_EQ(check.exitCode, 1);  // a catalog without complects and elements is no clean catalog
  EXPECT_NE(check.out.find("FrnComp.DB: таблица пуста"), std::string::npos) << check.out;
  EXPECT_EQ(check.err.find("Ошибок в каталоге не найдено"), std::string::npos);
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// The example requests of data/requests, which docs/calc-request.md explains.
// An element without an article for the sash: "error" keeps the catalog's
// message exactly, "reason" says it in words.
TEST_F(KvfCalc, AnArticleNotFoundCarriesItsReasonBesideTheMessage) {
  // Window complect DK-L with dornType 203, run with --unchecked. No gear article fits: the search
  // text asks for 35.00 mm, while the element's articles offer only 15 and 25 mm, which "reason"
  // states.
  const auto r = Calc(Request({{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 203}},
                              {{"FComplect", "DK-L"}, {"FHandle", "HW-STD"}, {"FDornType", 203}}),
                      {"--unchecked"});
  EXPECT_EQ(r.exitCode, 1);
  const json position = json::parse(r.out)["Positions"][0];
  EXPECT_EQ(position["error"],
            "В БД артикулов фурнитуры не найден подходящий\r\nартикул для элемента фурнитуры [Основной запор с редуктором "
            "(FHH)]!\r\n\r\nИскомый запрос:\r\nFFHMin <= 140 and FFHMax >= 140 and DornMassMin <= 35.00 and DornMassMax "
            ">= 35.00 and ID='E-GEAR' ");
  EXPECT_EQ(position["reason"], "Ни один артикул элемента не подходит: дорнмасс 35 мм: у артикулов элемента есть 15, 25 мм");
}

// Every example request in data/requests must calculate without error on the demo catalog. The
// exact list of file names makes the test fail whenever an example is added or removed without
// updating the list.
TEST_F(KvfCalc, TheExampleRequestsCalculateOnTheDemoCatalog) {
  const std::filesystem::path examples = std::filesystem::path(KVF_SOURCE_DIR) / "data/requests";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(examples)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"arch.json", "astragal.json", "demo_order.json", "door.json", "trapezoid.json",
                                             "triangle.json", "window.json"}));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto r = test::RunKvf({"calc", (examples / name).string(), "--catalog", catalog_->str()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json order = json::parse(r.out);
    // The request is read again to compare the number of positions in the request and in the
    // answer.
    const json request = json::parse(test::Slurp(examples / name));
    ASSERT_EQ(order["Positions"].size(), request["positions"].size());
    for (size_t p = 0; p < order["Positions"].size(); ++p) {
      const json& pos = order["Positions"][p];
      EXPECT_FALSE(pos.contains("error"));
      // The price is a string with four decimals and must differ from the zero string.
      EXPECT_NE(pos["FPrice"], "0.0000");
      for (const char* sashName : {"FFlugel1", "FFlugel2"}) {
        const json& sash = pos[sashName];
        // A sash with no points is skipped, such as FFlugel2 of a single-sash position.
        if (sash["FPoints"].empty()) continue;
        ASSERT_FALSE(sash["FComplement"].is_null()) << sashName;
        std::set<int> sides;
        // FSideNo is one-based, so side index s of FSides is matched with s + 1.
        for (const json& item : sash["FComplement"]["Items"]) sides.insert(item["FSideNo"].get<int>());
        for (size_t s = 0; s < sash["FSides"].size(); ++s) {  // a hinged or handled side carries its fittings
          if (sash["FSides"][s]["FHinged"] == true || sash["FSides"][s]["FHandled"] == true) {
            EXPECT_TRUE(sides.count(static_cast<int>(s) + 1)) << sashName << " side " << s + 1;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

// kvf explain: the lists of the fittings dialog with what they leave out and
// why, and every article pick with the element's other articles and what they miss.
TEST_F(KvfCalc, ExplainTellsWhatTheListsOfferAndWhyEachArticleWasTaken) {
  // --json gives the structured form. lists[0] must be the complect list, with offered entries and
  // refused ones that each carry a reason.
  const auto r = test::RunKvf({"explain", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", catalog_->str(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["FPosNo"], "001");
  const json& complects = out["lists"][0];
  EXPECT_EQ(complects["list"], "Complect");
  EXPECT_NE(std::find(complects["offered"].begin(), complects["offered"].end(),
                      json{{"ID", "DK-L"}, {"Name", "Поворотно-откидной, петли слева"}}),
            complects["offered"].end());
  EXPECT_NE(std::find(complects["refused"].begin(), complects["refused"].end(),
                      json{{"ID", "DK-STULP-L"}, {"Name", "Поворотно-откидной штульповый, главная левая"},
                           {"reason", "только для штульповых створок"}}),
            complects["refused"].end());
  // The gear entry is found by element ID. It names the article it took and the rejected articles,
  // each with what it misses.
  json gear;
  for (const json& e : out["elements"])
    if (e["element"] == "E-GEAR") gear = e;
  ASSERT_FALSE(gear.is_null());
  EXPECT_EQ(gear["article"], "KV-G132167-620-15");
  EXPECT_NE(std::find(gear["rejected"].begin(), gear["rejected"].end(),
                      json{{"article", "KV-G132167-620-25"}, {"misses", {"дорнмасс 15 мм: у артикула 25 мм"}}}),
            gear["rejected"].end());

  // Without --json the same facts come as text, with a refused complect on an indented "нет ID
  // (Name): reason" line.
  const auto text = test::RunKvf({"explain", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", catalog_->str()});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("  нет DK-STULP-L (Поворотно-откидной штульповый, главная левая): только для штульповых створок\n"),
            std::string::npos)
      << text.out;
  // Each of these option values must make explain exit with 2, the code for a command line that
  // cannot be carried out.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--position", "7"}, {"--sash", "2"}, {"--sash", "x"}})
    EXPECT_EQ(test::RunKvf({"explain", KVF_SOURCE_DIR "/data/requests/window.json", "--catalog", catalog_->str(), bad[0],
                            bad[1]})
                  .exitCode,
              2)
        << bad[0] << " " << bad[1];
}

}  // namespace
}  // namespace kvf
