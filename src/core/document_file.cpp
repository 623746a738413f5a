/*
 * Reads and writes the two-string head of a document file and turns what was read into a
 * TDocumentRead whose message is already formatted. Only an older version reaches the caller's
 * convert question; SayDocumentRead later shows the message by outcome.
 */
#include "core/document_file.h"

#include "core/prompts.h"

namespace kvf {

TDocumentRead ReadDocumentHead(TSpecStream& s, const TDocumentKind& kind, std::string& header, std::string& version,
                               const TConvertQuestion& convert) {
  if (!s.StartsWithStr(kind.header)) return {TReadOutcome::NotThisKind, kind.notThisKind};
  s.ReadStr(header);
  s.ReadStr(version);
  if (version == kind.version) return {TReadOutcome::Loaded, {}};
  // A label neither equal nor older counts as Newer.
  if (!IsVersionOlder(version, kind.version))
    return {TReadOutcome::Newer, fmt::format(fmt::runtime(kind.newer), kind.version, version)};
  // An unset question means convert without asking.
  if (convert && !convert(fmt::format(fmt::runtime(kind.convert), version, kind.version)))
    return {TReadOutcome::Declined, {}};
  return {TReadOutcome::Converted, {}};
}

void WriteDocumentHead(TSpecStream& s, const std::string& header, const std::string& version) {
  s.WriteStr(header);
  s.WriteStr(version);
}

bool SayDocumentRead(const TDocumentRead& read) {
  if (!read.message.empty()) {
    if (read.outcome == TReadOutcome::Newer)
      ShowWarning(read.message);
    else
      ShowError(read.message);
  }
  return read.Ok();
}

bool AskToConvert(const std::string& question) { return AskConfirm(question); }

}  // namespace kvf
