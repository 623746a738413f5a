#pragma once
// The order document: the owner of positions. This holds what the engine and
// pricing read; the order file gives it its persistence.
#include <memory>
#include <string>
#include <vector>

#include "core/currency_rates.h"
#include "core/datetime.h"
#include "core/document_file.h"
#include "core/money.h"
#include "engine/construction.h"
#include "engine/mat_list.h"

namespace kvf {

// The order's own members: all of it but its positions (a value: the order
// window keeps a copy of it to undo a change of the order's properties).
struct TkvfOrderHead {
  std::string FHeader = "Korvane Furniture Order File";
  std::string FVersion = "26.12.2019";
  int32_t FReserved1 = 0, FReserved2 = 0;
  TDateTime FCreated1 = 0, FCreated2 = 0;
  int32_t FReserved3 = 0;
  std::string FOrderNo, FAltOrderNo, FCustomer, FObjectName, FAddress, FPhones, FRemark;
  TDateTime FRegDate = 0;
  bool FRegDateChecked = true;
  std::string FProfSys, FInnerProfColor, FOuterProfColor, FFurnSys, FFurnColor, FHandle;
  std::string FLegacyText1, FLegacyText2;
  int32_t FMaterial = 0;
  int32_t FFalzType = 0, FDornType = 0, FStulpType = 0, FFlugelType = 0;
  int32_t FPriceGroupNo = 0;
  float FNDSTax = 18;
  bool FTotalNDS = true, FShowIncludingNDS = true;
  TkvfCurrencyRates FCurrencyRates;
  int32_t FCurrencyID = 0;
  std::vector<std::string> FNote;
};

class TkvfOrder : public TkvfOrderHead {
 public:
  TkvfOrder();
  ~TkvfOrder();
  TkvfOrder(const TkvfOrder&) = delete;
  TkvfOrder& operator=(const TkvfOrder&) = delete;

  std::vector<std::unique_ptr<TkvfConstruction>> Positions;

  // A new position owned by this order (not yet in Positions).
  std::unique_ptr<TkvfConstruction> NewPosition();

  int Count() const { return static_cast<int>(Positions.size()); }
  void DeletePosition(int index);
  void ClearPositions() { Positions.clear(); }
  // The first position whose number equals `posNo` without regard to case.
  TkvfConstruction* FindPosition(const std::string& posNo) const;
  int IncludedCount() const;
  bool HasIncluded() const { return IncludedCount() > 0; }
  TkvfConstruction* FirstIncluded();
  TkvfConstruction* NextIncluded();

  // The order's currency, tax and rates: what its positions are priced in.
  TPricingContext Pricing() const { return {FCurrencyID, FNDSTax, &FCurrencyRates}; }
  TMoney GetTotal() const;  // the costs of the included positions
  TMoney GetNDS() const;    // 0 unless FTotalNDS; the total x FNDSTax / 100
  TMoney GetTotalWithNDS() const { return GetTotal() + GetNDS(); }
  void SortByPosNo();
  void SortByName();
  // Adds the material lines of every included position to the list, merged by article.
  void CollectMaterials(TkvfMatList& list) const;

  // The order record: its head by the document rule (kOrderFile), then the
  // fields of engine/record_fields.h in the file's layout. A read that is not
  // Ok() leaves the order unloaded, and nothing may be written over the file it
  // came from. A damaged record raises EKvfError.
  void SaveToStream(TSpecStream& s);
  TDocumentRead LoadFromStream(TSpecStream& s, const TConvertQuestion& convert = {});
  // Whole files, replaced atomically on saving ("Ошибка сохранения заказа!..."
  // raised); a damaged or unreadable file is Failed ("Ошибка загрузки заказа!...").
  void SaveToFile(const std::string& fileName);
  TDocumentRead LoadFromFile(const std::string& fileName, const TConvertQuestion& convert = {});

 private:
  void ResetToDefaults();
  int cursor_ = 0;
};

}  // namespace kvf
