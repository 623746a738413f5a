/*
 * Holds an order selection: a list of positions picked from order files, each item naming its
 * order file and position number. TkvfOrderSelection owns the items through unique_ptr, and
 * AddItem sets each one's FOwner back pointer. WalkPositions visits items in list order and loads
 * an order file only when an item's file differs from the previous item's, so after SortByFile
 * each file is read once. RefreshItems, GetOrderList and CollectMaterials are all visits over that
 * walk, and every load goes through the owner's OrderReading convert and say hooks. Saving and
 * loading use the shared document-file helpers with kSelectionFile's header, version and messages.
 */
#include "orders/selection.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <tuple>

#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/document_file.h"
#include "core/error.h"
#include "core/prompts.h"
#include "engine/record_file.h"
#include "orders/selection_fields.h"
#include "core/spec_stream.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

// Message texts use {0} and {1} placeholders for the loaded and current versions.
const TDocumentKind kSelectionFile{
    kSelectionHeader,
    kSelectionVersion,
    "Данный файл не является файлом Dalnor Stemwick!",
    "Необходимо конвертировать файл выборки!\r\nЗагружаемая версия: {0}\r\nТекущая версия: {1}",
    "Вы пытаетесь открыть выборку, созданную более новой версией программы, чем текущая.\r\n"
    "Данный модуль поддерживает файлы выборки\r\nверсии не старше: {0}!\r\nЗагружаемая версия: {1}",
    "Ошибка загрузки выборки",
    "Ошибка сохранения выборки"};

// Compares up to three keys in turn with CompareCp1251; a null pointer on either side ends the
// comparison, which is why the two-key sorts pass nullptr third. Equal on every compared key gives
// false, as std::sort needs for a strict order.
bool Less(const std::tuple<const std::string*, const std::string*, const std::string*>& a,
          const std::tuple<const std::string*, const std::string*, const std::string*>& b) {
  for (int i = 0; i < 3; ++i) {
    const std::string* x = i == 0 ? std::get<0>(a) : i == 1 ? std::get<1>(a) : std::get<2>(a);
    const std::string* y = i == 0 ? std::get<0>(b) : i == 1 ? std::get<1>(b) : std::get<2>(b);
    if (!x || !y) break;
    const int c = CompareCp1251(*x, *y);
    if (c != 0) return c < 0;
  }
  return false;
}

}  // namespace

std::string TkvfOrderSelectionItem::OrderFileName() const { return MacroToPath(Config().OrdersDir, FOrderFile); }

// Loads the whole order into the caller's `order`. It gives nullptr when the file is missing,
// fails to read, or has no such position; without an owner it reads with a default
// TConvertQuestion and reports nothing.
TkvfConstruction* TkvfOrderSelectionItem::FindPosition(TkvfOrder& order) const {
  const std::string file = OrderFileName();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  const TDocumentRead read = order.LoadFromFile(file, FOwner ? FOwner->OrderReading.convert : TConvertQuestion());
  if (FOwner && FOwner->OrderReading.say) FOwner->OrderReading.say(read);
  if (!read.Ok()) return nullptr;
  return order.FindPosition(FPosNo);
}

TkvfOrderSelection::TkvfOrderSelection() {
  // Both creation stamps get the same moment.
  FCreated1 = FCreated2 = Now();
  FSelDate = Today();
}

TkvfOrderSelectionItem& TkvfOrderSelection::AddItem() {
  Items.push_back(std::make_unique<TkvfOrderSelectionItem>());
  // The back pointer gives FindPosition the owner's reading hooks; an item with no owner reads
  // without them.
  Items.back()->FOwner = this;
  return *Items.back();
}

void TkvfOrderSelection::DeleteItem(int index) {
  // An out-of-range index is ignored.
  if (index >= 0 && index < Count()) Items.erase(Items.begin() + index);
}

int TkvfOrderSelection::IncludedCount() const {
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), [](const auto& i) { return i->FIncluded; }));
}

int TkvfOrderSelection::FindItem(const std::string& orderNo, const std::string& posNo) const {
  // Both keys are compared ignoring case; the first match wins, and -1 means none.
  for (size_t i = 0; i < Items.size(); ++i)
    if (SameTextI(Items[i]->FOrderNo, orderNo) && SameTextI(Items[i]->FPosNo, posNo)) return static_cast<int>(i);
  return -1;
}

template <typename F>
void TkvfOrderSelection::WalkPositions(bool includedOnly, F visit, std::vector<std::string>* loadedOrders,
                                       std::vector<std::string>* missing) {
  TWaitGuard wait;
  TkvfOrder order;
  std::string loadedFile;
  bool loaded = false;
  for (auto& item : Items) {
    if (includedOnly && !item->FIncluded) continue;
    const std::string file = item->OrderFileName();
    // Items for files A, A, B, A load A, B and A again: three loads, because only adjacent items
    // share a load.
    if (file != loadedFile || loadedFile.empty()) {
      loadedFile = file;
      std::error_code ec;
      const bool exists = std::filesystem::exists(file, ec);
      // Reset before the attempt, so a failed file skips every following item that shares it;
      // `missing` gets one line per failed load, not per item.
      loaded = false;
      if (exists) {
        const TDocumentRead read = order.LoadFromFile(file, OrderReading.convert);
        if (OrderReading.say) OrderReading.say(read);
        loaded = read.Ok();
      }
      // One entry per load, so a file loaded twice by non-adjacent items lists its order number
      // twice.
      if (loaded && loadedOrders) loadedOrders->push_back(order.FOrderNo);
      if (!loaded && missing)
        missing->push_back(fmt::format("{}: файл заказа {}", item->FOrderFile, exists ? "не загружен" : "не найден"));
    }
    if (!loaded) continue;
    TkvfConstruction* p = order.FindPosition(item->FPosNo);
    if (!p && missing)
      missing->push_back(fmt::format("{}: позиции {} нет в заказе {}", item->FOrderFile, item->FPosNo, order.FOrderNo));
    // The visit is called even when the position is absent, with p null.
    visit(*item, p, order);
  }
}

void TkvfOrderSelection::RefreshItems(bool updateIncluded, std::vector<std::string>* missing) {
  WalkPositions(false, [&](TkvfOrderSelectionItem& item, TkvfConstruction* p, TkvfOrder& order) {
    if (!p) return;
    // Only when asked: the item takes the position's included flag from the order.
    if (updateIncluded) item.FIncluded = p->FIncluded;
    item.FOrderNo = order.FOrderNo;
    item.FPosNo = p->FPosNo;
    // The construction size comes back as integers and is stored as floats.
    int w = 0, h = 0;
    p->GetConstructionSize(w, h);
    item.FWidth = static_cast<float>(w);
    item.FHeight = static_cast<float>(h);
    item.FNumber = p->FNumber;
    item.FName = p->FName;
  }, nullptr, missing);
}

std::string TkvfOrderSelection::GetOrderList() {
  std::vector<std::string> orders;
  WalkPositions(false, [](TkvfOrderSelectionItem&, TkvfConstruction*, TkvfOrder&) {}, &orders);
  std::string list;
  for (const std::string& o : orders) AppendToken(list, o, ",", false);
  return list;
}

void TkvfOrderSelection::CollectMaterials(TkvfMatList& list, std::vector<std::string>* missing) {
  // Only included items contribute; Finish runs before sorting and pricing, so those steps see the
  // merged list.
  TMaterialMerger merger(list);
  WalkPositions(
      true, [&](TkvfOrderSelectionItem&, TkvfConstruction* p, TkvfOrder&) {
        if (p) p->AddMaterialsTo(merger);
      },
      nullptr, missing);
  merger.Finish();
  SortMaterialsByArticle(list);
  PriceMaterials(list, Pricing());
}

void TkvfOrderSelection::SortByOrder() {
  std::sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
    return Less({&a->FOrderNo, &a->FPosNo, nullptr}, {&b->FOrderNo, &b->FPosNo, nullptr});
  });
}
void TkvfOrderSelection::SortByPos() {
  std::sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
    return Less({&a->FPosNo, &a->FOrderNo, nullptr}, {&b->FPosNo, &b->FOrderNo, nullptr});
  });
}
void TkvfOrderSelection::SortByName() {
  std::sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
    return Less({&a->FName, &a->FOrderNo, &a->FPosNo}, {&b->FName, &b->FOrderNo, &b->FPosNo});
  });
}
void TkvfOrderSelection::SortByFile() {
  std::sort(Items.begin(), Items.end(), [](const auto& a, const auto& b) {
    return Less({&a->FOrderFile, &a->FOrderNo, &a->FPosNo}, {&b->FOrderFile, &b->FOrderNo, &b->FPosNo});
  });
}

void TkvfOrderSelection::SaveToStream(TSpecStream& s) {
  // The current version is always written, whatever version the selection was loaded with.
  FVersion = kSelectionVersion;
  WriteDocumentHead(s, FHeader, FVersion);
  TRecordWriter out(s);
  SelectionFields(out, *this);
}

TDocumentRead TkvfOrderSelection::LoadFromStream(TSpecStream& s, const TConvertQuestion& convert) {
  // The head is read first; when it fails, no fields are read and the result is returned as is.
  TDocumentRead read = ReadDocumentHead(s, kSelectionFile, FHeader, FVersion, convert);
  if (!read.Ok()) return read;
  TRecordReader in(s, TRecordLayout());
  SelectionFields(in, *this);
  return read;
}

void TkvfOrderSelection::SaveToFile(const std::string& fileName) {
  SaveDocumentFile(fileName, kSelectionFile, [this](TSpecStream& s) { SaveToStream(s); });
}

TDocumentRead TkvfOrderSelection::LoadFromFile(const std::string& fileName, const TConvertQuestion& convert) {
  return LoadDocumentFile(fileName, kSelectionFile, [&](TSpecStream& s) { return LoadFromStream(s, convert); });
}

}  // namespace kvf
