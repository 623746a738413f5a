/*
 * Drives the start and the end of a run. OpenConfigStore turns a settings file that fails to load
 * into a shown error and a null store. RunStartUp lets the host's dialog choose the configuration,
 * then shows the splash, creates the main window and runs its InitializeMain. FinishRun shuts the
 * main window down and then finishes the configuration. The errors these steps catch are shown,
 * not thrown, so the caller sees only a bool or a null.
 */
#include "app/startup.h"

#include <fmt/format.h>

#include "app/main_controller.h"
#include "core/config_store.h"
#include "core/configuration.h"
#include "core/error.h"
#include "core/prompts.h"

namespace kvf {

std::unique_ptr<TConfigStore> OpenConfigStore(const std::string& file) {
  try {
    return std::make_unique<TConfigStore>(file);
  } catch (const EKvfError& e) {
    ShowError(fmt::format("Ошибка чтения системного реестра!\r\n({})", e.what()));
    return nullptr;
  }
}

bool RunStartUp(TStartUpHost& host, TStartUpContext& c) {
  // Adapts the host's dialog to the chooser callback; it captures the host by reference and is
  // used only within StartConfiguration below.
  const TConfigChooser chooser = [&host](const std::vector<std::string>& names, int selected) {
    return host.ChooseConfig(names, selected);
  };
  try {
    // Returning here happens before ShowSplash, so no splash is left to close.
    if (!StartConfiguration(c.config, c.args, c.store, chooser, c.programDir, c.random,
                            [](const std::string& problem) { ShowError(problem); }))
      return false;
  } catch (const EKvfError& e) {
    ShowError(e.what());
    return false;
  }

  host.ShowSplash();
  host.SplashProgress(0);
  host.SplashStatus("Загрузка системы...");
  host.SplashProgress(2);
  // Starts true, so an exception while creating or initialising the main window is shown and the
  // run still goes on; only a false from InitializeMain ends it.
  bool run = true;
  try {
    host.SetApplicationTitle("Korvane ФУРНИТУРА");
    host.SplashProgress(20);  // the data modules exist before the main window
    TMainController& main = host.CreateMainWindow();
    host.SplashProgress(40);
    run = main.InitializeMain(c.dm, c.today);
  } catch (const std::exception& e) {
    ShowError(e.what());  // the message loop still runs
  }
  // Reached on both paths, so the splash closes whenever it was shown.
  host.SplashProgress(100);
  host.CloseSplash();
  return run;
}

// Separate try blocks, so a failing shutdown still lets FinishConfiguration run; a null main skips
// only the shutdown.
void FinishRun(TMainController* main, TStartUpContext& c) {
  if (main) {
    try {
      main->Shutdown(&c.dm);
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
  }
  try {
    FinishConfiguration(c.config, c.store);
  } catch (const EKvfError& e) {
    ShowError(e.what());
  }
}

}  // namespace kvf
