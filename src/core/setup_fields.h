#pragma once
// The settings as one flat list of SECTION.KEY fields, for reading and changing
// them one at a time outside the program's dialogs (kvf settings). SECTION is a
// section of KVFurniture.ini, or "Registry" for the per-user values of the
// config store under kRegRoot (KEY is then the stored value's name).
#include <string>
#include <string_view>
#include <vector>

namespace kvf {

class TConfigStore;
class TIniFile;
class TkvfSetup;

enum class TSettingKind {
  Text,     // any single line of Windows-1251 text
  Integer,  // decimal, within [min, max]
  Bool,     // "1" / "0"
  Float,    // decimal comma (a point is taken too)
  Hex,      // text stored in its hex form (the FTP user name and password)
};

struct TSettingField {
  const char* section;
  const char* key;
  TSettingKind kind;
  int min, max;                            // Integer only
  std::string (*get)(const TkvfSetup&);    // the value as a user reads it
};

// Every field, in the order of the settings file, then the Registry values.
const std::vector<TSettingField>& SettingFields();
// Section and key without regard to case; nullptr when there is no such field.
const TSettingField* FindSettingField(std::string_view section, std::string_view key);
bool IsStoreField(const TSettingField& field);

// Checks `value` (raises EKvfError saying what is wrong) and writes its stored
// form into the INI file or the config store (neither is saved here). Only
// this key changes; every other line of the INI file stays as it was.
void WriteSetting(const TSettingField& field, std::string_view value, TIniFile& ini, TConfigStore& store);

}  // namespace kvf
