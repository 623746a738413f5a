#pragma once
// The start of a run, from the entry point to the running main window, and its
// end. The steps and their order are fixed; what shows them (the configuration
// dialog, the splash window, the main window) is the host's: korvane's Qt
// windows, or a script in tests.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"

namespace kvf {

class TConfigStore;
class TDM;
class TMainController;
class TkvfSetup;
struct TkvfConfig;

class TStartUpHost {
 public:
  virtual ~TStartUpHost() = default;
  // The configuration dialog ("Конфигурация"): the names with `selected`
  // preselected; nullopt when cancelled.
  virtual std::optional<std::string> ChooseConfig(const std::vector<std::string>& names, int selected) = 0;
  virtual void ShowSplash() = 0;
  virtual void SplashStatus(const std::string& text) = 0;
  virtual void SplashProgress(int position) = 0;  // 0..100, painted at once
  virtual void CloseSplash() = 0;
  virtual void SetApplicationTitle(const std::string& title) = 0;
  // Creates the main window (its caption, size and the display formats) and
  // gives its controller.
  virtual TMainController& CreateMainWindow() = 0;
};

struct TStartUpContext {
  std::vector<std::string> args;  // args[0] is the program
  TkvfConfig& config;
  TkvfSetup& setup;
  TConfigStore& store;
  TDM& dm;
  std::string programDir;
  std::function<int()> random;  // 0..RAND_MAX
  TDateTime today = 0;
};

// The config store of the run; a damaged file is reported ("Ошибка чтения
// системного реестра!") and gives null: the program ends, the file untouched.
std::unique_ptr<TConfigStore> OpenConfigStore(const std::string& file);

// Runs the start-up steps. False: the program ends now (the configuration was
// not chosen or not read, or the settings file is missing); the splash window
// is closed in every case it was shown.
bool RunStartUp(TStartUpHost& host, TStartUpContext& context);

// The end of the run: the main window's shutdown (databases, window state,
// settings) when it was created, then the temporary folder remembered.
void FinishRun(TMainController* main, TStartUpContext& context);

}  // namespace kvf
