// The order file: its head by the document rule, its records by their field
// lists (engine/record_fields.h) in the file's layout.
#include <algorithm>
#include <fmt/format.h>

#include "core/cp1251.h"
#include "core/datetime.h"
#include "core/document_file.h"
#include "core/error.h"
#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "engine/order.h"
#include "engine/order_format.h"
#include "engine/record_file.h"

namespace kvf {

using namespace order_format;

// Each flag is true when the file's version label is not older than the label that introduced that
// change; a version equal to kCommentVersion, for example, sets comment.
TRecordLayout::TRecordLayout(const std::string& v)
    : types(IsVersionNotOlder(v, kTypesVersion)),
      history(IsVersionNotOlder(v, kHistoryVersion)),
      comment(IsVersionNotOlder(v, kCommentVersion)),
      sashDorn(IsVersionNotOlder(v, kSashDornVersion)),
      current(IsVersionNotOlder(v, kVersion)) {}

void TkvfFlugel::SaveToStream(TSpecStream& s) const {
  TRecordWriter out(s);
  SashFields(out, *this);
}

void TkvfFlugel::LoadFromStream(TSpecStream& s, const std::string& version) { LoadRecord(s, TRecordLayout(version)); }

void TkvfFlugel::LoadRecord(TSpecStream& s, const TRecordLayout& layout) {
  TRecordReader in(s, layout);
  SashFields(in, *this);
}

void TkvfConstruction::SaveToStream(TSpecStream& s) const {
  TRecordWriter out(s);
  PositionFields(out, *this);
}

void TkvfConstruction::LoadFromStream(TSpecStream& s, const std::string& version) {
  LoadRecord(s, TRecordLayout(version));
}

void TkvfConstruction::LoadRecord(TSpecStream& s, const TRecordLayout& layout) {
  TRecordReader in(s, layout);
  PositionFields(in, *this);
}

// Copies by writing the other position to a stream and reading it back in the current layout. Any
// std::exception becomes an EKvfError carrying its message.
void TkvfConstruction::CopyFrom(const TkvfConstruction& other) {
  try {
    TSpecStream s;
    other.SaveToStream(s);
    s.Seek(0);
    LoadFromStream(s, kVersion);
  } catch (const std::exception& e) {
    throw EKvfError(fmt::format("Ошибка копирования позиции!\r\n({})", e.what()));
  }
}

void TkvfConstruction::SaveBackup(TSpecStream& s) const {
  try {
    SaveToStream(s);
  } catch (const std::exception& e) {
    throw EKvfError(fmt::format("Ошибка создания резервной копии объекта!\r\n({})", e.what()));
  }
}

void TkvfConstruction::RestoreBackup(TSpecStream& s) {
  try {
    // Rewinds so the record is read from its start whatever the stream's position.
    s.Seek(0);
    LoadFromStream(s, kVersion);
  } catch (const std::exception& e) {
    throw EKvfError(fmt::format("Ошибка восстановления объекта из резервной копии!\r\n({})", e.what()));
  }
}

// Snapshots the position, runs the change, and on a std::exception restores the snapshot and
// rethrows the original error. If the restore also fails, one EKvfError names both errors.
// Exceptions not derived from std::exception pass through without a restore.
void ChangeOrRestore(TkvfConstruction& position, const std::function<void()>& change) {
  TSpecStream backup;
  position.SaveBackup(backup);
  try {
    change();
  } catch (const std::exception& e) {
    try {
      position.RestoreBackup(backup);
    } catch (const std::exception& restore) {
      throw EKvfError(fmt::format("{}\r\n(Позиция не восстановлена: {})", e.what(), restore.what()));
    }
    throw;
  }
}

// Matches the member defaults of TkvfOrderHead except the registration date, which becomes today.
// LoadFromStream calls it first, so a failed read leaves a blank order.
void TkvfOrder::ResetToDefaults() {
  FHeader = kHeader;
  FVersion = kVersion;
  FReserved1 = FReserved2 = FReserved3 = 0;
  FOrderNo.clear();
  FAltOrderNo.clear();
  FCustomer.clear();
  FObjectName.clear();
  FAddress.clear();
  FPhones.clear();
  FRemark.clear();
  FRegDate = Today();
  FRegDateChecked = true;
  FProfSys.clear();
  FInnerProfColor.clear();
  FOuterProfColor.clear();
  FFurnSys.clear();
  FFurnColor.clear();
  FHandle.clear();
  FLegacyText1.clear();
  FLegacyText2.clear();
  FMaterial = 0;
  FFalzType = FDornType = FStulpType = FFlugelType = 0;
  FPriceGroupNo = 0;
  FNDSTax = 18;
  FTotalNDS = FShowIncludingNDS = true;
  FCurrencyRates.clear();
  FCurrencyID = 0;
  FNote.clear();
  Positions.clear();
  cursor_ = 0;
}

void TkvfOrder::SaveToStream(TSpecStream& s) {
  // The label written is always kVersion, to match the fields that follow it.
  FVersion = kVersion;
  WriteDocumentHead(s, FHeader, FVersion);
  TRecordWriter out(s);
  OrderHeadFields(out, *this);
  // A position count comes first, then each position's record; LoadFromStream reads them in the
  // same order.
  s.WriteInt(static_cast<int32_t>(Positions.size()));
  for (const auto& p : Positions) PositionFields(out, *p);
}

TDocumentRead TkvfOrder::LoadFromStream(TSpecStream& s, const TConvertQuestion& convert) {
  ResetToDefaults();
  TDocumentRead read = ReadDocumentHead(s, kOrderFile, FHeader, FVersion, convert);
  // A head that is not Ok returns before any record is read, leaving the defaults in place.
  if (!read.Ok()) return read;
  // Fields are skipped or read according to the version label found in the file.
  const TRecordLayout layout(FVersion);
  TRecordReader in(s, layout);
  OrderHeadFields(in, *this);
  // The count is checked against what is left in the stream, taking at least 10 × kValueBytes per
  // position.
  const int32_t positions = s.ReadCount(10 * kValueBytes, "позиции");
  for (int32_t k = 0; k < positions; ++k) {
    // Positions come from NewPosition so they belong to this order before being added.
    auto p = NewPosition();
    PositionFields(in, *p);
    Positions.push_back(std::move(p));
  }
  return read;
}

void TkvfOrder::SaveToFile(const std::string& fileName) {
  SaveDocumentFile(fileName, kOrderFile, [this](TSpecStream& s) { SaveToStream(s); });
}

TDocumentRead TkvfOrder::LoadFromFile(const std::string& fileName, const TConvertQuestion& convert) {
  return LoadDocumentFile(fileName, kOrderFile, [&](TSpecStream& s) { return LoadFromStream(s, convert); });
}

void TkvfOrder::DeletePosition(int index) {
  // An index out of range is ignored.
  if (index >= 0 && index < Count()) Positions.erase(Positions.begin() + index);
}

TkvfConstruction* TkvfOrder::FindPosition(const std::string& posNo) const {
  for (const auto& p : Positions)
    if (SameTextI(p->FPosNo, posNo)) return p.get();
  return nullptr;
}

int TkvfOrder::IncludedCount() const {
  return static_cast<int>(std::count_if(Positions.begin(), Positions.end(), [](const auto& p) { return p->FIncluded; }));
}

TkvfConstruction* TkvfOrder::FirstIncluded() {
  // FirstIncluded and NextIncluded share cursor_, so only one walk can run at a time;
  // FirstIncluded restarts it at position 0.
  cursor_ = 0;
  return NextIncluded();
}

TkvfConstruction* TkvfOrder::NextIncluded() {
  while (cursor_ < Count()) {
    // The cursor moves past each position it examines, so the next call resumes after the one
    // returned.
    TkvfConstruction* p = Positions[static_cast<size_t>(cursor_++)].get();
    if (p->FIncluded) return p;
  }
  return nullptr;
}

TMoney TkvfOrder::GetTotal() const {
  TMoney total;
  for (const auto& p : Positions)
    if (p->FIncluded) total += p->GetCost();
  return total;
}

TMoney TkvfOrder::GetNDS() const {
  // For example, included costs totalling 1000 with FNDSTax 18 give 180; with FTotalNDS off the
  // result is 0.
  if (!FTotalNDS) return {};
  return GetTotal() * (static_cast<double>(FNDSTax) / 100);
}

void TkvfOrder::SortByPosNo() {
  // std::sort is not stable, so positions with equal numbers may change their relative order.
  std::sort(Positions.begin(), Positions.end(),
            [](const auto& a, const auto& b) { return CompareCp1251(a->FPosNo, b->FPosNo) < 0; });
}

void TkvfOrder::SortByName() {
  std::sort(Positions.begin(), Positions.end(),
            [](const auto& a, const auto& b) { return CompareCp1251(a->FName, b->FName) < 0; });
}

void TkvfOrder::CollectMaterials(TkvfMatList& list) const {
  // One merger serves the whole order, so each grown line's cost is worked out once, in Finish.
  TMaterialMerger merger(list);
  for (const auto& p : Positions)
    if (p->FIncluded) p->AddMaterialsTo(merger);
  merger.Finish();
}

}  // namespace kvf
