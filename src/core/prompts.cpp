/*
 * Routes every message box, question and wait-cursor change to one process-wide TUserInterface, or
 * to a console implementation created on first use while none is installed. Each box goes through
 * WithDefaultCursor, which swaps a busy cursor for the default one while the box is shown and puts
 * it back afterwards, even when the box throws. BeginWait, BeginSQLWait and EndWait share the
 * single g_waitSlot, so they must be paired, and nesting restores only one level. The console
 * implementation never waits for input: it prints to standard error and returns the caller's
 * default.
 */
#include "core/prompts.h"

#include <cstdio>

namespace kvf {
namespace {

TConsoleUserInterface& ConsoleUi() {
  static TConsoleUserInterface ui;
  return ui;
}

// Not owned; while null, UserInterface() answers with ConsoleUi().
TUserInterface* g_ui = nullptr;
TCursorKind g_waitSlot = TCursorKind::Default;

// Drops a non-default cursor while a box is shown.
template <typename F>
auto WithDefaultCursor(F&& show) {
  TUserInterface& ui = UserInterface();
  const TCursorKind previous = ui.GetCursor();
  // The cursor is already the default one, so SetCursor is not called at all.
  if (previous == TCursorKind::Default) return show(ui);
  ui.SetCursor(TCursorKind::Default);
  // The destructor sets the previous cursor back when show returns or throws, so a failing box
  // cannot leave the default cursor in place.
  struct Restore {
    TUserInterface& ui;
    TCursorKind cursor;
    ~Restore() { ui.SetCursor(cursor); }
  } restore{ui, previous};
  return show(ui);
}

void Begin(TCursorKind kind) {
  TUserInterface& ui = UserInterface();
  // Overwrites the slot: with nested Begin calls the inner one remembers the outer hour-glass, and
  // the cursor from before the outer call is lost.
  g_waitSlot = ui.GetCursor();
  ui.SetCursor(kind);
}

}  // namespace

void SetUserInterface(TUserInterface* ui) { g_ui = ui; }
TUserInterface& UserInterface() { return g_ui ? *g_ui : ConsoleUi(); }

void ShowError(const std::string& text) {
  WithDefaultCursor([&](TUserInterface& ui) { ui.ShowMessage(TMessageKind::Error, text); });
}
void ShowWarning(const std::string& text) {
  WithDefaultCursor([&](TUserInterface& ui) { ui.ShowMessage(TMessageKind::Warning, text); });
}
void ShowInfo(const std::string& text) {
  WithDefaultCursor([&](TUserInterface& ui) { ui.ShowMessage(TMessageKind::Info, text); });
}
bool AskConfirm(const std::string& text, bool byDefault) {
  return WithDefaultCursor([&](TUserInterface& ui) { return ui.AskConfirm(text, byDefault); });
}
bool AskOkAbort(const std::string& text, bool byDefault) {
  return WithDefaultCursor([&](TUserInterface& ui) { return ui.AskOkAbort(text, byDefault); });
}
void ShowErrorFor(const std::string& text, const std::string& detail) {
  // For example ("Cannot open", "a.txt") shows "Cannot open [a.txt]!".
  ShowError(text + " [" + detail + "]!");
}
int AskTwoButtons(const std::string& text, const std::string& button1, const std::string& button2,
                  const std::string& caption, int byDefault) {
  return WithDefaultCursor([&](TUserInterface& ui) {
    return ui.AskTwoButtons(text, button1, button2, caption, byDefault);
  });
}
TYesNoCancel AskYesNoCancel(const std::string& text, TYesNoCancel byDefault) {
  return WithDefaultCursor([&](TUserInterface& ui) { return ui.AskYesNoCancel(text, byDefault); });
}
std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                    const std::string& value) {
  return WithDefaultCursor([&](TUserInterface& ui) { return ui.InputBox(caption, prompt, value); });
}

void BeginWait() { Begin(TCursorKind::HourGlass); }
void BeginSQLWait() { Begin(TCursorKind::SQLWait); }
void EndWait() {
  UserInterface().SetCursor(g_waitSlot);
  // Emptying the slot means an unpaired EndWait sets the default cursor.
  g_waitSlot = TCursorKind::Default;
}

std::string ConsoleText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // CR LF counts as one line break because the LF after a CR is skipped, so "a\r\nb\rc"
      // becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void TConsoleUserInterface::ShowMessage(TMessageKind kind, const std::string& text) {
  // Counted before printing, so ErrorsShown includes every error box of the run.
  if (kind == TMessageKind::Error) ++ErrorsShown;
  const char* prefix = kind == TMessageKind::Error ? "Ошибка: "
                       : kind == TMessageKind::Warning ? "Внимание: " : "";
  std::fprintf(stderr, "%s%s\n", prefix, ConsoleText(text).c_str());
}

bool TConsoleUserInterface::AskConfirm(const std::string& text, bool byDefault) {
  // ConfirmAnswer overrides the caller's default for OK/Cancel questions only; AskOkAbort below
  // ignores it.
  const bool answer = ConfirmAnswer.value_or(byDefault);
  std::fprintf(stderr, "%s\n-> %s\n", ConsoleText(text).c_str(), answer ? "OK" : "Отмена");
  return answer;
}

bool TConsoleUserInterface::AskOkAbort(const std::string& text, bool byDefault) {
  std::fprintf(stderr, "%s\n-> %s\n", ConsoleText(text).c_str(), byDefault ? "OK" : "Прервать");
  return byDefault;
}

int TConsoleUserInterface::AskTwoButtons(const std::string& text, const std::string& button1,
                                         const std::string& button2, const std::string&,
                                         int byDefault) {
  // A default other than 1 or 2 prints an empty choice and is still returned unchanged.
  const std::string& chosen = byDefault == 1 ? button1 : byDefault == 2 ? button2 : std::string();
  std::fprintf(stderr, "%s\n-> %s\n", ConsoleText(text).c_str(), chosen.c_str());
  return byDefault;
}

TYesNoCancel TConsoleUserInterface::AskYesNoCancel(const std::string& text, TYesNoCancel byDefault) {
  const char* answer = byDefault == TYesNoCancel::Yes ? "Да" : byDefault == TYesNoCancel::No ? "Нет" : "Отмена";
  std::fprintf(stderr, "%s\n-> %s\n", ConsoleText(text).c_str(), answer);
  return byDefault;
}

std::optional<std::string> TConsoleUserInterface::InputBox(const std::string&, const std::string&,
                                                           const std::string& value) {
  // Never nullopt: the console cannot cancel, so the proposed value is the answer.
  return value;
}

}  // namespace kvf
