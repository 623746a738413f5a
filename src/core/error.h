#pragma once
// The one exception type of the system: it carries the Russian message shown to
// the user. The command the user started catches it, shows it and restores state.
#include <functional>
#include <stdexcept>
#include <string>

namespace kvf {

class EKvfError : public std::runtime_error {
 public:
  explicit EKvfError(const std::string& message) : std::runtime_error(message) {}
};

// What a library tells of a problem it went past (a setting it could not
// read, a step it skipped): the window or command that called it decides how
// to say it, as the message of an EKvfError is said.
using TProblemReporter = std::function<void(const std::string& problem)>;

}  // namespace kvf
