/*
 * Sends an export file to an FTP or FTPS server with libcurl and reports the outcome as Russian
 * text. UploadFile uploads under the file name with a trailing ~ and renames it with RNFR/RNTO in
 * the same session. After a cancel, a timeout or any failure once bytes were sent, it opens a
 * second short session to delete the partial ~ file. FtpTargetOf turns the setup into a
 * TFtpTarget. UploadExport runs either the caller's runner or UploadFile behind a wait guard, logs
 * the attempt and shows the result. An empty string means success throughout.
 */
#include "exports/upload.h"

#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <fmt/format.h>
#include <algorithm>
#include <memory>

#include "core/prompts.h"
#include "core/setup.h"
#include "exports/export_log.h"

namespace kvf {
namespace {

// Held as a function-local static in UploadFile, so the first upload runs curl_global_init and
// cleanup happens at program exit.
struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~TCurlGlobal() { curl_global_cleanup(); }
};

// Each path component of the remote folder, escaped for the URL.
std::string EscapedPath(CURL* curl, const std::string& dir) {
  // Empty components are dropped: /in//orders/ gives in/orders/, and an empty dir gives an empty
  // path, so the file goes straight under the URL root.
  std::string path;
  size_t start = 0;
  // <= lets the last component be processed when it has no trailing slash.
  while (start <= dir.size()) {
    const size_t slash = dir.find('/', start);
    const std::string part = dir.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      char* e = curl_easy_escape(curl, part.c_str(), static_cast<int>(part.size()));
      path += std::string(e) + "/";
      curl_free(e);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return path;
}

// The library's failure in Russian; its own words follow in brackets.
std::string FailureText(CURL* c, CURLcode result, const char* error, const TFtpTarget& t) {
  long response = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  // The detailed message in the error buffer is preferred; the generic text for the code is the
  // fallback.
  const std::string english = error[0] ? std::string(error) : std::string(curl_easy_strerror(result));
  std::string russian;
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST: russian = fmt::format("сервер {} не найден", t.host); break;
    case CURLE_COULDNT_CONNECT: russian = fmt::format("сервер {} не принимает соединение", t.host); break;
    case CURLE_OPERATION_TIMEDOUT:
      russian = fmt::format("сервер не ответил вовремя (на соединение {} с, на ответ {} с, на всю отправку {} с)",
                            t.connectSeconds, t.stallSeconds, t.totalSeconds);
      break;
    case CURLE_LOGIN_DENIED: russian = "сервер отказал во входе: неверное имя пользователя или пароль"; break;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
      russian = fmt::format("на сервере нет папки \"{}\" или нет доступа к ней", t.dir);
      break;
    case CURLE_UPLOAD_FAILED:
    case CURLE_WRITE_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      // The server's last reply code tells these apart: 552 or 452 means no space, 553 means the
      // name was refused.
      russian = response == 552 || response == 452 ? "на сервере нет места для файла"
                : response == 553                  ? "сервер не принял имя файла"
                                                   : "сервер не принял файл";
      break;
    case CURLE_QUOTE_ERROR: russian = "сервер не переименовал присланный файл"; break;
    // Older libcurl reports this as a separate CURLE_SSL_CACERT code; newer ones give it the same
    // value, so it is listed only for older versions to avoid a duplicate case.
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
    case CURLE_SSL_CACERT:
#endif
    case CURLE_SSL_CACERT_BADFILE:
      russian = "сертификат сервера не заслуживает доверия (сертификат центра сертификации фирмы задается "
                "настройкой [FTP] ftpCAFile)";
      break;
    case CURLE_USE_SSL_FAILED: russian = "сервер не поддерживает защищенное соединение"; break;
    case CURLE_SSL_CONNECT_ERROR: russian = "не удалось установить защищенное соединение"; break;
    // A cancel returns without the bracketed library text.
    case CURLE_ABORTED_BY_CALLBACK: return "отправка отменена";
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_CANT_GET_HOST:
      russian = "сервер не открыл соединение для передачи данных";
      break;
    default: russian = "ошибка FTP"; break;
  }
  return fmt::format("{} ({})", russian, english);
}

// The bytes sent told, and a cancelled upload stopped.
int OnProgress(void* data, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) {
  // Returning 1 makes curl stop the transfer with CURLE_ABORTED_BY_CALLBACK, which is how
  // cancellation reaches the worker.
  const TFtpTarget& t = *static_cast<const TFtpTarget*>(data);
  if (t.progress) t.progress(static_cast<int64_t>(sent), static_cast<int64_t>(total));
  return t.cancelled && t.cancelled() ? 1 : 0;
}

}  // namespace

TFtpTarget FtpTargetOf(const TkvfSetup& setup) {
  TFtpTarget t;
  t.host = setup.ftpHost;
  t.port = setup.ftpPort;
  t.user = setup.ftpUserName;
  t.password = setup.ftpPassword;
  t.dir = setup.ftpDir;
  t.caFile = setup.ftpCAFile;
  // A timeout of 0 or less falls back to 120 s for the whole upload. The connect and stall limits
  // are not set here.
  t.totalSeconds = setup.ftpTimeout > 0 ? setup.ftpTimeout : 120;
  return t;
}

std::string UploadFile(const TFtpTarget& t, const std::string& localFile) {
  static TCurlGlobal global;
  if (t.port < 0 || t.port > 65535) return fmt::format("Порт {} вне диапазона 0..65535", t.port);
  std::string host = t.host;
  const bool tls = host.rfind("ftps://", 0) == 0;
  if (tls) host = host.substr(7);
  else if (host.rfind("ftp://", 0) == 0) host = host.substr(6);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty()) return "Не задан сервер FTP";

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localFile.c_str(), "rb"), std::fclose);
  if (!file) return fmt::format("Не удается открыть файл {}", localFile);
  std::error_code ec;
  // If the size cannot be read, the upload still proceeds, only without telling curl the size.
  const auto size = std::filesystem::file_size(localFile, ec);

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "Не удается создать соединение FTP";
  CURL* c = curl.get();
  const std::string name = std::filesystem::path(localFile).filename().string();
  // The upload goes to name~; a length of 0 makes curl measure the string itself. The commands
  // below rename it to the real name.
  char* escaped = curl_easy_escape(c, (name + "~").c_str(), 0);
  const std::string url = fmt::format("ftp://{}:{}/{}{}", host, t.port, EscapedPath(c, t.dir), escaped);
  curl_free(escaped);
  char error[CURL_ERROR_SIZE] = {};
  // The rename runs only after the whole file arrived: N appears complete or not at all.
  struct curl_slist* post = nullptr;
  post = curl_slist_append(post, ("RNFR " + name + "~").c_str());
  post = curl_slist_append(post, ("RNTO " + name).c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> postGuard(post, curl_slist_free_all);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERNAME, t.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, t.password.c_str());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READDATA, file.get());
  if (!ec) curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(c, CURLOPT_POSTQUOTE, post);
  // Four limits apply: connecting, waiting for a reply, a stall of under 1 byte/s for
  // stallSeconds, and the whole transfer.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, t.connectSeconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, t.stallSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, t.totalSeconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Stops curl from using signals for timeouts, as required when it runs outside the main thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  // OnProgress receives t itself, so the caller's progress and cancel callbacks are reached
  // through the caller's object.
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (tls) {
    // CURLUSESSL_ALL fails the transfer instead of falling back to plain FTP when the server
    // refuses TLS.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!t.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.caFile.c_str());
  }
  const CURLcode result = curl_easy_perform(c);  // disconnects when the handle goes, whatever happened
  if (result == CURLE_OK) return {};
  std::string failure = FailureText(c, result, error, t);
  long sentBytes = 0;
  curl_off_t uploaded = 0;
  // Bytes sent decide whether a partial ~ file may exist on the server.
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  sentBytes = static_cast<long>(uploaded);
  if (result == CURLE_ABORTED_BY_CALLBACK || result == CURLE_OPERATION_TIMEDOUT || sentBytes > 0) {
    // What was sent of N~ is removed in a short session of its own (best effort: the name is never N).
    std::unique_ptr<CURL, void (*)(CURL*)> cleanup(curl_easy_init(), curl_easy_cleanup);
    if (cleanup) {
      CURL* d = cleanup.get();
      // QUOTE runs right after the login, before any CWD: the path is the folder's.
      std::string remote = t.dir;
      while (!remote.empty() && remote.back() == '/') remote.pop_back();
      remote = (remote.empty() ? "" : remote + "/") + name + "~";
      struct curl_slist* dele = curl_slist_append(nullptr, ("DELE " + remote).c_str());
      std::unique_ptr<curl_slist, void (*)(curl_slist*)> deleGuard(dele, curl_slist_free_all);
      // The URL is the server root with NOBODY set, so the session only logs in, runs DELE and
      // transfers no data.
      const std::string dirUrl = fmt::format("ftp://{}:{}/", host, t.port);
      curl_easy_setopt(d, CURLOPT_URL, dirUrl.c_str());
      curl_easy_setopt(d, CURLOPT_USERNAME, t.user.c_str());
      curl_easy_setopt(d, CURLOPT_PASSWORD, t.password.c_str());
      curl_easy_setopt(d, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(d, CURLOPT_QUOTE, dele);
      // Limits are capped at 10 s to connect and 15 s in all, so an unreachable server holds the
      // user only briefly after the failure.
      curl_easy_setopt(d, CURLOPT_CONNECTTIMEOUT, std::min(t.connectSeconds, 10L));
      curl_easy_setopt(d, CURLOPT_TIMEOUT, std::min(t.totalSeconds, 15L));
      curl_easy_setopt(d, CURLOPT_NOSIGNAL, 1L);
      if (tls) {
        curl_easy_setopt(d, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        if (!t.caFile.empty()) curl_easy_setopt(d, CURLOPT_CAINFO, t.caFile.c_str());
      }
      // The result is ignored; the failure of the upload is what is returned.
      curl_easy_perform(d);
    }
  }
  return failure;
}

bool UploadExport(const TFtpTarget& target, const std::string& localFile, const TUploadRunner& run) {
  std::string failure;
  // A runner, such as the one with the progress window, replaces the direct call under the wait
  // guard.
  if (run) {
    failure = run(target, localFile);
  } else {
    TWaitGuard wait;
    failure = UploadFile(target, localFile);
  }
  // Every attempt is logged with its outcome, success or failure, before the user is told.
  RecordUpload(target, localFile, failure);
  if (failure.empty()) {
    ShowInfo("Заявка сохранена на сервер FTP.");
    return true;
  }
  ShowError("Неудачная попытка отправки файла на сервер. " + failure);
  return false;
}

}  // namespace kvf
