/*
 * Drives kvf's order, selection and sketch commands on order files (.kfo370) and selection files
 * (.kfs370) made by the program itself. The suite builds the demo catalog once into a shared
 * folder. Each test then gets its own folder, used both as the configuration home and for requests
 * and documents, and MakeOrder calculates a two-position order into it. Tests cover JSON round
 * trips, strict parsing with located messages, files that do not load being left untouched,
 * resizing, recalculation, materials lists and sketches. Changes are written only with --write,
 * which the tests prove by comparing bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/money.h"
#include "support/run_kvf.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

using nlohmann::json;

const std::string kDemo = std::string(KVF_SOURCE_DIR) + "/data/catalog";

class KvfOrderFiles : public ::testing::Test {
 protected:
  // Builds the catalog once for the whole suite. catalog_ is a static pointer, so the folder
  // outlives each test until TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    catalog_ = new test::TTempDir();
    ASSERT_EQ(test::RunKvf({"catalog", "build", kDemo, catalog_->str()}).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete catalog_;
    catalog_ = nullptr;
  }
  // Runs kvf with this test's folder as configuration home, so no user configuration affects the
  // commands.
  test::TRunResult Kvf(std::vector<std::string> args) { return test::RunKvf(args, {{"XDG_CONFIG_HOME", dir_.str()}}); }
  std::string Cat() const { return catalog_->str(); }

  // Two positions: a window and a door, calculated and written as an order file.
  std::string MakeOrder(const std::string& name) {
    // Settings shared by both positions. The door overrides the system, the profile and its sash.
    const json fit = {{"FFurnSys", "1200"}, {"FProfSys", "P70"}, {"FFurnColor", "WH"}, {"FFalzType", 101},
                      {"FFlugelType", 401}, {"FProfThickness", 70}};
    json door = fit;
    door["FFurnSys"] = "1300";
    door["FProfSys"] = "D70";
    door["sash1"] = {{"FComplect", "DR-L"}, {"FLock", "LK-MP"}, {"FDornType", 203}};
    json window = fit;
    window["sash1"] = {{"FComplect", "DK-L"}, {"FHandle", "HW-STD"}, {"FDornType", 201}, {"FProperties", {"0=21"}}};
    // Position 001 is 2 windows of 700×1400 with handle HW-STD. Position 002 is a door
    // (FObjectType 1) of 900×2100 with lock LK-MP.
    const json request = {
        {"order", {{"FOrderNo", name}, {"FCurrencyID", 1}}},
        {"positions",
         {{{"FNumber", 2}, {"outline", {{"figure", 0}, {"B", 700}, {"H", 1400}, {"dornType", 201}}}, {"fittings", window}},
          {{"FObjectType", 1}, {"outline", {{"figure", 0}, {"B", 900}, {"H", 2100}, {"dornType", 203}}}, {"fittings", door}}}}};
    // The request stays beside the order as name.json, and the sketch test reuses it.
    std::ofstream(dir_ / (name + ".json")) << request.dump();
    const std::string file = (dir_ / (name + ".kfo370")).string();
    const auto r = Kvf({"calc", (dir_ / (name + ".json")).string(), "--catalog", Cat(), "--out", file});
    // EXPECT rather than ASSERT, so the function can still return the path after a failed calc.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return file;
  }

  // The shared catalog folder, set by SetUpTestSuite.
  static test::TTempDir* catalog_;
  // This test's folder for requests, documents and configuration.
  test::TTempDir dir_;
};

test::TTempDir* KvfOrderFiles::catalog_ = nullptr;

TEST_F(KvfOrderFiles, DumpThenFromJsonWritesTheSameBytes) {
  const std::string file = MakeOrder("A-1");
  const auto dump = Kvf({"order", "dump", file});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // order dump prints the order as JSON, which from-json reads back.
  const json order = json::parse(dump.out);
  EXPECT_EQ(order["FOrderNo"], "A-1");
  EXPECT_EQ(order["Positions"].size(), 2u);
  // Prices are filled in, so the dump holds calculated values rather than an empty order.
  EXPECT_NE(order["Positions"][0]["FPrice"], "0.0000");
  std::ofstream(dir_ / "dump.json") << dump.out;
  const std::string copy = (dir_ / "copy.kfo370").string();
  ASSERT_EQ(Kvf({"order", "from-json", (dir_ / "dump.json").string(), copy}).exitCode, 0);
  // from-json on the unchanged dump gives the order file back byte for byte.
  EXPECT_EQ(test::Slurp(copy), test::Slurp(file));
  const auto again = Kvf({"order", "from-json", (dir_ / "dump.json").string(), copy});
  EXPECT_EQ(again.exitCode, 1);  // no overwrite without --force
  EXPECT_EQ(Kvf({"order", "from-json", (dir_ / "dump.json").string(), copy, "--force"}).exitCode, 0);
  // A sash outline of a single point does not make an order, so from-json exits 1.
  std::ofstream(dir_ / "bad.json") << R"({"Positions": [{"FFlugel1": {"FPoints": [{"FX": 1, "FY": 1}]}}]})";
  EXPECT_EQ(Kvf({"order", "from-json", (dir_ / "bad.json").string(), (dir_ / "bad.kfo370").string()}).exitCode, 1);
}

TEST_F(KvfOrderFiles, FromJsonReadsStrictlyAndNamesThePlace) {
  const json order = json::parse(Kvf({"order", "dump", MakeOrder("J-1")}).out);
  // A reference into the first position's FFlugel1, so that cases can edit the sash in place.
  auto sash = [](json& o) -> json& { return o["Positions"][0]["FFlugel1"]; };
  struct Case {
    const char* what;
    const char* command;
    std::function<void(json&)> change;
    const char* message;
  };
  // Each case changes one thing. The message locates it by position number, sash, member and array
  // index.
  const Case cases[] = {
      {"unknown order member", "order", [](json& o) { o["FCustomr"] = "x"; }, "заказ: неизвестный член FCustomr"},
      {"unknown item member", "order", [&](json& o) { sash(o)["FComplement"]["Items"][0]["FArtcle"] = "x"; },
       "позиция 001 FFlugel1 FComplement Items[0]: неизвестный член FArtcle"},
      {"items not an array", "order", [&](json& o) { sash(o)["FComplement"]["Items"] = "x"; },
       "позиция 001 FFlugel1 FComplement: Items: ожидается массив"},
      {"number past 32 bits", "order", [](json& o) { o["Positions"][0]["FNumber"] = 3000000000LL; },
       "позиция 001: FNumber: ожидается целое число от -2147483648 до 2147483647"},
      {"money past its range", "order", [](json& o) { o["Positions"][0]["FPrice"] = 9.3e14; },
       "позиция 001: FPrice: Денежное значение вне допустимого диапазона: 930000000000000"},
      {"float past 4 bytes", "order", [&](json& o) { sash(o)["FSides"][0]["FRadius"] = 1e300; },
       "позиция 001 FFlugel1 FSides[0]: FRadius: ожидается число в пределах 4-байтового числа"},
      {"text outside Windows-1251", "order", [](json& o) { o["FCustomer"] = "Ω≠∑"; },
       "заказ: FCustomer: символ, которого нет в кодировке Windows-1251"},
      {"selection item not an object", "selection", [](json& o) { o = {{"Items", {"x"}}}; },
       "выборка Items[0]: ожидается объект"},
      {"unknown selection member", "selection", [](json& o) { o = {{"FSelName", "a"}, {"FSelNme", "b"}}; },
       "выборка: неизвестный член FSelNme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json changed = order;
    c.change(changed);
    std::ofstream(dir_ / "changed.json") << changed.dump();
    const std::string out = (dir_ / "changed.out").string();
    const auto r = Kvf({c.command, "from-json", (dir_ / "changed.json").string(), out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No output file is written, not even in part.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST_F(KvfOrderFiles, ADocumentThatDoesNotLoadIsNeverWrittenOver) {
  const std::string file = MakeOrder("A-2");
  std::string bytes = test::Slurp(file);
  // The position of the file's 10-character version label. Replacing it with a later or an earlier
  // label makes a newer-format file or an older-format file.
  const size_t label = bytes.find("26.12.2019");
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  };
  std::string newer = bytes, older = bytes;
  newer.replace(label, 10, "01.01.2030");
  older.replace(label, 10, "23.07.2019");
  const std::string newerFile = write("newer.kfo370", newer);
  const std::string olderFile = write("older.kfo370", older);
  // The first 585 bytes only, so the file is cut short.
  const std::string cutFile = write("cut.kfo370", bytes.substr(0, 585));
  std::ofstream(dir_ / "sel.json") << R"({"FSelectionNo": "W-1"})";
  const std::string selection = (dir_ / "sel.kfs370").string();
  ASSERT_EQ(Kvf({"selection", "from-json", (dir_ / "sel.json").string(), selection}).exitCode, 0);
  std::string newerSel = test::Slurp(selection);
  // The selection file's own label, made newer the same way.
  newerSel.replace(newerSel.find("06.10.2015"), 10, "01.01.2030");
  const std::string newerSelFile = write("newer.kfs370", newerSel);
  struct Case {
    std::vector<std::string> args;
    std::string file;
    const char* message;
  };
  // Newer files are refused by every command. Older files are refused with --no-convert. The cut
  // file fails to load, and each command refuses a file of the other kind.
  const Case cases[] = {
      {{"order", "dump"}, newerFile, "более новой версией"},
      {{"order", "recalc", "--catalog", Cat(), "--write"}, newerFile, "более новой версией"},
      {{"order", "reprice", "--catalog", Cat(), "--write"}, newerFile, "более новой версией"},
      {{"order", "dump", "--no-convert"}, olderFile, "Необходимо конвертировать файл заказа!"},
      {{"order", "recalc", "--catalog", Cat(), "--write", "--no-convert"}, olderFile, "Необходимо конвертировать"},
      {{"order", "reprice", "--catalog", Cat(), "--write", "--no-convert"}, olderFile, "Необходимо конвертировать"},
      {{"order", "reprice", "--catalog", Cat(), "--write"}, cutFile, "Ошибка загрузки заказа!"},
      {{"order", "recalc", "--catalog", Cat(), "--write"}, selection, "Данный файл не является файлом заказа!"},
      {{"selection", "refresh", "--write"}, file, "Данный файл не является файлом Dalnor Stemwick!"},
      {{"selection", "refresh", "--write"}, newerSelFile, "более новой версией"},
      {{"selection", "refresh", "--write"}, cutFile, "не является файлом"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The file goes after the subcommand, as in "order recalc FILE --catalog ...".
    args.insert(args.begin() + 2, c.file);
    SCOPED_TRACE(args[0] + " " + args[1] + " " + c.file);
    const std::string before = test::Slurp(c.file);
    const auto r = Kvf(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing on stdout either, so no partial result is printed.
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The file keeps every byte.
    EXPECT_EQ(test::Slurp(c.file), before);
  }
  // Without --no-convert the older file is converted, and the conversion notice still reaches
  // stderr.
  const auto converted = Kvf({"order", "dump", olderFile});  // converting is asked and taken
  EXPECT_NE(converted.err.find("Необходимо конвертировать файл заказа!"), std::string::npos);
}

// kvf order resize: the order window's "Размеры..." for an ERP.
TEST_F(KvfOrderFiles, ResizeRebuildsAPositionWithItsChoiceOrLeavesItAsItWas) {
  const std::string file = MakeOrder("A-5");
  const std::string before = test::Slurp(file);
  const json original = json::parse(Kvf({"order", "dump", file}).out);
  // Without --write, resize leaves the file as it was.
  const auto dry = Kvf({"order", "resize", file, "001", "--B", "900", "--H", "1600", "--catalog", Cat()});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(test::Slurp(file), before) << "written only with --write";
  const auto r = Kvf({"order", "resize", file, "001", "--B", "900", "--H", "1600", "--catalog", Cat(), "--write"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // If --write left the file unchanged, this parses "{}", so the ASSERT below fails instead of
  // comparing against the original.
  const json resized = json::parse(test::Slurp(file) == before ? "{}" : Kvf({"order", "dump", file}).out);
  ASSERT_TRUE(resized.contains("Positions"));
  const json& p = resized["Positions"][0];
  // Points are stored at ten units per millimetre: B 900 gives FX 9000 and H 1600 gives FY 16000.
  EXPECT_EQ(p["FFlugel1"]["FPoints"][2], (json{{"FX", 9000}, {"FY", 0}}));
  EXPECT_EQ(p["FFlugel1"]["FPoints"][0], (json{{"FX", 0}, {"FY", 16000}}));
  // The position keeps its complect, and its price is calculated anew.
  EXPECT_EQ(p["FFlugel1"]["FComplement"]["FComplect"], "DK-L");
  EXPECT_NE(p["FPrice"], original["Positions"][0]["FPrice"]);
  EXPECT_EQ(resized["Positions"][1], original["Positions"][1]) << "the other position untouched";

  struct TCase {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const std::string now = test::Slurp(file);
  // A missing position exits 1. X for this figure, no sizes, and a size that is not a number are
  // usage errors (2).
  for (const TCase& c : {TCase{{"009", "--B", "900"}, 1, "в заказе нет позиции 009"},
                         TCase{{"001", "--X", "300"}, 2, "X для этой фигуры не задается"},
                         TCase{{"001"}, 2, "укажите новые размеры"},
                         TCase{{"001", "--B", "широко"}, 2, "--B широко: нужен размер в мм"},
                         TCase{{"001", "--H", "99000", "--write"}, 1, ""}}) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    std::vector<std::string> argv = {"order", "resize", file};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--catalog", Cat()});
    const auto failed = Kvf(argv);
    EXPECT_EQ(failed.exitCode, c.exitCode) << failed.err;
    EXPECT_NE(failed.err.find(c.message), std::string::npos) << failed.err;
    EXPECT_FALSE(failed.err.empty());
    // After each failure the file dumps exactly as it did after the successful resize.
    EXPECT_EQ(json::parse(Kvf({"order", "dump", file}).out), resized) << "the position as it was";
  }
}

TEST_F(KvfOrderFiles, RecalcRepriceAndMaterials) {
  const std::string file = MakeOrder("A-3");
  const std::string before = test::Slurp(file);
  // Recalc without --write succeeds and leaves the bytes alone.
  const auto recalc = Kvf({"order", "recalc", file, "--catalog", Cat()});
  EXPECT_EQ(recalc.exitCode, 0) << recalc.err;
  EXPECT_EQ(test::Slurp(file), before);  // rewritten only with --write

  // a catalog without the door lock: that position fails and keeps its lines
  test::TTempDir csv, reduced;
  ASSERT_EQ(Kvf({"catalog", "export", Cat(), csv.str()}).exitCode, 0);
  std::string sets = test::Slurp(csv / "FrnComp.csv");
  // Erases the CRLF before the LK-MP row and the row's text up to its own CRLF. That CRLF then
  // ends the previous row, so the file stays well formed without that set.
  const size_t lock = sets.find("\r\nLK-MP,");
  sets.erase(lock, sets.find("\r\n", lock + 2) - lock);
  std::ofstream(csv / "FrnComp.csv", std::ios::binary) << sets;
  ASSERT_EQ(Kvf({"catalog", "build", csv.str(), reduced.str()}).exitCode, 0);
  // With the lock's set gone, recalc exits 1 and names position 002, but still prints the order on
  // stdout.
  const auto failing = Kvf({"order", "recalc", file, "--catalog", reduced.str(), "--write"});
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.err.find("Позиция 002: Комплект фурнитуры [LK-MP] не найден в документации!"), std::string::npos)
      << failing.err;
  const json after = json::parse(failing.out);
  // The failing position keeps its earlier item lines.
  EXPECT_FALSE(after["Positions"][1]["FFlugel1"]["FComplement"]["Items"].empty());

  // A name that contains a comma is quoted. The handle's 2.000 comes from the window position's
  // FNumber 2.
  const auto materials = Kvf({"order", "materials", file, "--catalog", Cat(), "--csv"});
  ASSERT_EQ(materials.exitCode, 0) << materials.err;
  EXPECT_EQ(materials.out.rfind("Article,Name,Unit,Number,BasePrice,Discount,Price,Cost\r\n", 0), 0u);
  EXPECT_NE(materials.out.find("KV-HW-WH,\"Ручка оконная, белый\",шт,2.000,"), std::string::npos) << materials.out;
  // The CSV ends with a total row.
  EXPECT_NE(materials.out.find("\r\nИтого с НДС,,,,,,,"), std::string::npos) << materials.out;

  // the materials JSON: what an ERP needs without reading the catalog
  const auto asJson = Kvf({"order", "materials", file, "--catalog", Cat(), "--json"});
  ASSERT_EQ(asJson.exitCode, 0) << asJson.err;
  const json m = json::parse(asJson.out);
  ASSERT_FALSE(m["lines"].empty());
  // Sums FCost exactly in TMoney, so the total compares as the same decimal string.
  TMoney sum;
  for (const json& line : m["lines"]) {
    for (const char* member : {"FArticle", "Name", "Unit", "FNumber", "FBasePrice", "FDiscount", "FPrice", "FCost"})
      EXPECT_TRUE(line.contains(member)) << member;
    EXPECT_FALSE(line["Name"].get<std::string>().empty()) << line["FArticle"];
    sum += *TMoney::Parse(line["FCost"].get<std::string>());
  }
  EXPECT_EQ(m["Total"], sum.ToString());
  const json order = json::parse(Kvf({"order", "dump", file}).out);
  // NDS is the sum times FNDSTax / 100, and TotalWithNDS adds the two.
  const TMoney nds = sum * (order["FNDSTax"].get<double>() / 100);
  EXPECT_EQ(m["NDS"], nds.ToString());
  EXPECT_EQ(m["TotalWithNDS"], (sum + nds).ToString());
  EXPECT_EQ(m["FCurrencyID"], order["FCurrencyID"]);
  // Currency 1 is named RUB.
  EXPECT_EQ(m["CurrencyName"], "RUB");
  // --json and --csv together are a usage error (2).
  EXPECT_EQ(Kvf({"order", "materials", file, "--catalog", Cat(), "--json", "--csv"}).exitCode, 2);
  // Reprice without --write exits 0.
  const auto reprice = Kvf({"order", "reprice", file, "--catalog", Cat()});
  EXPECT_EQ(reprice.exitCode, 0);
}

TEST_F(KvfOrderFiles, SelectionsOverSeveralOrders) {
  const std::string a = MakeOrder("A-4");
  const std::string b = MakeOrder("B-4");
  // Three items, each naming its order file with a leading %. C-4 has no file in the folder.
  const json selection = {
      {"FSelectionNo", "W-50"},
      {"FCurrencyRates", {{{"FCurrencyID", 1}, {"FRate", 1}}, {{"FCurrencyID", 2}, {"FRate", 95.5}}}},
      {"FCurrencyID", 1},
      {"Items",
       {{{"FOrderNo", "A-4"}, {"FPosNo", "001"}, {"FOrderFile", "%A-4.kfo370"}},
        {{"FOrderNo", "B-4"}, {"FPosNo", "001"}, {"FOrderFile", "%B-4.kfo370"}},
        {{"FOrderNo", "C-4"}, {"FPosNo", "001"}, {"FOrderFile", "%C-4.kfo370"}}}}};
  std::ofstream(dir_ / "sel.json") << selection.dump();
  const std::string file = (dir_ / "sel.kfs370").string();
  ASSERT_EQ(Kvf({"selection", "from-json", (dir_ / "sel.json").string(), file}).exitCode, 0);
  const auto dump = Kvf({"selection", "dump", file});
  ASSERT_EQ(dump.exitCode, 0);
  EXPECT_EQ(json::parse(dump.out)["Items"].size(), 3u);
  // refresh with --write exits 1 for C-4 but still refreshes the other two items.
  const auto refresh = Kvf({"selection", "refresh", file, "--orders", dir_.str(), "--write"});
  EXPECT_EQ(refresh.exitCode, 1);  // the missing order is named, the others refreshed
  EXPECT_NE(refresh.err.find("Не найдено: %C-4.kfo370: файл заказа не найден"), std::string::npos) << refresh.err;
  const json refreshed = json::parse(Kvf({"selection", "dump", file}).out);
  // The first item now carries order A-4's position 001: 2 pieces, 700 wide.
  EXPECT_EQ(refreshed["Items"][0]["FNumber"], 2);
  EXPECT_EQ(refreshed["Items"][0]["FWidth"], 700);
  EXPECT_EQ(refreshed["Items"][2]["FNumber"], 0);  // the missing order leaves its item alone
  // Materials over a selection with a missing order exits 1 and prints nothing on stdout.
  const auto incomplete = Kvf({"selection", "materials", file, "--orders", dir_.str(), "--catalog", Cat()});
  EXPECT_EQ(incomplete.exitCode, 1);  // never a total without an order of the selection
  EXPECT_NE(incomplete.err.find("Не найдено: %C-4.kfo370: файл заказа не найден"), std::string::npos);
  EXPECT_TRUE(incomplete.out.empty()) << incomplete.out;
  // Without --orders there is no folder to look in, and the command exits 1.
  const auto noFolder = Kvf({"selection", "materials", file, "--catalog", Cat()});
  EXPECT_EQ(noFolder.exitCode, 1);
  EXPECT_NE(noFolder.err.find("Папка заказов не задана"), std::string::npos) << noFolder.err;
  json found = selection;
  // Index 2 is C-4, so only the two existing orders remain.
  found["Items"].erase(2);
  std::ofstream(dir_ / "found.json") << found.dump();
  const std::string foundFile = (dir_ / "found.kfs370").string();
  ASSERT_EQ(Kvf({"selection", "from-json", (dir_ / "found.json").string(), foundFile}).exitCode, 0);
  const auto materials = Kvf({"selection", "materials", foundFile, "--orders", dir_.str(), "--catalog", Cat(), "--csv"});
  ASSERT_EQ(materials.exitCode, 0) << materials.err;
  // Two windows per order across two orders give 4.000 handles.
  EXPECT_NE(materials.out.find("KV-HW-WH,\"Ручка оконная, белый\",шт,4.000,"), std::string::npos) << materials.out;

  // without the EUR rate the EUR articles cannot be priced: an error, never a mixed total
  json noEuro = found;
  // Only currency 1 has a rate.
  noEuro["FCurrencyRates"] = {{{"FCurrencyID", 1}, {"FRate", 1}}};
  std::ofstream(dir_ / "noeuro.json") << noEuro.dump();
  const std::string noEuroFile = (dir_ / "noeuro.kfs370").string();
  ASSERT_EQ(Kvf({"selection", "from-json", (dir_ / "noeuro.json").string(), noEuroFile}).exitCode, 0);
  const auto unpriced = Kvf({"selection", "materials", noEuroFile, "--orders", dir_.str(), "--catalog", Cat()});
  EXPECT_EQ(unpriced.exitCode, 1);
  EXPECT_NE(unpriced.err.find("В списке курсов документа нет валюты [EUR (2)]!"), std::string::npos) << unpriced.err;
  EXPECT_TRUE(unpriced.out.empty());
}

}  // namespace
}  // namespace kvf

namespace kvf {
namespace {

TEST_F(KvfOrderFiles, SketchesOfPositions) {
  const std::string file = MakeOrder("S-1");
  const std::string png = (dir_ / "001.png").string(), svg = (dir_ / "002.svg").string();
  ASSERT_EQ(Kvf({"sketch", file, "001", "--png", png, "--size", "400x300"}).exitCode, 0);
  // The first 8 bytes are the PNG signature.
  EXPECT_EQ(test::Slurp(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
  // Position 002 is the door, and the overall option writes its overall sizes as text.
  ASSERT_EQ(Kvf({"sketch", file, "002", "--svg", svg, "--options", "overall"}).exitCode, 0);
  const std::string doc = test::Slurp(svg);
  EXPECT_NE(doc.find("<svg"), std::string::npos);
  EXPECT_NE(doc.find(">2100</text>"), std::string::npos);  // the door's height
  EXPECT_NE(doc.find(">900</text>"), std::string::npos);
  // No output format, a bad size and an unknown option are usage errors (2). A missing position
  // exits 1.
  EXPECT_EQ(Kvf({"sketch", file, "001"}).exitCode, 2);
  EXPECT_EQ(Kvf({"sketch", file, "001", "--png", png, "--size", "big"}).exitCode, 2);
  EXPECT_EQ(Kvf({"sketch", file, "001", "--svg", svg, "--options", "everything"}).exitCode, 2);
  EXPECT_EQ(Kvf({"sketch", file, "007", "--svg", svg}).exitCode, 1);

  // The request MakeOrder wrote for S-1.
  const std::string request = (dir_ / "S-1.json").string();
  // With --sketch-dir, calc writes one PNG per position, named by its position number.
  const auto calc = Kvf({"calc", request, "--catalog", Cat(), "--sketch-dir", (dir_ / "pictures").string()});
  ASSERT_EQ(calc.exitCode, 0) << calc.err;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pictures" / "001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pictures" / "002.png"));
}

}  // namespace
}  // namespace kvf
