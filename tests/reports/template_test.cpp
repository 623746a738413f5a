// The template file: what is written, what is read back, and what a
// hand-edited file that is wrong says about itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/error.h"
#include "reports/template.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// Builds a template that sets many non-default fields. It has a landscape page, a title band with
// a picture and a fully styled text, master and detail data bands linked by name, a group header
// and a summary with a filled rectangle. Every field set here must survive the round trips below.
TReportTemplate Sample() {
  TReportTemplate t;
  t.title = "Бланк заказа";
  t.page.width = 297;
  t.page.height = 210;
  t.page.marginLeft = 15;
  TReportBand title;
  title.kind = TBandKind::ReportTitle;
  title.name = "Title";
  title.height = 30;
  TReportObject logo;
  logo.kind = TObjectKind::Picture;
  logo.name = "LogoPicture";
  logo.width = 40;
  logo.height = 20;
  title.objects.push_back(logo);
  TReportObject text;
  text.name = "FirmName";
  text.x = 45.5;
  text.width = 150;
  text.height = 8;
  // A newline, double quotes, an ampersand and angle brackets make the writer escape element
  // content.
  text.text = "Фирма: [FirmName]\n\"кавычки\" & <скобки>";
  text.font.size = 14;
  text.font.bold = true;
  text.font.color = 0x800000;
  text.hAlign = THAlign::Center;
  text.vAlign = TVAlign::Bottom;
  text.wordWrap = false;
  // The chained assignments set both flags of each pair.
  text.stretch = text.stretchToBand = true;
  text.frame.left = text.frame.bottom = true;
  text.frame.width = 0.5;
  text.fill = 0xFFFF00;
  title.objects.push_back(text);
  t.bands.push_back(title);
  TReportBand master;
  master.kind = TBandKind::MasterData;
  master.name = "Positions";
  master.dataset = "Positions";
  master.stretch = master.keepTogether = true;
  master.visibleIf = "[FCount] > 0";
  TReportObject sketch;
  sketch.kind = TObjectKind::Sketch;
  sketch.name = "KVFImage";
  sketch.width = sketch.height = 50;
  master.objects.push_back(sketch);
  t.bands.push_back(master);
  TReportBand detail;
  detail.kind = TBandKind::DetailData;
  detail.name = "Lines";
  detail.dataset = "Materials";
  // The detail band names its master by band name. Parsing rejects a master that is not a
  // MasterData band of that name, as the error cases below show.
  detail.master = "Positions";
  detail.printIfEmpty = true;
  TReportObject line;
  line.kind = TObjectKind::Line;
  line.width = 100;
  line.lineWidth = 0.8;
  detail.objects.push_back(line);
  t.bands.push_back(detail);
  TReportBand group;
  group.kind = TBandKind::GroupHeader;
  group.condition = "[Materials.Group]";
  group.repeatOnEveryPage = group.pageBreakBefore = true;
  t.bands.push_back(group);
  TReportBand summary;
  summary.kind = TBandKind::ReportSummary;
  summary.printAtBottom = summary.pageBreakAfter = true;
  TReportObject box;
  box.kind = TObjectKind::Rectangle;
  box.fill = 0x000000;
  summary.objects.push_back(box);
  t.bands.push_back(summary);
  return t;
}

// A template is written to text and parsed back, then saved to a file and loaded back. Both
// results must compare equal to the original, so every written field must also be read.
TEST(ReportTemplate, EverythingWrittenIsReadBackTheSame) {
  const TReportTemplate t = Sample();
  const std::string text = TemplateText(t);
  EXPECT_EQ(ParseTemplate(text, "sample.xml"), t) << text;
  test::TTempDir dir;
  SaveTemplate(t, dir / "a.xml");
  EXPECT_EQ(LoadTemplate(dir / "a.xml"), t);
  // Text is element content; defaults are not written.
  EXPECT_NE(text.find(">Фирма: [FirmName]\n\"кавычки\" &amp; &lt;скобки&gt;</text>"), std::string::npos) << text;
  // The root carries version="1", which the parser checks. A version of 2 is rejected as written
  // by a newer program.
  EXPECT_NE(text.find("<report version=\"1\" title=\"Бланк заказа\">"), std::string::npos) << text;
  // Only the page attributes that were set appear: width, height and left. The unset margins are
  // left out.
  EXPECT_NE(text.find("<page width=\"297\" height=\"210\" left=\"15\" />"), std::string::npos) << text;
  // An object's position and size are written even when they are zero, unlike unset page margins.
  EXPECT_NE(text.find("<sketch name=\"KVFImage\" x=\"0\" y=\"0\" w=\"50\" h=\"50\" />"), std::string::npos) << text;
}

// The templates shipped in data/reports read without a warning and come back
// the same after being written.
TEST(ReportTemplate, TheShippedTemplatesReadCleanlyAndSurviveASave) {
  int count = 0;
  // Scans data/reports under KVF_SOURCE_DIR and skips anything that is not .xml. Each template
  // must load with no warnings and parse back equal after being written again. Requiring at least
  // four files makes an empty or moved directory fail.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KVF_SOURCE_DIR) / "data" / "reports")) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<std::string> warnings;
    const TReportTemplate t = LoadTemplate(entry.path(), &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(ParseTemplate(TemplateText(t), "again.xml"), t);
    ++count;
  }
  EXPECT_GE(count, 4);
}

// Unknown attributes on a band and on a text each give one warning with the file name and line.
// They are kept in the template and written out again, and a second parse equals the first.
TEST(ReportTemplate, UnknownAttributesAreKeptWithAWarning) {
  const char* xml =
      "<report version=\"1\">\n"
      "  <band kind=\"PageHeader\" height=\"12\" shade=\"soft\">\n"
      "    <text x=\"1\" y=\"2\" w=\"3\" h=\"4\" rotate=\"90\">[Page#]</text>\n"
      "  </band>\n"
      "</report>\n";
  std::vector<std::string> warnings;
  const TReportTemplate t = ParseTemplate(xml, "hand.xml", &warnings);
  // ASSERT stops before indexing if the count is wrong, so warnings[1] is never read out of range.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "hand.xml, строка 2: неизвестный атрибут shade у <band> сохранен как есть");
  EXPECT_EQ(warnings[1], "hand.xml, строка 3: неизвестный атрибут rotate у <text> сохранен как есть");
  const std::string again = TemplateText(t);
  EXPECT_NE(again.find("shade=\"soft\""), std::string::npos);
  EXPECT_NE(again.find("rotate=\"90\""), std::string::npos);
  EXPECT_EQ(ParseTemplate(again, "again.xml"), t);
}

TEST(ReportTemplate, AWrongFileNamesItsLine) {
  struct Case {
    const char* xml;
    const char* message;
  };
  const Case cases[] = {
      {"<report>\n<band kind=\"PageHeader\">\n</report>", "t.xml, строка 3: шаблон не читается"},
      {"<order/>", "t.xml: это не шаблон отчета"},
      {"<report version=\"2\"/>", "t.xml, строка 1: шаблон версии 2 записан более новой программой"},
      {"<report>\n<band kind=\"Middle\"/></report>", "t.xml, строка 2: kind=\"Middle\" — неизвестное значение"},
      {"<report>\n<band/></report>", "t.xml, строка 2: у полосы нет атрибута kind"},
      {"<report>\n<band kind=\"PageHeader\" height=\"1,5\"/></report>", "height=\"1,5\" — не число"},
      {"<report>\n<band kind=\"PageHeader\">\n<text size=\"0\"/></band></report>", "строка 3: size=\"0\" вне диапазона 1..400"},
      {"<report>\n<band kind=\"PageHeader\">\n<text fill=\"red\"/></band></report>", "fill=\"red\" — ожидается цвет #RRGGBB"},
      {"<report>\n<band kind=\"PageHeader\">\n<circle/></band></report>", "строка 3: неизвестный объект <circle>"},
      {"<report>\n<band kind=\"MasterData\" name=\"M\"/></report>", "строка 2: у полосы данных M не указан dataset"},
      {"<report><band kind=\"MasterData\" name=\"M\" dataset=\"D\"/>\n<band kind=\"DetailData\" name=\"L\" dataset=\"E\"/></report>",
       "строка 2: у полосы L не указана главная полоса"},
      {"<report>\n<band kind=\"DetailData\" name=\"L\" dataset=\"E\" master=\"Nope\"/></report>",
       "строка 2: master=\"Nope\" — нет такой полосы данных"},
      // Links the designer never makes: a circle of masters, a detail under a detail, one name twice.
      {"<report><band kind=\"MasterData\" name=\"A\" dataset=\"D\" master=\"B\"/>\n"
       "<band kind=\"MasterData\" name=\"B\" dataset=\"E\" master=\"A\"/></report>",
       "строка 1: у главной полосы данных A не бывает главной полосы (master=\"B\")"},
      {"<report><band kind=\"MasterData\" name=\"M\" dataset=\"D\"/>\n"
       "<band kind=\"DetailData\" name=\"L1\" dataset=\"E\" master=\"M\"/>\n"
       "<band kind=\"DetailData\" name=\"L2\" dataset=\"F\" master=\"L1\"/></report>",
       "строка 3: master=\"L1\": главной для полосы L2 может быть только полоса MasterData"},
      {"<report><band kind=\"MasterData\" name=\"M\" dataset=\"D\"/>\n"
       "<band kind=\"SubDetailData\" name=\"S\" dataset=\"E\" master=\"M\"/></report>",
       "строка 2: master=\"M\": главной для полосы S может быть только полоса DetailData"},
      {"<report><band kind=\"MasterData\" name=\"M\" dataset=\"D\"/>\n"
       "<band kind=\"MasterData\" name=\"M\" dataset=\"E\"/></report>",
       "t.xml, строка 2: полоса данных с именем M уже есть"},
      {"<report>\n<page left=\"150\" right=\"60\"/></report>", "строка 2: поля страницы не оставляют места"},
      {"<report>\n<style/></report>", "строка 2: неизвестный элемент <style>"},
  };
  // A parse that returns instead of throwing counts as a failure through ADD_FAILURE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    try {
      ParseTemplate(c.xml, "t.xml");
      ADD_FAILURE() << "accepted";
    } catch (const EKvfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A file that cannot be opened also throws EKvfError rather than returning an empty template.
  EXPECT_THROW(LoadTemplate("/nonexistent/form.xml"), EKvfError);
}

}  // namespace
}  // namespace kvf
