// Order files: the current layout read back exactly, every older layout
// written here from its record tables, version checks and damaged files.
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/file_io.h"
#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "engine/order_format.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace kvf {
namespace {

// An order with one two-sash position carrying a complement, items and materials.
void Fill(TkvfOrder& order) {
  // Both creation stamps carry a fractional part, so the byte-equal rewrite later holds only if
  // the reader keeps the fraction exactly.
  order.FCreated1 = order.FCreated2 = 46000.25;
  order.FOrderNo = "А-17";
  order.FCustomer = "ООО «Окна»";
  order.FFalzType = 101;
  order.FDornType = 201;
  order.FMaterial = 1;
  order.FNDSTax = 20;
  // The second rate is fractional, so float rates must survive the round trip unchanged.
  order.FCurrencyRates = {{1, 1.0f}, {2, 95.5f}};
  order.FCurrencyID = 1;
  order.FNote = {"первая строка", "вторая"};
  // NewPosition hands back an owned position that is not yet in the order; the move into Positions
  // at the end of Fill is what adds it.
  auto p = order.NewPosition();
  p->FPosNo = "A01";
  p->FName = "Окно";
  p->FNumber = 2;
  p->FSashLayout = 0;
  p->FProfWidth = 70.5f;
  // A large raw amount, so the money field is checked over its whole stored width and not just for
  // small values.
  p->FPrice = TMoney::FromRaw(123456789);
  // A two-sash outline where every sash is built with dorn type 202, which the reload checks on
  // the second sash.
  p->BuildOutlines({1400, 1400, 2, 700, 700}, 202);
  // Side 2 of the first sash gets a handle at height 620; after reload the height must come back
  // and the side's length must again come from the outline.
  p->FFlugel1->FSides[2].FHandled = true;
  p->FFlugel1->FSides[2].SetHandle(620, 1);
  // The complement is built with a pointer back to its sash, and only the first sash gets one, so
  // the reload can check that the second sash has none.
  auto& comp = *(p->FFlugel1->FComplement = std::make_unique<TkvfFurnComp>(p->FFlugel1.get()));
  comp.FComplect = "DK-L";
  comp.FProperties = {"0=21"};
  // The fractional length 1250.5 is compared exactly after reload, and the two text fields are
  // ones that older layouts lack.
  comp.Items.push_back({"KV-1", 1250.5f, 3, "история", "заметка", 3, 0, 0, 0, "DK-L"});
  // One material line on the first sash, so material lists are part of the round trip too.
  p->FFlugel1->FMatList.push_back({"KV-1", 3.75f, TMoney::FromRaw(100000), 0, {}, TMoney::FromRaw(100000),
                                   TMoney::FromRaw(375000)});
  order.Positions.push_back(std::move(p));
}

TEST(OrderFile, ReadsBackExactlyAndStartsWithHeaderAndLabel) {
  TkvfOrder order;
  Fill(order);
  TSpecStream out;
  order.SaveToStream(out);
  // The file opens with a four-byte prefix and then the 28-byte label at offset 4.
  EXPECT_EQ(out.Bytes().substr(0, 4), std::string("\x1C\x00\x00\x00", 4));
  EXPECT_EQ(out.Bytes().substr(4, 28), "Korvane Furniture Order File");
  // The version string, with its own four-byte prefix, follows right after the label at offset 32.
  EXPECT_EQ(out.Bytes().substr(32, 14), std::string("\x0A\x00\x00\x00", 4) + "26.12.2019");

  TkvfOrder back;
  // The same stream is read back, so it is rewound first; without this the reader would start at
  // the end and fail.
  out.Seek(0);
  EXPECT_EQ(back.LoadFromStream(out).outcome, TReadOutcome::Loaded);
  // Nothing may be left unread, so the reader consumes exactly the bytes the writer produced.
  EXPECT_EQ(out.Remaining(), 0u);
  EXPECT_EQ(back.FMaterial, 0);  // not part of the record
  TSpecStream again;
  back.SaveToStream(again);
  // Saving the loaded order gives the same bytes again, so every field that is written is also
  // read back in the same order.
  EXPECT_EQ(again.Bytes(), out.Bytes());
  const TkvfConstruction& p = *back.Positions[0];
  EXPECT_EQ(p.FFlugel1->FSides[2].FHandleHeight, 620);
  EXPECT_EQ(p.FFlugel1->FSides[2].GetLength(), 1400);  // sides are linked again
  EXPECT_EQ(p.FFlugel1->FComplement->Items[0].FLength, 1250.5f);
  // Only the first sash was given a complement, so the second must come back without one rather
  // than with an empty one.
  EXPECT_FALSE(p.FFlugel2->FComplement);
  EXPECT_EQ(p.FFlugel2->FDornType, 202);
}

// The order of `Fill` in the layout of an older label.
std::string OlderFile(const std::string& v) {
  namespace f = order_format;
  // From kTypesVersion on, a file stores four type numbers where older files have two free texts,
  // and a position has two fewer strings.
  const bool types = IsVersionNotOlder(v, f::kTypesVersion);
  // From kSashDornVersion on, each sash stores its own dorn type; before it, the position stores
  // one dorn type for both sashes.
  const bool sashDorn = IsVersionNotOlder(v, f::kSashDornVersion);
  TSpecStream s;
  s.WriteStr("Korvane Furniture Order File");
  s.WriteStr(v);
  s.WriteInt(0);
  s.WriteInt(0);
  s.WriteDate(46000.25);
  s.WriteDate(46000.25);
  s.WriteInt(0);
  // Seven strings, with the order number first and the customer third, the rest empty.
  for (const char* t : {"А-17", "", "ООО «Окна»", "", "", "", ""}) s.WriteStr(t);
  s.WriteDate(46001);
  s.WriteBool(true);
  for (int i = 0; i < 6; ++i) s.WriteStr("");
  if (types) {
    // The first of these becomes FFalzType, which the cases expect to be 101 for every label that
    // has them.
    for (int t : {101, 201, 301, 401}) s.WriteInt(t);
  } else {
    // The first legacy text is expected back as FLegacyText1, and FFalzType stays 0 for this
    // layout.
    s.WriteStr("старый текст 1");
    s.WriteStr("старый текст 2");
  }
  s.WriteInt(0);
  s.WriteFloat(18);
  s.WriteBool(true);
  s.WriteBool(true);
  s.WriteInt(1);
  s.WriteInt(1);
  s.WriteFloat(1);
  s.WriteInt(1);
  s.WriteLines({});
  s.WriteInt(1);  // one position
  s.WriteBool(true);
  s.WriteStr("001");
  s.WriteStr("Окно");
  s.WriteInt(1);
  s.WriteByte(0);
  for (int i = 0; i < 3; ++i) s.WriteStr("");
  if (!types) {
    s.WriteStr("лишнее 1");
    s.WriteStr("лишнее 2");
  }
  s.WriteInt(101);
  // Layouts before kSashDornVersion write 203 once here, and the reader must copy it to both
  // sashes.
  if (!sashDorn) s.WriteInt(203);
  // Read back as the position's FStulpType, checked as 301 for every label.
  s.WriteInt(301);
  s.WriteFloat(70);
  s.WriteFloat(58);
  s.WriteInt(401);
  s.WriteMoney(TMoney::FromUnits(10));
  s.WriteLines({"примечание"});
  // Two sashes follow; only the first gets four entries in each table and a complement.
  s.WriteByte(2);
  for (int sash = 0; sash < 2; ++sash) {
    const int n = sash == 0 ? 4 : 0;
    s.WriteInt(n);
    for (int i = 0; i < n; ++i) {
      s.WriteInt(i * 10);
      s.WriteInt(i * 20);
    }
    s.WriteInt(n);
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 4; ++k) s.WriteFloat(0);
      s.WriteBool(false);
      s.WriteInt(-1);
      for (int k = 0; k < 3; ++k) s.WriteBool(false);
      for (int k = 0; k < 3; ++k) s.WriteInt(0);
    }
    // Newer layouts write the dorn type per sash, 204, in place of the single value per position.
    if (sashDorn) s.WriteInt(204);
    // The flag tells the reader whether a complement record follows for this sash.
    s.WriteBool(sash == 0);
    if (sash == 0) {
      // Six strings, the fourth of which is the complect code.
      for (int i = 0; i < 6; ++i) s.WriteStr(i == 3 ? "DK-L" : "");
      s.WriteInt(0);
      s.WriteBool(false);
      for (int i = 0; i < 4; ++i) s.WriteStr("");
      for (int i = 0; i < 9; ++i) s.WriteInt(-1);
      s.WriteLines({});
      s.WriteLines({});
      s.WriteInt(1);
      s.WriteStr("KV-1");
      s.WriteFloat(0);
      s.WriteInt(2);
      // Item text fields appear only from the label that added them, so older cases expect empty
      // history and comment.
      if (IsVersionNotOlder(v, f::kHistoryVersion)) s.WriteStr("история");
      if (IsVersionNotOlder(v, f::kCommentVersion)) s.WriteStr("заметка");
      // Only the current layout writes the side number (3 here) and the parent complect; older
      // cases expect FSideNo 0 and an empty parent.
      if (IsVersionNotOlder(v, f::kVersion)) {
        for (int i = 0; i < 4; ++i) s.WriteInt(i == 0 ? 3 : 0);
        s.WriteStr("DK-L");
      }
    }
    s.WriteInt(0);
  }
  // Copies the bytes out, because the stream is a local that is destroyed on return.
  return std::string(s.Bytes());
}

// Each case gives a label and the values the reader must produce from the OlderFile layout of that
// label.
TEST(OrderFile, ReadsEveryOlderLayoutAfterTheConversionQuestion) {
  struct Case { const char* label; int falz; const char* legacy; int dorn; const char* history; const char* comment; };
  // One label for each layout step, from the oldest, without types, to the last one before the
  // current one.
  for (const Case& c : {Case{"01.06.2008", 0, "старый текст 1", 203, "", ""},
                        Case{"10.12.2009", 101, "", 203, "", ""},
                        Case{"06.10.2015", 101, "", 203, "история", ""},
                        Case{"03.03.2019", 101, "", 203, "история", "заметка"},
                        Case{"23.07.2019", 101, "", 204, "история", "заметка"}}) {
    SCOPED_TRACE(c.label);
    // The scripted UI collects any message boxes, so the test can show that loading itself opens
    // none.
    test::TScriptedUi ui;
    TSpecStream s(OlderFile(c.label));
    TkvfOrder order;
    std::vector<std::string> asked;
    // The callback is the conversion question; answering true lets the reader go on and convert
    // the older layout.
    const TDocumentRead read = order.LoadFromStream(s, [&](const std::string& question) {
      asked.push_back(question);
      return true;
    });
    EXPECT_EQ(read.outcome, TReadOutcome::Converted);
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_TRUE(ui.boxes.empty()) << "the reader itself shows nothing";
    // An older file asks exactly once, and the question names both the loaded and the current
    // version.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string("Необходимо конвертировать файл заказа!\r\nЗагружаемая версия: ") + c.label +
                            "\r\nТекущая версия: 26.12.2019");
    // After loading, FVersion still holds the label of the file that was read.
    EXPECT_EQ(order.FVersion, c.label);
    EXPECT_EQ(order.FFalzType, c.falz);
    EXPECT_EQ(order.FLegacyText1, c.legacy);
    ASSERT_EQ(order.Count(), 1);
    const TkvfConstruction& p = *order.Positions[0];
    EXPECT_EQ(p.FStulpType, 301);
    EXPECT_EQ(p.FFlugel1->FDornType, c.dorn);
    EXPECT_EQ(p.FFlugel2->FDornType, c.dorn);
    // at(0) makes a missing item fail the case instead of reading past the end.
    const TkvfFurnItem& item = p.FFlugel1->FComplement->Items.at(0);
    EXPECT_EQ(item.FHistory, c.history);
    EXPECT_EQ(item.FComment, c.comment);
    EXPECT_EQ(item.FSideNo, 0);
    EXPECT_EQ(item.FParentComplect, "");
    TSpecStream current;
    order.SaveToStream(current);
    // Saving switches FVersion to the current label, so a converted order is always written in the
    // current layout.
    EXPECT_EQ(order.FVersion, "26.12.2019");  // a writer writes the current layout
  }
  // A file with the current label must load without asking; the throwing policy fails the test if
  // the question comes.
  TSpecStream same(OlderFile("26.12.2019"));
  TkvfOrder current;
  EXPECT_EQ(current.LoadFromStream(same, [](const std::string&) -> bool { throw std::logic_error("asked"); }).outcome,
            TReadOutcome::Loaded);
  // Only the current layout stores the side number, so 3 comes back here while older cases give 0.
  EXPECT_EQ(current.Positions[0]->FFlugel1->FComplement->Items[0].FSideNo, 3);
}

TEST(OrderFile, AStoppedReadIsAnOutcomeThatTheReaderLeavesToItsCallerToSay) {
  struct Case {
    const char* what;
    std::string bytes;
    bool convert;  // the policy's answer
    TReadOutcome outcome;
    const char* kind;  // of the box SayDocumentRead shows; "" none
    const char* message;
  };
  // The label is replaced by a 27-character one and the first byte is set to 27 to match, so the
  // header is well formed but names another kind of file.
  std::string foreign = OlderFile("26.12.2019");
  foreign.replace(4, 28, "Korvane Furniture Selection");
  foreign[0] = 27;
  const Case cases[] = {
      {"refused conversion", OlderFile("23.07.2019"), false, TReadOutcome::Declined, "", ""},
      {"newer file", OlderFile("01.01.2030"), true, TReadOutcome::Newer, "warning",
       "Вы пытаетесь открыть заказ, созданный более новой версией программы, чем текущая.\r\nДанный модуль "
       "технолога поддерживает файлы заказа\r\nверсии не старше: 26.12.2019!\r\nЗагружаемая версия: 01.01.2030"},
      {"foreign header", foreign, true, TReadOutcome::NotThisKind, "error", "Данный файл не является файлом заказа!"},
  };
  test::TTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TScriptedUi ui;
    // The policy gives the case's answer to any conversion question it is asked.
    const TConvertQuestion policy = [&](const std::string&) { return c.convert; };
    TSpecStream s(c.bytes);
    TkvfOrder order;
    const TDocumentRead read = order.LoadFromStream(s, policy);
    EXPECT_EQ(read.outcome, c.outcome);
    // Each stopped outcome counts as not Ok, and the order is left with no positions.
    EXPECT_FALSE(read.Ok());
    EXPECT_EQ(order.Count(), 0);
    EXPECT_EQ(read.message, c.message);
    // The reader only reports; showing a box is left to SayDocumentRead, which returns false and
    // shows one box of the case's kind, or none for a declined conversion.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(SayDocumentRead(read));
    if (*c.kind) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].kind, c.kind);
      EXPECT_EQ(ui.boxes[0].text, c.message);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
    // The same bytes read through a file must give the same outcome and message as the stream.
    WriteFileAtomic(dir / "a.kfo370", c.bytes);  // the file comes to the same
    TkvfOrder fromFile;
    const TDocumentRead fileRead = fromFile.LoadFromFile((dir / "a.kfo370").string(), policy);
    EXPECT_EQ(fileRead.outcome, c.outcome);
    EXPECT_EQ(fileRead.message, c.message);
  }
}

TEST(OrderFile, EveryTruncationAndDamageFailsTheLoad) {
  test::TScriptedUi ui;
  TkvfOrder order;
  Fill(order);
  TSpecStream whole;
  order.SaveToStream(whole);
  const std::string bytes(whole.Bytes());
  // Every prefix shorter than the whole file must fail, whether by a non-Ok outcome or by an
  // EKvfError escaping the reader.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TSpecStream s(bytes.substr(0, cut));
    TkvfOrder damaged;
    bool loaded = true;
    try {
      loaded = damaged.LoadFromStream(s).Ok();
    } catch (const EKvfError&) {
      loaded = false;
    }
    if (loaded) ADD_FAILURE() << "an order cut at byte " << cut << " of " << bytes.size() << " loaded";
  }
  test::TTempDir dir;
  std::string huge = bytes;
  // For example, with the item code at offset 500 the count is taken at 480, and the bytes at 488
  // and 491 are overwritten with 0x7F below.
  const size_t countAt = huge.find("KV-1") - 4 - 16;  // the item count before the first item
  huge[countAt + 8] = '\x7F';
  huge[countAt + 11] = '\x7F';
  WriteFileAtomic(dir / "c.kfo370", huge);
  TkvfOrder damaged;
  // A damaged count, a short file, a missing file and an empty path must all give Failed with a
  // message that starts with the load-error prefix.
  const struct {
    std::string file;
    const char* message;  // how the failure's words start
  } failed[] = {{(dir / "c.kfo370").string(), "Ошибка загрузки заказа!\r\n("},
                {(dir / "cut.kfo370").string(), "Ошибка загрузки заказа!\r\n(Неожиданный конец потока"},
                {(dir / "missing.kfo370").string(), "Ошибка загрузки заказа!\r\n("},
                {"", ""}};
  // Three bytes short, so the message must name the unexpected end of the stream.
  WriteFileAtomic(dir / "cut.kfo370", bytes.substr(0, bytes.size() - 3));
  for (const auto& f : failed) {
    const TDocumentRead read = damaged.LoadFromFile(f.file);
    EXPECT_EQ(read.outcome, TReadOutcome::Failed) << f.file;
    // rfind with position 0 returns 0 only when the message starts with the expected prefix.
    EXPECT_EQ(read.message.rfind(f.message, 0), 0u) << read.message;
  }
  // Failed file loads also leave showing a message to the caller.
  EXPECT_TRUE(ui.boxes.empty());
  try {
    // Saving into a folder that does not exist must throw an EKvfError with the save-error prefix
    // and not return quietly.
    order.SaveToFile((dir / "no/such/dir/x.kfo370").string());
    ADD_FAILURE() << "saved into a folder that is not there";
  } catch (const EKvfError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Ошибка сохранения заказа!\r\n(", 0), 0u) << e.what();
  }
}

TEST(OrderFile, BackupsAndCopies) {
  TkvfOrder order;
  Fill(order);
  TkvfConstruction& p = *order.Positions[0];
  TSpecStream backup;
  // The snapshot is taken before the changes, so restoring must undo all three of them.
  p.SaveBackup(backup);
  p.FName = "изменено";
  p.FFlugel1->FComplement.reset();
  p.FNote = {"x", "y"};
  p.RestoreBackup(backup);
  EXPECT_EQ(p.FName, "Окно");
  ASSERT_TRUE(p.FFlugel1->FComplement);
  // The restored complement is linked back to its sash and not left with a stale pointer.
  EXPECT_EQ(p.FFlugel1->FComplement->FFlugel, p.FFlugel1.get());
  // Fill never gave the position notes, so restoring brings back the empty list in place of the
  // two lines set above.
  EXPECT_TRUE(p.FNote.empty());
  // Two bytes are too few for a construction, so restoring must throw with the restore-error
  // prefix.
  TSpecStream broken(std::string("\x01\x02", 2));
  try {
    p.RestoreBackup(broken);
    FAIL();
  } catch (const EKvfError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Ошибка восстановления объекта из резервной копии!\r\n(", 0), 0u);
  }
}

TEST(Order, TotalsSearchesAndSorting) {
  TkvfOrder order;
  for (const char* no : {"B02", "a01", "C03"}) {
    auto p = order.NewPosition();
    p->FPosNo = no;
    p->FName = std::string("Имя ") + no;
    p->FPrice = TMoney::FromUnits(250);
    p->FNumber = 2;
    order.Positions.push_back(std::move(p));
  }
  // The third position is excluded, so the total is 2 positions × 2 pieces × 250 = 1000.
  order.Positions[2]->FIncluded = false;
  EXPECT_EQ(order.GetTotal().ToString(), "1000.0000");
  order.FNDSTax = 18;
  // VAT is FNDSTax percent of the total: 18% of 1000 is 180.
  EXPECT_EQ(order.GetNDS().ToString(), "180.0000");
  EXPECT_EQ(order.GetTotalWithNDS().ToString(), "1180.0000");
  // With FTotalNDS off, no VAT is charged at all.
  order.FTotalNDS = false;
  EXPECT_EQ(order.GetNDS().ToString(), "0.0000");
  // "A01" finds "a01", so the search ignores letter case.
  EXPECT_EQ(order.FindPosition("A01"), order.Positions[1].get());
  EXPECT_EQ(order.FindPosition("Z"), nullptr);
  EXPECT_EQ(order.IncludedCount(), 2);
  // FirstIncluded and NextIncluded walk the positions in order with a cursor, skipping the
  // excluded "C03", and return null at the end.
  EXPECT_EQ(order.FirstIncluded()->FPosNo, "B02");
  EXPECT_EQ(order.NextIncluded()->FPosNo, "a01");
  EXPECT_EQ(order.NextIncluded(), nullptr);
  // Byte order puts "B02" and "C03" before "a01", because upper-case letters sort before
  // lower-case ones.
  order.SortByPosNo();  // bytes: upper case before lower case
  EXPECT_EQ(order.Positions[0]->FPosNo, "B02");
  EXPECT_EQ(order.Positions[2]->FPosNo, "a01");
}

}  // namespace
}  // namespace kvf
