#pragma once
// Sending an export file to the distributor's FTP server: connect, log in,
// change to the folder, upload under N + "~", rename to N, disconnect in every
// case — the distributor never sees a half-written N. A host given as
// "ftps://..." is reached over FTP with explicit TLS. The connection attempt is
// bounded in time, and so is a transfer that stalls.
#include <string>

namespace kvf {

struct TFtpTarget {
  std::string host;  // "ftp.example.ru", or "ftps://ftp.example.ru" for TLS
  int port = 21;
  std::string user, password, dir;
  std::string caFile;  // a certificate to trust for TLS (tests); empty: the system's
  long connectSeconds = 15;  // to establish the connection
  long stallSeconds = 30;    // a server silent, or a transfer below 1 byte/s, for this long is given up
};

// Uploads the file; "" on success, else the error text.
std::string UploadFile(const TFtpTarget& target, const std::string& localFile);

// The export's upload as the dialogs run it: under the wait cursor, the
// message of success or "Неудачная попытка отправки файла на сервер. " and the
// error; true on success. The local file stays in every case.
bool UploadExport(const TFtpTarget& target, const std::string& localFile);

}  // namespace kvf
