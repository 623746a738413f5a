/*
 * Checks a fittings choice made outside the dialog against the same lists the dialog fills.
 * CheckFittingsChoice checks the position-wide values first and loads the system into a
 * TListContext. For each sash it then narrows that context to the sash's subgroups and handle and
 * checks every slot and the dorn type. Each refusal throws EKvfError whose text starts with the
 * member path. The property step also rewrites the sash's FProperties in place.
 */
#include "engine/choice_check.h"

#include <algorithm>
#include <fmt/format.h>

#include "catalog/dm.h"
#include "catalog/lookups.h"
#include "storage/table.h"
#include "core/error.h"
#include "core/text_utils.h"
#include "engine/construction.h"
#include "engine/fittings_lists.h"

namespace kvf {
namespace {

// "a, b, c" of the ids a list offers, at most 12 of them.
std::string Offered(const std::vector<TListRow>& rows) {
  // Only the first 12 ids are spelled out; with 15 rows the text ends with the twelfth id and " и
  // еще 3".
  if (rows.empty()) return "список пуст";
  std::string text;
  for (size_t i = 0; i < rows.size() && i < 12; ++i) text += (i ? ", " : "") + rows[i].id;
  if (rows.size() > 12) text += fmt::format(" и еще {}", rows.size() - 12);
  return "список предлагает: " + text;
}

void Require(TFurnList list, const TListContext& context, const TkvfFlugel* sash, const std::string& value,
             const std::string& member) {
  // An empty value means the field is unset and is never refused; the full row list is read only
  // on a refusal, to name the alternatives.
  if (value.empty() || ListOffers(list, context, sash, value)) return;
  const std::vector<TListRow> rows = ListRows(list, context, sash);
  throw EKvfError(fmt::format("{}: значение \"{}\" не предлагается ({})", member, value, Offered(rows)));
}

void RequireParam(TFurnList list, int value, const std::string& member) {
  // Zero stands for an unset parameter; other values are compared as decimal text against a list
  // built with an empty context and no sash.
  if (value != 0) Require(list, {}, nullptr, std::to_string(value), member);
}

int PropKeyOf(const std::string& complect) {
  TTable& comp = DM().T_FrnComp;
  // A complect missing from FrnComp yields key 0.
  return comp.Locate({"ID"}, {complect}) ? static_cast<int>(comp.AsInteger("PropKey")) : 0;
}

// Given "section=ID" entries are checked; missing ones take the shown value.
void CompleteProperties(TkvfSashChoice& set, const std::string& member) {
  const std::array<std::string, kSlotCount> slots = SlotValues(set);
  std::vector<std::string> result;
  for (int section = 0; section < kPropertySections; ++section) {
    if (slots[section].empty()) continue;
    for (const TPropertyEntry& entry : PropertyEntries(PropKeyOf(slots[section]))) {
      std::vector<int> ids;
      for (const std::string& v : entry.values)
        if (const auto id = PropertyValueId(entry.base, v)) ids.push_back(*id);
      std::optional<int> given;
      for (const std::string& p : set.FProperties) {
        const auto choice = ParsePropertyChoice(p);
        // A given entry belongs to this property when its id lies in the property's block
        // base..base+9: base 30 claims "2=31" but not "2=40". If several match, the last in
        // FProperties wins.
        if (choice && choice->section == section && choice->id >= entry.base && choice->id < entry.base + 10)
          given = choice->id;
      }
      if (given && std::find(ids.begin(), ids.end(), *given) == ids.end())
        throw EKvfError(fmt::format("{}.FProperties: \"{}={}\": свойство \"{}\" комплекта {} такого значения не имеет",
                                    member, section, *given, entry.caption, slots[section]));
      const std::optional<int> id = given ? given : PropertyValueId(entry.base, entry.shown);
      if (id) result.push_back(fmt::format("{}={}", section, *id));
    }
  }
  // Entries of sections without a complect or properties of their own stay as given.
  for (const std::string& p : set.FProperties)
    if (std::find(result.begin(), result.end(), p) == result.end()) {
      const auto choice = ParsePropertyChoice(p);
      const int section = choice ? choice->section : -1;
      if (section < 0 || section >= kPropertySections || slots[section].empty()) result.push_back(p);
    }
  set.FProperties = std::move(result);
}

}  // namespace

void CheckFittingsChoice(const TkvfConstruction& position, int material, TkvfFittingsChoice& choice,
                         const std::string& where) {
  TListContext context;
  context.door = position.FObjectType != 0;
  context.material = material;
  Require(TFurnList::FurnSys, context, nullptr, choice.FFurnSys, where + ".FFurnSys");
  // The system must pass before SetContextSystem loads it, because the profile, colour and later
  // lists are read with it in the context.
  try {
    SetContextSystem(context, choice.FFurnSys);
  } catch (const EKvfError& e) {
    throw EKvfError(fmt::format("{}.FFurnSys: {}", where, e.what()));
  }
  Require(TFurnList::ProfSys, context, nullptr, choice.FProfSys, where + ".FProfSys");
  Require(TFurnList::Color, context, nullptr, choice.FFurnColor, where + ".FFurnColor");
  RequireParam(TFurnList::Falz, choice.FFalzType, where + ".FFalzType");
  RequireParam(TFurnList::StulpType, choice.FStulpType, where + ".FStulpType");
  RequireParam(TFurnList::OpenType, choice.FFlugelType, where + ".FFlugelType");

  // Layout 2 is the one-sash position; only layouts 0 and 1 get sash2 checked.
  const bool twoSashes = position.FSashLayout != 2;
  for (int sash = 0; sash < (twoSashes ? 2 : 1); ++sash) {
    TkvfSashChoice& set = sash == 0 ? choice.sash1 : choice.sash2;
    const TkvfFlugel* flugel = (sash == 0 ? position.FFlugel1 : position.FFlugel2).get();
    const std::string member = fmt::format("{}.sash{}", where, sash + 1);
    if (set.FComplect.empty())
      throw EKvfError(fmt::format("{}.FComplect: {}", member,
                                  !twoSashes  ? "Не указан комплект фурнитуры!"
                                  : sash == 0 ? "Не указан левый комплект фурнитуры!"
                                              : "Не указан правый комплект фурнитуры!"));
    // The context is reused across sashes. The handle is taken from the choice before its own slot
    // is checked, so the later lists are read with the handle the caller asked for.
    context.subGroups = MainSubGroups(position.FSashLayout, sash);
    context.handle = set.FHandle;
    // the list of each slot, in the slots' order
    const TFurnList lists[kSlotCount] = {TFurnList::Complect, TFurnList::Handle,   TFurnList::Hinge, TFurnList::Lock,
                                         TFurnList::Cylinder, TFurnList::Drive, TFurnList::Latch};
    // This array must keep the order of Slots() and kSlotMembers: index i pairs each value with
    // its list and member name.
    for (int i = 0; i < kSlotCount; ++i) {
      const std::string& id = *Slots(set)[static_cast<size_t>(i)];
      if (lists[i] == TFurnList::Latch && !twoSashes && !id.empty())  // the dialog has no latch list here
        throw EKvfError(fmt::format("{}.FLatch: шпингалеты задаются только для двух створок", member));
      Require(lists[i], context, flugel, id, member + "." + kSlotMembers[i]);
    }
    RequireParam(TFurnList::Dorn, set.FDornType, member + ".FDornType");
    // This runs last and rewrites set.FProperties, which is why the choice is taken by non-const
    // reference.
    CompleteProperties(set, member);
  }
}

}  // namespace kvf
