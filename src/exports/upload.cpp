#include "exports/upload.h"

#include <cstdio>
#include <curl/curl.h>
#include <filesystem>
#include <fmt/format.h>
#include <memory>

#include "core/prompts.h"
#include "exports/export_log.h"

namespace kvf {
namespace {

struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~TCurlGlobal() { curl_global_cleanup(); }
};

// Each path component of the remote folder, escaped for the URL.
std::string EscapedPath(CURL* curl, const std::string& dir) {
  std::string path;
  size_t start = 0;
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

}  // namespace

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
  const auto size = std::filesystem::file_size(localFile, ec);

  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return "Не удается создать соединение FTP";
  CURL* c = curl.get();
  const std::string name = std::filesystem::path(localFile).filename().string();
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
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, t.connectSeconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, t.stallSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (tls) {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!t.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.caFile.c_str());
  }
  const CURLcode result = curl_easy_perform(c);  // disconnects when the handle goes, whatever happened
  if (result == CURLE_OK) return {};
  return error[0] ? std::string(error) : std::string(curl_easy_strerror(result));
}

bool UploadExport(const TFtpTarget& target, const std::string& localFile) {
  std::string failure;
  {
    TWaitGuard wait;
    failure = UploadFile(target, localFile);
  }
  RecordUpload(target, localFile, failure);
  if (failure.empty()) {
    ShowInfo("Заявка сохранена на сервер FTP.");
    return true;
  }
  ShowError("Неудачная попытка отправки файла на сервер. " + failure);
  return false;
}

}  // namespace kvf
