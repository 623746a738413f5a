#pragma once
// A prepared report on a printer: every page, each printed `copies` times
// one after the other (not collated), each page on paper of its own size.
#include <QPrinter>
#include <string>

#include "reports/prepared.h"

namespace kvf {

// Raises EKvfError when the printer cannot be started.
void PrintPreparedReport(const TPreparedReport& report, QPrinter& printer, int copies, const std::string& title = {});

}  // namespace kvf
