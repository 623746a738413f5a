/*
 * TTestDocument implements TDocumentWindow by recording each call, with any file argument, in
 * calls and by answering queries from public fields that a test sets. TScriptedMainView implements
 * TMainView: it owns the windows it creates in made, logs show, front, state and close requests by
 * their index in made, answers file dialogs from a queue and main dialogs from a map. It also
 * calls back into controller on show, front and close, so the controller's active window and
 * document list change as they would with a real frame. For that reason, controller must be set
 * before any window is created or closed.
 */
#pragma once
// Scripted stand-ins for the windows of korvane: document windows that record
// what the frame asks of them, a main view that answers the dialogs from a
// script, and a start-up host that records the splash.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main_controller.h"
#include "app/startup.h"

namespace kvf::test {

class TTestDocument : public TDocumentWindow {
 public:
  explicit TTestDocument(TDocKind kind) : kind_(kind) {}

  // CommandStates returns a copy of this on every call, so a test that changes one flag after
  // opening the window changes what the controller sees on its next query.
  TDocCommandStates states;
  std::vector<std::string> calls;
  bool isNew = true;
  // Read by TScriptedMainView::CloseDocument: when true, the close is logged as refused and the
  // controller is not told.
  bool refuseClose = false;
  // When false, OpenFile still records the call but leaves file unchanged and returns false.
  bool openSucceeds = true;
  bool hasSelectedRows = false;
  std::string file;
  // The last registry passed to SetSourceRegistry; it stays null when the controller never passes
  // one.
  TDocumentWindow* source = nullptr;

  TDocKind Kind() const override { return kind_; }
  TDocCommandStates CommandStates() const override { return states; }
  void InitDocument() override { calls.push_back("InitDocument"); }
  bool IsNew() const override { return isNew; }
  std::string FileName() const override { return file; }
  // A fixed name that the save tests expect to see as the save dialog's FileName.
  std::string ProposedFileName() const override { return "/orders/0042.kfo370"; }
  bool OpenFile(const std::string& f) override {
    calls.push_back("OpenFile " + f);
    if (openSucceeds) file = f;
    return openSucceeds;
  }
  // An empty name keeps the current file, so a save under the document's own name is logged as
  // "SaveFile " with a trailing space. Every save clears isNew and reports success.
  bool SaveFile(const std::string& f) override {
    calls.push_back("SaveFile " + f);
    if (!f.empty()) file = f;
    isNew = false;
    return true;
  }
  void Properties() override { calls.push_back("Properties"); }
  void Add() override { calls.push_back("Add"); }
  void Edit() override { calls.push_back("Edit"); }
  void Delete() override { calls.push_back("Delete"); }
  void Print() override { calls.push_back("Print"); }
  void SetSourceRegistry(TDocumentWindow* registry) override { source = registry; }
  bool HasSelectedRows() const override { return hasSelectedRows; }
  void RegisterOrder() override { calls.push_back("RegisterOrder"); }
  void OpenRegistered() override { calls.push_back("OpenRegistered"); }
  void DeleteRegistered() override { calls.push_back("DeleteRegistered"); }
  void Archive() override { calls.push_back("Archive"); }

 private:
  TDocKind kind_;
};

// Every state of a document window's commands on.
inline TDocCommandStates AllEnabled() {
  TDocCommandStates s;
  s.save = s.saveAs = s.print = s.properties = s.add = s.edit = s.remove = true;
  s.registrate = s.openRegistered = s.deleteRegistered = s.archive = true;
  return s;
}

class TScriptedMainView : public TMainView {
 public:
  TMainController* controller = nullptr;
  // The kinds that CreateDocument makes and CanCreate reports; an empty set makes CreateDocument
  // return null for every kind.
  std::set<TDocKind> creatable = {TDocKind::Order, TDocKind::Selection, TDocKind::Registry};
  // Windows are never removed from here, even after a close, so the indices in log stay stable for
  // the whole test.
  std::vector<std::unique_ptr<TTestDocument>> made;
  std::vector<std::string> log;
  // One answer is taken from the front for each ChooseFiles call; a queued nullopt and an empty
  // queue both act as a cancelled dialog.
  std::deque<std::optional<TFileChoice>> fileAnswers;
  std::vector<TFileDialogSpec> fileSpecs;
  std::map<TMainDialog, bool> dialogAnswers;  // missing: Cancel
  // Every dialog that RunDialog is asked for, in order.
  std::vector<TMainDialog> dialogs;
  // Copied into each window when it is created.
  bool openSucceeds = true;  // of the windows made from now on
  int mainState = 0;
  // Counts StateChanged calls.
  int stateChanges = 0;

  // at() throws std::out_of_range for an index past the windows made.
  TTestDocument& Made(size_t i) { return *made.at(i); }

  TDocumentWindow* CreateDocument(TDocKind kind) override {
    if (!creatable.count(kind)) return nullptr;
    made.push_back(std::make_unique<TTestDocument>(kind));
    made.back()->states = AllEnabled();
    made.back()->openSucceeds = openSucceeds;
    return made.back().get();
  }
  bool CanCreate(TDocKind kind) const override { return creatable.count(kind) > 0; }
  void ShowDocument(TDocumentWindow& w, int state) override {
    log.push_back("show " + std::to_string(Index(w)) + " state " + std::to_string(state));
    controller->DocumentActivated(&w);  // as the frame activates a new window
  }
  void BringToFront(TDocumentWindow& w) override {
    log.push_back("front " + std::to_string(Index(w)));
    controller->DocumentActivated(&w);
  }
  void SetDocumentState(TDocumentWindow& w, int state) override {
    log.push_back("state " + std::to_string(Index(w)) + " " + std::to_string(state));
  }
  int MainWindowState() const override { return mainState; }
  void SetMainWindowState(int state) override { mainState = state; }
  bool CloseDocument(TDocumentWindow& w) override {
    // The cast relies on every window passed in having come from CreateDocument.
    auto& doc = static_cast<TTestDocument&>(w);
    log.push_back("close " + std::to_string(Index(w)) + (doc.refuseClose ? " refused" : ""));
    if (doc.refuseClose) return false;
    controller->DocumentClosed(&w);
    return true;
  }
  void Arrange(TArrange) override { log.push_back("arrange"); }
  void CloseFrame() override { log.push_back("close frame"); }
  void StateChanged() override { ++stateChanges; }
  std::optional<TFileChoice> ChooseFiles(const TFileDialogSpec& spec) override {
    fileSpecs.push_back(spec);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  bool RunDialog(TMainDialog dialog) override {
    dialogs.push_back(dialog);
    const auto it = dialogAnswers.find(dialog);
    return it != dialogAnswers.end() && it->second;
  }
  bool HasDialog(TMainDialog dialog) const override {
    // Every dialog except these two is reported present, which lets tests check that a command
    // without a dialog stays disabled.
    return dialog != TMainDialog::ReportDesigner && dialog != TMainDialog::FTPSetup;
  }

 private:
  // Returns -1 for a window that this view did not make.
  int Index(const TDocumentWindow& w) const {
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].get() == &w) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace kvf::test
