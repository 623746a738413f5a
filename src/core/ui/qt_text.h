#pragma once
// Text between the program (UTF-8 std::string) and Qt.
#include <QString>
#include <string>

namespace kvf {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline QString Q(const char* s) { return QString::fromUtf8(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

}  // namespace kvf
