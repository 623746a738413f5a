#pragma once
// The document files' rule, one for orders and selections: a header text and a
// version label first; an older file is converted (when the caller's policy
// agrees), a newer one or another kind of file is refused. Reading gives an
// outcome and never asks or shows anything itself: the window or command that
// reads says what needs saying (SayDocumentRead). Writing goes piece by piece
// into a temporary that replaces the file atomically once complete, and raises
// EKvfError with the document's words when it fails.
#include <fmt/format.h>

#include <exception>
#include <functional>
#include <string>

#include "core/error.h"
#include "core/spec_stream.h"

namespace kvf {

// A kind of document file and its words.
struct TDocumentKind {
  const char* header;
  const char* version;      // the label this program writes
  const char* notThisKind;  // "Данный файл не является файлом заказа!"
  const char* convert;      // the question before an older file is read: {0} the file's label, {1} ours
  const char* newer;        // the refusal of a newer file: {0} our label, {1} the file's
  const char* loadFailure;  // "Ошибка загрузки заказа": a damaged or unreadable file
  const char* saveFailure;  // "Ошибка сохранения заказа"
};

enum class TReadOutcome {
  Loaded,
  Converted,    // an older file, read into the current layout
  Declined,     // an older file whose conversion the policy refused
  NotThisKind,  // another kind of file
  Newer,        // a file of a newer program
  Failed,       // damaged or unreadable
};

struct TDocumentRead {
  TReadOutcome outcome = TReadOutcome::Failed;
  std::string message;  // what to say of NotThisKind, Newer and Failed
  bool Ok() const { return outcome == TReadOutcome::Loaded || outcome == TReadOutcome::Converted; }
  bool Converted() const { return outcome == TReadOutcome::Converted; }
};

// Whether an older file may be read (converted): asked with the kind's
// question. Unset: yes, without asking.
using TConvertQuestion = std::function<bool(const std::string& question)>;

// Checks the document's head at the stream's start and reads its header text
// and version label into `header` and `version`; anything but Loaded and
// Converted leaves the rest unread. The file's layout follows from `version`.
TDocumentRead ReadDocumentHead(TSpecStream& s, const TDocumentKind& kind, std::string& header, std::string& version,
                               const TConvertQuestion& convert);
void WriteDocumentHead(TSpecStream& s, const std::string& header, const std::string& version);

// Says what a window or command tells of a read: the refusal of a newer file
// as a warning, another kind of file and a damaged one as errors, a declined
// conversion nothing. Gives Ok().
bool SayDocumentRead(const TDocumentRead& read);
// The policy of a window or command that asks the person (OK/Cancel; kvf takes
// the default yes unless told otherwise).
bool AskToConvert(const std::string& question);

// Reads a whole file piece by piece; `read(stream)` gives the outcome of the
// head and reads the rest. A damaged or unreadable file is Failed with the
// kind's words ("...!\r\n(%s)"); an empty name is Failed with nothing to say.
template <typename Read>
TDocumentRead LoadDocumentFile(const std::string& fileName, const TDocumentKind& kind, Read read) {
  if (fileName.empty()) return {};
  try {
    TSpecStream s;
    s.LoadFromFile(fileName);
    return read(s);
  } catch (const std::exception& e) {
    return {TReadOutcome::Failed, fmt::format("{}!\r\n({})", kind.loadFailure, e.what())};
  }
}

// Writes a whole file through a temporary; a failure leaves the old file and
// raises EKvfError with the kind's words ("...!\r\n(%s)").
template <typename Write>
void SaveDocumentFile(const std::string& fileName, const TDocumentKind& kind, Write write) {
  try {
    if (fileName.empty()) throw EKvfError("не задано имя файла");
    TSpecStream s;
    s.CreateFile(fileName);
    write(s);
    s.CommitFile();
  } catch (const std::exception& e) {
    throw EKvfError(fmt::format("{}!\r\n({})", kind.saveFailure, e.what()));
  }
}

}  // namespace kvf
