#pragma once
// Sending an export file to the distributor's FTP server: connect, log in,
// change to the folder, upload under N + "~", rename to N, disconnect in every
// case — the distributor never sees a half-written N. A host given as
// "ftps://..." is reached over FTP with explicit TLS. The connection attempt is
// bounded in time, and so is a transfer that stalls.
#include <cstdint>
#include <functional>
#include <string>

namespace kvf {

class TkvfSetup;

struct TFtpTarget {
  std::string host;  // "ftp.example.ru", or "ftps://ftp.example.ru" for TLS
  int port = 21;
  std::string user, password, dir;
  std::string caFile;  // a certificate authority to trust for TLS; empty: the system's
  long connectSeconds = 15;  // to establish the connection
  long stallSeconds = 30;    // a server silent, or a transfer below 1 byte/s, for this long is given up
  long totalSeconds = 120;   // the whole upload, however the server drags it out
  // Asked while the upload runs: true stops it (the half-sent N~ is then removed).
  std::function<bool()> cancelled;
  // Told of the bytes sent so far and the file's size.
  std::function<void(int64_t sent, int64_t total)> progress;
};

// The target of the settings' [FTP] section.
TFtpTarget FtpTargetOf(const TkvfSetup& setup);

// Uploads the file; "" on success, else the error text: Russian, with the
// library's own words in brackets ("сервер отказал во входе (Access denied: 530)").
std::string UploadFile(const TFtpTarget& target, const std::string& localFile);

// Runs an upload for UploadExport: the default runs UploadFile under the wait
// cursor; a window runs it off its thread with a progress bar and "Отмена".
using TUploadRunner = std::function<std::string(const TFtpTarget& target, const std::string& localFile)>;

// The export's upload as the dialogs run it: the message of success or
// "Неудачная попытка отправки файла на сервер. " and the error; true on
// success. The local file stays in every case.
bool UploadExport(const TFtpTarget& target, const std::string& localFile, const TUploadRunner& run = {});

}  // namespace kvf
