#pragma once
// TkvfSetup: the one settings object. Firm requisites and catalog-related
// defaults live in KVFurniture.ini in the catalog folder; user preferences and
// window states in the config store under kRegRoot. Nothing is written before
// Save(), which the program calls once at the end of the run.
#include <array>
#include <optional>
#include <string_view>
#include <string>

#include "core/currency_rates.h"
#include "core/error.h"

namespace kvf {

class TConfigStore;
class TIniFile;
struct TkvfConfig;

struct TFirmInfo {
  std::string Name, Logo, Address, JustAddress, ZipCode, Phone1, Phone2, Phone3, Fax, EMail,
      Internet, INN, Account, Director, BookKeeper;
};

class TkvfSetup {
 public:
  // INI file
  TFirmInfo Firm;
  int CurCurrency = 0;
  float NDSTax = 18;
  bool TotalNDS = true;
  bool ShowIncludingNDS = true;
  int PriceGrpNo = 0;
  std::array<std::string, 10> PriceGroupNames;
  std::string DefProfSys, DefFurnSys;
  int DefFurnSysGroup = 0;
  std::string DefInnerProfColor, DefOuterProfColor, DefFurnColor, DefHandle;
  int DefMaterial = 1;
  int DefFalzType = 0, DefDornType = 0, DefStulpFalzType = 0, DefFlugelType = 0;
  float DefProfWidth = 0, DefProfThickness = 0;
  bool UserDefineHeight = true;
  std::string ReportLogo;
  std::string ftpHost;
  int ftpPort = 21;
  std::string ftpUserName, ftpPassword, ftpDir;
  bool ftpUpload = false;
  std::string ftpCAFile;  // a certificate authority the firm trusts for ftps:// (PEM); empty: the system's
  int ftpTimeout = 120;   // an upload that has not finished in this many seconds is given up

  // config store
  // The main window's state: 0 normal, 1 minimized, 2 maximized (the first start).
  int MainWinState = 2, OrderWinState = 0, DesignWinState = 0;
  // [Engine] ProfWidthFromPosition: complect elements compare the position's
  // profile width with ProfWidthMin/ProfWidthMax (100 when it has none); off,
  // the constant 100 of catalogs made for it.
  bool ProfWidthFromPosition = false;
  int DesignFormW = 640, DesignFormH = 480;
  bool AlertIfNotFull = true, AutoReg = true, AutoOpenReg = true, MoveToRecycled = true,
       AutoLoadCurrency = true;

  // run time, never stored
  bool Loaded = false;
  bool DebugMode = false;

  TkvfSetup();  // defaults only; Load reads

  // False (nothing read) when the configuration has no INI file name or the file
  // does not exist. Otherwise reads the INI file and the config store and creates
  // the missing data folders. A non-numeric NDSTax raises EKvfError; a config
  // store failure is reported ("Ошибка чтения из системного реестра!...") and
  // the rest keep their defaults.
  bool Load(const TkvfConfig& config, const TConfigStore& store, const TProblemReporter& report);
  // Writes the config store values (a failure is reported and the INI is
  // still written), then the INI keys that are written back; every other line
  // of the INI file stays as it was.
  void Save(const TkvfConfig& config, TConfigStore& store, const TProblemReporter& report) const;
  // The two halves of Load: the INI keys (a non-numeric NDSTax raises EKvfError)
  // and the per-user values of the config store (a failure raises EKvfError and
  // keeps the values read before it).
  void LoadIni(const TIniFile& ini);
  void LoadStore(const TConfigStore& store);
  // The firm's phone line of the reports: ZipCode + " " + the first non-empty
  // phone, then "," + each further one (Phone1..3, Fax).
  std::string PhoneLine() const;
};

// The process-wide settings object (created by start-up).
TkvfSetup& Setup();

// Text of a 4-byte float with the decimal comma, shortest that reads back.
std::string FloatToIniText(float value);
// "18,5", "18.5" and "1 8" (spaces removed; empty reads as 0). nullopt when not a number.
std::optional<float> IniTextToFloat(std::string_view text);

}  // namespace kvf
