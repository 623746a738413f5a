#pragma once
// TSpecStream: the in-memory record stream every document and every in-memory
// copy is written to. Values carry no tags: a reader reads the same sequence of
// kinds the writer wrote. A string is a 32-bit length and Windows-1251 bytes;
// every other value is a 16-byte block (type code, six reserved bytes, value).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "core/file_io.h"
#include "core/money.h"
#include "core/spec_stream_format.h"

namespace kvf {

enum class TValueKind { Str, Int, Byte, Bool, Float, Date, Money };

// One value of a stream in the caller's field type.
struct TSpecValue {
  TValueKind kind = TValueKind::Int;
  std::string text;     // Str (UTF-8)
  int64_t integer = 0;  // Int, Byte, Bool (0 or -1), Money (raw 1/10 000)
  double real = 0;      // Float, Date
};

// The bytes of a stream: grown without being zeroed first, so a value is
// written straight into its place.
class TStreamBytes {
 public:
  TStreamBytes() = default;
  explicit TStreamBytes(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  TStreamBytes(TStreamBytes&& other) noexcept
      : buf_(std::move(other.buf_)), size_(std::exchange(other.size_, 0)), cap_(std::exchange(other.cap_, 0)) {}
  TStreamBytes& operator=(TStreamBytes&& other) noexcept {
    buf_ = std::move(other.buf_);
    size_ = std::exchange(other.size_, 0);
    cap_ = std::exchange(other.cap_, 0);
    return *this;
  }
  size_t size() const { return size_; }
  const char* data() const { return buf_.get(); }
  char* data() { return buf_.get(); }
  std::string_view view() const { return {buf_.get(), size_}; }
  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > cap_) Reallocate(n);
  }
  // n more bytes at the end, left as they are for the caller to fill
  [[gnu::always_inline]] char* Extend(size_t n) {
    if (cap_ - size_ < n) Reallocate(std::max(size_ + n, cap_ + cap_ / 2 + 64));
    char* at = buf_.get() + size_;
    size_ += n;
    return at;
  }
  void append(const char* bytes, size_t n) {
    if (n > 0) std::memcpy(Extend(n), bytes, n);
  }
  void resize(size_t n) {  // new bytes are zero
    if (n > size_) std::memset(Extend(n - size_), 0, n - size_);
    size_ = n;
  }
  void EraseFront(size_t n) {
    if (n >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(buf_.get(), buf_.get() + n, size_ - n);
    size_ -= n;
  }

 private:
  [[gnu::noinline]] void Reallocate(size_t capacity) {
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(bigger.get(), buf_.get(), size_);
    buf_ = std::move(bigger);
    cap_ = capacity;
  }
  std::unique_ptr<char[]> buf_;
  size_t size_ = 0, cap_ = 0;
};

class TPieceWriter;

class TSpecStream {
 public:
  TSpecStream();
  explicit TSpecStream(std::string_view bytes);

  TSpecStream(TSpecStream&&) noexcept;
  TSpecStream& operator=(TSpecStream&&) noexcept;
  ~TSpecStream();

  // The bytes of a stream in memory (not of one read from a file).
  std::string_view Bytes() const { return data_.view(); }
  size_t Size() const { return static_cast<size_t>(End()); }
  size_t Position() const { return static_cast<size_t>(base_ + pos_); }
  void Seek(size_t pos);
  size_t Remaining() const { return static_cast<size_t>(End() - base_ - pos_); }
  void Clear();
  void Reserve(size_t bytes) { data_.reserve(bytes); }

  void Write(const void* bytes, size_t count);
  // Reads up to `count` bytes; returns how many arrived.
  size_t Read(void* bytes, size_t count);

  void WriteValue(const TSpecValue& value);
  // Reads one value of the expected kind. Any read past the end of the stream
  // raises EKvfError: a string whose length or text is cut short ("Ошибка чтения
  // строки из потока!..."), a block that can't be read in full. A negative string
  // length and a block whose code does not convert to the kind raise it too.
  TSpecValue ReadValue(TValueKind kind);

  void WriteStr(std::string_view utf8);
  [[gnu::always_inline]] void WriteInt(int32_t value) { WriteBlock(stream_code::kInt, value); }
  [[gnu::always_inline]] void WriteByte(uint8_t value) { WriteBlock(stream_code::kByte, value); }
  [[gnu::always_inline]] void WriteBool(bool value) { WriteBlock(stream_code::kBool, static_cast<int16_t>(value ? -1 : 0)); }
  [[gnu::always_inline]] void WriteFloat(double value) { WriteBlock(stream_code::kFloat, value); }
  [[gnu::always_inline]] void WriteDate(TDateTime value) { WriteBlock(stream_code::kDate, value); }
  [[gnu::always_inline]] void WriteMoney(TMoney value) { WriteBlock(stream_code::kMoney, value.Raw()); }
  // Every line followed by CR LF, as one Str; an empty list is the empty Str.
  void WriteLines(const std::vector<std::string>& lines);

  std::string ReadStr();
  // The same into `into`, whose buffer is reused (records read in place).
  void ReadStr(std::string& into);
  // The value as written is read here; another numeric code is converted
  // (ReadValue) out of line.
  int32_t ReadInt() {
    if (const char* v = ExpectBlock(stream_code::kInt)) return Peek<int32_t>(v);
    return ConvertInt();
  }
  uint8_t ReadByte();
  bool ReadBool() {
    if (const char* v = ExpectBlock(stream_code::kBool)) return Peek<int16_t>(v) != 0;
    return ConvertBool();
  }
  double ReadFloat() {
    if (const char* v = ExpectBlock(stream_code::kFloat)) return Peek<double>(v);
    return ConvertFloat();
  }
  float ReadSingle() { return static_cast<float>(ReadFloat()); }  // a Float read into a 4-byte field
  TDateTime ReadDate();
  TMoney ReadMoney() {
    if (const char* v = ExpectBlock(stream_code::kMoney)) return TMoney::FromRaw(Peek<int64_t>(v));
    return ConvertMoney();
  }
  std::vector<std::string> ReadLines();  // split at CR LF, lone CR, lone LF

  // The smallest sizes a value takes in the stream, for ReadCount.
  static constexpr size_t kValueSize = 16;   // any non-string value
  static constexpr size_t kMinStrSize = 4;   // the empty string
  // A record count that the rest of the stream can hold at all, each record
  // taking at least `minRecordBytes`; anything else raises EKvfError naming
  // `what`. Guards loaders against runaway allocations and loops.
  int32_t ReadCount(size_t minRecordBytes, std::string_view what);

  // True when the stream at the read position holds the string `text` (as
  // WriteStr wrote it); the position does not move.
  bool StartsWithStr(std::string_view text) const;

  // Reading a file: the stream reads it piece by piece as the reader goes on
  // (a large order is never whole in memory), read-only. Saving writes the
  // bytes of a stream in memory, replacing the file atomically.
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path) const;
  // Writing a file piece by piece: from here on what is written goes, a
  // megabyte at a time, into a temporary beside the file (the stream never
  // holds the whole document); CommitFile puts it in the file's place
  // atomically. Write-only and forward-only: going back before the piece in
  // memory is an error. The pieces are written by a thread of their own while
  // the next ones are made; a failure to write is raised by a later write or
  // by CommitFile. A stream destroyed before CommitFile leaves the file as it
  // was.
  void CreateFile(const std::filesystem::path& path);
  void CommitFile();

 private:
  // A value block: its code, zeros, the value's bytes, zeros. Appending (the
  // usual case) writes it as two words of known size.
  template <typename T>
  [[gnu::always_inline]] void WriteBlock(uint16_t code, T value) {
    static_assert(sizeof(T) <= 8 && std::is_trivially_copyable_v<T>);
    if (pos_ == data_.size() && !file_) {
      const uint64_t head = code;
      uint64_t body = 0;
      std::memcpy(&body, &value, sizeof value);
      char* block = data_.Extend(stream_code::kBlockSize);
      std::memcpy(block, &head, sizeof head);
      std::memcpy(block + 8, &body, sizeof body);
      pos_ += stream_code::kBlockSize;
      if (sink_ && data_.size() >= kPiece) Spill();
      return;
    }
    WriteBlockAt(code, &value, sizeof value);
  }
  void WriteBlockAt(uint16_t code, const void* value, size_t size);
  static constexpr size_t kPiece = 1 << 20;  // handed to the file being written at a time
  template <typename T>
  static T Peek(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  // The block at the read position when it is whole and carries `code`: the
  // value bytes, with the position moved past the block; null otherwise.
  const char* ExpectBlock(uint16_t code) {
    if (!Ensure(stream_code::kBlockSize)) return nullptr;
    const char* block = data_.data() + pos_;
    if (Peek<uint16_t>(block) != code) return nullptr;
    pos_ += stream_code::kBlockSize;
    return block + 8;
  }
  int32_t ConvertInt();
  bool ConvertBool();
  double ConvertFloat();
  TMoney ConvertMoney();
  uint64_t End() const;
  // True when `n` bytes from the read position are in data_ (read from the
  // file when it is one); false when the stream ends before.
  bool Ensure(size_t n) const { return pos_ + n <= data_.size() || Refill(n); }
  bool Refill(size_t n) const;
  void Spill();  // hands the bytes in memory to the file being written once they are many
  // In memory: the bytes. From a file: a window of it starting at file offset base_;
  // to a file: what follows the first base_ bytes, not yet handed on.
  mutable TStreamBytes data_;
  mutable size_t pos_ = 0;  // in data_
  mutable uint64_t base_ = 0;
  mutable uint64_t fileEnd_ = 0;
  std::unique_ptr<TReadFile> file_;
  std::unique_ptr<TPieceWriter> sink_;  // written to; base_ is what it has already
};

// Splits a text into lines at CR LF, lone CR and lone LF; a last terminator adds no line.
std::vector<std::string> SplitLines(std::string_view text);

// Version labels "DD.MM.YYYY" compare by the key Y*365 + M*31 + D, not by the
// calendar. A piece that is missing or not a number raises EKvfError.
int64_t VersionKey(std::string_view label);
bool IsVersionOlder(std::string_view a, std::string_view b);
bool IsVersionNotOlder(std::string_view a, std::string_view b);

}  // namespace kvf
