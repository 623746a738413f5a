/*
 * Describes every editable setting as a TSettingField row: section, key, kind, allowed integer
 * range and a getter that renders the current TkvfSetup value as text. FindSettingField looks a
 * row up by section and key. WriteSetting parses a new text by the row's kind and writes it to the
 * INI, or, for rows in the pseudo-section "Registry", to the config store under kRegRoot. It only
 * changes the TIniFile and TConfigStore objects it is given; saving them is left to the caller.
 */
#include "core/setup_fields.h"

#include <charconv>
#include <fmt/format.h>

#include "core/config_store.h"
#include "core/configuration.h"
#include "core/cp1251.h"
#include "core/error.h"
#include "core/ini_file.h"
#include "core/setup.h"
#include "core/text_utils.h"

namespace kvf {
namespace {

// Getters render bools as "1" and "0", the same text WriteSetting accepts back.
std::string B(bool v) { return v ? "1" : "0"; }
std::string I(int v) { return std::to_string(v); }

// Integer rows with these bounds accept any 32-bit value. Parsing into long long below lets larger
// values reach the range check instead of failing to parse.
constexpr int kIntMin = INT32_MIN, kIntMax = INT32_MAX;

#define KVF_TEXT(sec, key, expr) {sec, key, TSettingKind::Text, 0, 0, [](const TkvfSetup& s) { return std::string(expr); }}
#define KVF_INT(sec, key, lo, hi, expr) {sec, key, TSettingKind::Integer, lo, hi, [](const TkvfSetup& s) { return I(expr); }}
#define KVF_BOOL(sec, key, expr) {sec, key, TSettingKind::Bool, 0, 0, [](const TkvfSetup& s) { return B(expr); }}
#define KVF_FLOAT(sec, key, expr) {sec, key, TSettingKind::Float, 0, 0, [](const TkvfSetup& s) { return FloatToIniText(expr); }}
#define KVF_HEX(sec, key, expr) {sec, key, TSettingKind::Hex, 0, 0, [](const TkvfSetup& s) { return std::string(expr); }}
// The key is the number as text, so KVF_PRICE_GROUP(3) is key "3" and reads PriceGroupNames[2].
#define KVF_PRICE_GROUP(n) KVF_TEXT("PriceGroupNames", #n, s.PriceGroupNames[n - 1])

// SettingFields returns the rows in this order, and a lookup stops at the first matching row.
const std::vector<TSettingField> kFields = {
    KVF_TEXT("Firm", "Name", s.Firm.Name),
    KVF_TEXT("Firm", "Logo", s.Firm.Logo),
    KVF_TEXT("Firm", "Address", s.Firm.Address),
    KVF_TEXT("Firm", "JustAddress", s.Firm.JustAddress),
    KVF_TEXT("Firm", "ZipCode", s.Firm.ZipCode),
    KVF_TEXT("Firm", "Phone1", s.Firm.Phone1),
    KVF_TEXT("Firm", "Phone2", s.Firm.Phone2),
    KVF_TEXT("Firm", "Phone3", s.Firm.Phone3),
    KVF_TEXT("Firm", "Fax", s.Firm.Fax),
    KVF_TEXT("Firm", "EMail", s.Firm.EMail),
    KVF_TEXT("Firm", "Internet", s.Firm.Internet),
    KVF_TEXT("Firm", "INN", s.Firm.INN),
    KVF_TEXT("Firm", "Account", s.Firm.Account),
    KVF_TEXT("Firm", "Director", s.Firm.Director),
    KVF_TEXT("Firm", "BookKeeper", s.Firm.BookKeeper),
    KVF_INT("Money", "CurCurrency", kIntMin, kIntMax, s.CurCurrency),
    KVF_FLOAT("Tax", "NDSTax", s.NDSTax),
    KVF_BOOL("Tax", "TotalNDS", s.TotalNDS),
    KVF_BOOL("Tax", "ShowIncludingNDS", s.ShowIncludingNDS),
    KVF_INT("Tax", "PriceGrpNo", 0, 9, s.PriceGrpNo),
    KVF_PRICE_GROUP(1), KVF_PRICE_GROUP(2), KVF_PRICE_GROUP(3), KVF_PRICE_GROUP(4), KVF_PRICE_GROUP(5),
    KVF_PRICE_GROUP(6), KVF_PRICE_GROUP(7), KVF_PRICE_GROUP(8), KVF_PRICE_GROUP(9), KVF_PRICE_GROUP(10),
    KVF_TEXT("Defaults", "DefProfSys", s.DefProfSys),
    KVF_TEXT("Defaults", "DefFurnSys", s.DefFurnSys),
    KVF_INT("Defaults", "DefFurnSysGroup", kIntMin, kIntMax, s.DefFurnSysGroup),
    KVF_TEXT("Defaults", "DefInnerProfColor", s.DefInnerProfColor),
    KVF_TEXT("Defaults", "DefOuterProfColor", s.DefOuterProfColor),
    KVF_TEXT("Defaults", "DefFurnColor", s.DefFurnColor),
    KVF_TEXT("Defaults", "DefHandle", s.DefHandle),
    KVF_INT("Defaults", "DefMaterial", kIntMin, kIntMax, s.DefMaterial),
    KVF_INT("Defaults", "DefFalzType", kIntMin, kIntMax, s.DefFalzType),
    KVF_INT("Defaults", "DefDornType", kIntMin, kIntMax, s.DefDornType),
    KVF_INT("Defaults", "DefStulpFalzType", kIntMin, kIntMax, s.DefStulpFalzType),
    KVF_INT("Defaults", "DefFlugelType", kIntMin, kIntMax, s.DefFlugelType),
    KVF_FLOAT("Defaults", "DefProfWidth", s.DefProfWidth),
    KVF_FLOAT("Defaults", "DefProfThickness", s.DefProfThickness),
    KVF_BOOL("Defaults", "UserDefineHeight", s.UserDefineHeight),
    KVF_TEXT("Report", "Logo", s.ReportLogo),
    KVF_TEXT("FTP", "ftpHost", s.ftpHost),
    KVF_INT("FTP", "ftpPort", 0, 65535, s.ftpPort),
    KVF_HEX("FTP", "ftpUserName", s.ftpUserName),
    KVF_HEX("FTP", "ftpPassword", s.ftpPassword),
    KVF_TEXT("FTP", "ftpDir", s.ftpDir),
    KVF_BOOL("FTP", "ftpUpload", s.ftpUpload),
    KVF_TEXT("FTP", "ftpCAFile", s.ftpCAFile),
    KVF_INT("FTP", "ftpTimeout", 10, 3600, s.ftpTimeout),
    KVF_BOOL("Engine", "ProfWidthFromPosition", s.ProfWidthFromPosition),
    KVF_INT("Registry", "TechnologMainWinState", 0, 2, s.MainWinState),
    KVF_INT("Registry", "TechnologOrderWinState", 0, 2, s.OrderWinState),
    KVF_INT("Registry", "TechnologDesignWinState", 0, 2, s.DesignWinState),
    KVF_INT("Registry", "TechnologDesignFormW", 0, kIntMax, s.DesignFormW),
    KVF_INT("Registry", "TechnologDesignFormH", 0, kIntMax, s.DesignFormH),
    KVF_BOOL("Registry", "AlertIfNotFull", s.AlertIfNotFull),
    KVF_BOOL("Registry", "AutoReg", s.AutoReg),
    KVF_BOOL("Registry", "AutoOpenReg", s.AutoOpenReg),
    KVF_BOOL("Registry", "MoveToRecycled", s.MoveToRecycled),
    KVF_BOOL("Registry", "AutoLoadCurrency", s.AutoLoadCurrency),
};

#undef KVF_TEXT
#undef KVF_INT
#undef KVF_BOOL
#undef KVF_FLOAT
#undef KVF_HEX
#undef KVF_PRICE_GROUP

std::string Name(const TSettingField& f) { return fmt::format("{}.{}", f.section, f.key); }

void CheckLine(const TSettingField& f, std::string_view value) {
  // A value that spans more than one line is refused.
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw EKvfError(fmt::format("{}: значение должно быть одной строкой", Name(f)));
  // A value that does not come back unchanged from UTF-8 to Windows-1251 and back has characters
  // the code page lacks, so it is refused.
  if (Cp1251ToUtf8(Utf8ToCp1251(value)) != value)
    throw EKvfError(fmt::format("{}: в значении есть знаки, которых нет в кодировке Windows-1251", Name(f)));
}

}  // namespace

const std::vector<TSettingField>& SettingFields() { return kFields; }

const TSettingField* FindSettingField(std::string_view section, std::string_view key) {
  // Linear search that ignores case; returns nullptr when no row matches.
  for (const TSettingField& f : kFields)
    if (SameTextI(f.section, section) && SameTextI(f.key, key)) return &f;
  return nullptr;
}

// Exact, case-sensitive comparison with the table's own section names.
bool IsStoreField(const TSettingField& field) { return std::string_view(field.section) == "Registry"; }

void WriteSetting(const TSettingField& f, std::string_view value, TIniFile& ini, TConfigStore& store) {
  switch (f.kind) {
    case TSettingKind::Text:
      CheckLine(f, value);
      ini.WriteString(f.section, f.key, value);
      return;
    case TSettingKind::Hex:
      CheckLine(f, value);
      // Checked as plain text, then written hex-encoded, the form LoadIni decodes.
      ini.WriteString(f.section, f.key, HexEncode(value));
      return;
    case TSettingKind::Float: {
      const auto v = IniTextToFloat(value);
      // Empty text is refused explicitly. A valid number is written in normal form, e.g. "18.50"
      // is stored as "18,5".
      if (!v || value.empty()) throw EKvfError(fmt::format("{}: '{}' не является правильным числом", Name(f), value));
      ini.WriteString(f.section, f.key, FloatToIniText(*v));
      return;
    }
    case TSettingKind::Bool: {
      bool v;
      // Accepts 1/0, true/false or да/нет, compared with SameTextI; anything else throws.
      if (value == "1" || SameTextI(value, "true") || SameTextI(value, "да")) v = true;
      else if (value == "0" || SameTextI(value, "false") || SameTextI(value, "нет")) v = false;
      else throw EKvfError(fmt::format("{}: ожидается 1 или 0, а не '{}'", Name(f), value));
      // Store values go under kRegRoot with the key alone; the "Registry" section name is not
      // written.
      if (IsStoreField(f)) store.WriteBool(kRegRoot, f.key, v);
      else ini.WriteBool(f.section, f.key, v);
      return;
    }
    case TSettingKind::Integer: {
      long long v = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
      // The whole text must parse, so "12a", " 12" and "" are refused.
      if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
        throw EKvfError(fmt::format("{}: '{}' не является целым числом", Name(f), value));
      // ftpPort "70000" fails against 0..65535. CurCurrency "3000000000" parses as a long long and
      // fails here against the 32-bit bounds, which keeps the cast below lossless.
      if (v < f.min || v > f.max)
        throw EKvfError(fmt::format("{}: {} вне диапазона {}..{}", Name(f), v, f.min, f.max));
      if (IsStoreField(f)) store.WriteInteger(kRegRoot, f.key, v);
      else ini.WriteInteger(f.section, f.key, static_cast<int>(v));
      return;
    }
  }
}

}  // namespace kvf
