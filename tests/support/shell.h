#pragma once
// The standard output of a shell command (the poppler tools the PDF tests read with).
#include <cstdio>
#include <string>

namespace kvf::test {

inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace kvf::test
