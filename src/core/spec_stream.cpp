/*
 * Implements TSpecStream in three modes: bytes in memory, a file read through a sliding window
 * (file_), and a file written in pieces handed to a background thread (sink_). Every non-string
 * value is a 16-byte block with its 16-bit code at offset 0 and its value at offset 8. A string is
 * an int32 length followed by Windows-1251 bytes. A read takes the fast path when the block
 * carries the expected code; any other code goes through ReadValue, BlockNumber and ToInteger.
 * Files are read after LoadFromFile, or written between CreateFile and CommitFile.
 */
#include "core/spec_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>

#include "core/cp1251.h"
#include "core/error.h"
#include "core/file_io.h"
#include "core/serial_worker.h"
#include "core/spec_stream_format.h"

namespace kvf {
namespace {

using namespace stream_code;

// Copies through memcpy, so a value at any alignment inside the buffer is read without aliasing
// problems.
template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The value of a block as a number; `isReal` tells whether it has a fraction part
// that an integer target must round.
struct TBlockNumber {
  long double value = 0;
  bool isReal = false;
};

// The code is in the block's first two bytes and the value starts at byte 8. A Bool becomes -1 or
// 0, and an unknown code, including kNull, raises EKvfError.
TBlockNumber BlockNumber(const unsigned char* block) {
  const uint16_t code = Load<uint16_t>(block);
  const unsigned char* v = block + 8;
  switch (code) {
    case kEmpty: return {0, false};
    case kSmallInt: return {static_cast<long double>(Load<int16_t>(v)), false};
    case kInt: return {static_cast<long double>(Load<int32_t>(v)), false};
    case kSingle: return {static_cast<long double>(Load<float>(v)), true};
    case kFloat:
    case kDate: return {static_cast<long double>(Load<double>(v)), true};
    case kMoney: return {static_cast<long double>(Load<int64_t>(v)) / TMoney::kScale, true};
    case kBool: return {Load<int16_t>(v) != 0 ? -1.0L : 0.0L, false};
    case kShortInt: return {static_cast<long double>(Load<int8_t>(v)), false};
    case kByte: return {static_cast<long double>(Load<uint8_t>(v)), false};
    case kWord: return {static_cast<long double>(Load<uint16_t>(v)), false};
    case kLongWord: return {static_cast<long double>(Load<uint32_t>(v)), false};
    case kInt64: return {static_cast<long double>(Load<int64_t>(v)), false};
    default:
      throw EKvfError(fmt::format("Неверный тип значения в потоке: {}", code));
  }
}

// Rejects NaN and infinity, rounds a real value by RoundHalfEven, then checks the range. For a
// Byte, 254.5 gives 254, while 255.5 rounds to 256 and is refused.
int64_t ToInteger(const TBlockNumber& n, long double lo, long double hi) {
  if (!std::isfinite(static_cast<double>(n.value)))
    throw EKvfError("Неверное числовое значение в потоке");
  // An integer code already holds a whole number, so the cast loses nothing.
  const int64_t v = n.isReal ? RoundHalfEven(n.value) : static_cast<int64_t>(n.value);
  if (v < lo || v > hi) throw EKvfError(fmt::format("Значение {} вне допустимого диапазона", v));
  return v;
}

}  // namespace

// The pieces of a file being written go to the disk from a thread of their
// own, one piece written while the next is made. The buffers go round: the
// stream's, the one waiting, the one being written.
class TPieceWriter {
 public:
  // The worker's callback writes each posted buffer through file_, which must therefore outlive
  // the worker.
  explicit TPieceWriter(std::unique_ptr<TAtomicFile> file)
      : file_(std::move(file)), worker_([this](TStreamBytes& piece) { file_->Write(piece.view()); }, 1, true) {}
  // A file not committed is dropped with its temporary.

  // Takes the bytes of `piece` to be written and leaves it an empty buffer.
  void Hand(TStreamBytes& piece) {
    // The buffer is moved to the worker. A buffer the worker has finished with is taken back for
    // reuse, keeping its capacity, and clear() empties it either way.
    worker_.Post(std::move(piece));
    if (auto spare = worker_.TakeDone())
      piece = std::move(*spare);
    else
      piece = TStreamBytes();
    piece.clear();
  }

  // Waits for every piece, then puts the file in its place.
  void Commit() {
    // Finish must come first: committing before every piece is written would put a truncated file
    // in place.
    worker_.Finish();
    file_->Commit();
  }

 private:
  std::unique_ptr<TAtomicFile> file_;
  // Members are destroyed in reverse order, so the worker stops before the file it writes to goes
  // away.
  TSerialWorker<TStreamBytes> worker_;  // after the file it writes
};

TSpecStream::TSpecStream() = default;
TSpecStream::TSpecStream(std::string_view bytes) : data_(bytes) {}
TSpecStream::TSpecStream(TSpecStream&&) noexcept = default;
TSpecStream& TSpecStream::operator=(TSpecStream&&) noexcept = default;
TSpecStream::~TSpecStream() = default;

// While writing, base_ counts the bytes already handed on, so the end is base_ plus what is still
// held.
uint64_t TSpecStream::End() const { return file_ ? fileEnd_ : base_ + data_.size(); }

// Going back before base_ while writing is refused, because those bytes have left memory. A
// position past the end is clamped to End.
void TSpecStream::Seek(size_t pos) {
  if (sink_ && pos < base_) throw EKvfError("Поток записи файла не возвращается к уже записанному");
  const uint64_t to = std::min<uint64_t>(pos, End());
  if (to >= base_ && to <= base_ + data_.size()) {
    pos_ = static_cast<size_t>(to - base_);
  } else {  // outside the window of a file: read from there on
    // Reading a file: if the window is at 0–1 MB and Seek(3 MB) is called, the window is dropped
    // and base_ becomes 3 MB. The next Ensure reads from there.
    data_.clear();
    base_ = to;
    pos_ = 0;
  }
}

void TSpecStream::Clear() {
  file_.reset();
  sink_.reset();
  data_.clear();
  pos_ = 0;
  base_ = fileEnd_ = 0;
}

// Fails without touching the window when there is no file or fewer than n bytes remain before
// fileEnd_.
bool TSpecStream::Refill(size_t n) const {
  if (!file_ || n > End() - base_ - pos_) return false;
  // the window moves on: what was read goes, at least 1 MB more comes
  constexpr size_t kWindow = 1 << 20;
  // Bytes already read are discarded, so the window starts at the read position.
  data_.EraseFront(pos_);
  base_ += pos_;
  pos_ = 0;
  const size_t have = data_.size();
  // Asks for at least 1 MB, but never past fileEnd_. With 224 KB still held and 10 MB remaining,
  // 800 KB more are read.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kWindow), fileEnd_ - base_));
  data_.Extend(want - have);  // filled by the read, not zeroed first
  size_t got = 0;
  try {
    got = file_->ReadAt(base_ + have, data_.data() + have, want - have);
  } catch (...) {
    // Extend left those bytes uninitialised, so they are cut off again before the exception
    // escapes.
    data_.resize(have);  // nothing unread is left in the window
    throw;
  }
  data_.resize(have + got);
  // A short read lowers fileEnd_, so later Ensure calls stop at the bytes that really exist.
  if (have + got < want) fileEnd_ = base_ + data_.size();  // the file shrank meanwhile
  return n <= data_.size();
}

// At the end the bytes are appended. Elsewhere they overwrite, and a write running past the end
// grows data_ with zeros.
void TSpecStream::Write(const void* bytes, size_t count) {
  if (file_) throw EKvfError("Поток файла открыт только для чтения");
  if (pos_ == data_.size()) {
    data_.append(static_cast<const char*>(bytes), count);
  } else {
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, bytes, count);
  }
  pos_ += count;
  if (sink_) Spill();
}

// Hands data_ on only when it holds at least kPiece bytes and the position is at its end. While an
// earlier spot is being overwritten, everything stays in memory.
void TSpecStream::Spill() {
  if (data_.size() < kPiece || pos_ != data_.size()) return;
  const size_t handed = data_.size();
  sink_->Hand(data_);
  data_.reserve(kPiece + 4096);
  // data_ is now the recycled buffer, and base_ absorbs the bytes handed on.
  base_ += handed;
  pos_ = 0;
}

// If Ensure fails because the file proved shorter, the read returns only the bytes still in the
// window.
size_t TSpecStream::Read(void* bytes, size_t count) {
  size_t n = count < Remaining() ? count : Remaining();
  if (!Ensure(n)) n = data_.size() - pos_;
  std::memcpy(bytes, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

// The slow path behind WriteBlock, for overwriting or for a read-only file, where Write then
// raises. The block starts zeroed so its padding is always zero.
void TSpecStream::WriteBlockAt(uint16_t code, const void* value, size_t size) {
  unsigned char block[kBlockSize] = {};
  std::memcpy(block, &code, sizeof code);
  std::memcpy(block + 8, value, size);
  Write(block, sizeof block);
}

// Int and Byte are narrowed by a plain cast, with no range check.
void TSpecStream::WriteValue(const TSpecValue& value) {
  switch (value.kind) {
    case TValueKind::Str: WriteStr(value.text); break;
    case TValueKind::Int: WriteInt(static_cast<int32_t>(value.integer)); break;
    case TValueKind::Byte: WriteByte(static_cast<uint8_t>(value.integer)); break;
    case TValueKind::Bool: WriteBool(value.integer != 0); break;
    case TValueKind::Float: WriteFloat(value.real); break;
    case TValueKind::Date: WriteDate(value.real); break;
    case TValueKind::Money: WriteMoney(TMoney::FromRaw(value.integer)); break;
  }
}

TSpecValue TSpecStream::ReadValue(TValueKind kind) {
  TSpecValue result;
  result.kind = kind;
  if (kind == TValueKind::Str) {
    result.text = ReadStr();
    return result;
  }
  unsigned char block[kBlockSize] = {};
  const size_t at = Position();
  if (Read(block, sizeof block) != sizeof block)
    throw EKvfError(fmt::format("Неожиданный конец потока: значение в позиции {} не дочитано", at));
  // Null is refused here, before any conversion to the expected kind.
  if (Load<uint16_t>(block) == kNull) throw EKvfError("Пустое значение (Null) в потоке");
  const TBlockNumber n = BlockNumber(block);
  switch (kind) {
    case TValueKind::Int: result.integer = ToInteger(n, INT32_MIN, INT32_MAX); break;
    case TValueKind::Byte: result.integer = ToInteger(n, 0, 255); break;
    // Any non-zero number reads as true, stored as -1.
    case TValueKind::Bool: result.integer = n.value != 0 ? -1 : 0; break;
    case TValueKind::Float:
    case TValueKind::Date: result.real = static_cast<double>(n.value); break;
    case TValueKind::Money:
      // A Money block keeps its raw scaled integer exactly. Any other code is converted from a
      // double, and values that are non-finite or larger in magnitude than the bound are refused.
      if (Load<uint16_t>(block) == kMoney) {
        result.integer = Load<int64_t>(block + 8);
      } else {
        if (!std::isfinite(static_cast<double>(n.value)) || std::fabs(static_cast<double>(n.value)) > 9.2e14)
          throw EKvfError("Неверное денежное значение в потоке");
        result.integer = TMoney::FromDouble(static_cast<double>(n.value)).Raw();
      }
      break;
    case TValueKind::Str: break;
  }
  return result;
}

// Only appending to memory or a piece converts straight into data_. Other positions use a
// temporary string.
void TSpecStream::WriteStr(std::string_view utf8) {
  if (file_) throw EKvfError("Поток файла открыт только для чтения");
  if (pos_ == data_.size()) {  // appending: converted in place, the length set after
    const size_t at = data_.size();
    // Reserves the length word plus the UTF-8 size. "Ёж" is 4 UTF-8 bytes and becomes 2
    // Windows-1251 bytes, so 8 bytes are reserved and the resize trims them to 6.
    char* length = data_.Extend(sizeof(int32_t) + utf8.size());  // never more bytes than the UTF-8 has
    const char* end = WriteCp1251(length + sizeof(int32_t), utf8);
    const auto n = static_cast<int32_t>(end - length - sizeof(int32_t));
    std::memcpy(length, &n, sizeof n);
    data_.resize(at + sizeof(int32_t) + static_cast<size_t>(n));
    pos_ = data_.size();
    if (sink_) Spill();
    return;
  }
  const std::string bytes = Utf8ToCp1251(utf8);
  const auto n = static_cast<int32_t>(bytes.size());
  Write(&n, sizeof n);
  Write(bytes.data(), bytes.size());
}

// {"a","b"} becomes the single Str "a\r\nb\r\n".
void TSpecStream::WriteLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  WriteStr(text);
}

std::string TSpecStream::ReadStr() {
  std::string text;
  ReadStr(text);
  return text;
}

void TSpecStream::ReadStr(std::string& into) {
  int32_t n = 0;
  if (!Ensure(sizeof n)) {
    // Moves to the end before raising, so the next read also fails instead of using a partial
    // length.
    Seek(Size());
    throw EKvfError("Неожиданный конец потока при чтении длины строки");
  }
  std::memcpy(&n, data_.data() + pos_, sizeof n);  // one load, not a byte-wise copy
  pos_ += sizeof n;
  if (n < 0) throw EKvfError(fmt::format("Неверная длина строки в потоке: {}", n));
  if (n == 0) {
    into.clear();
    return;
  }
  // Never trust the length: reserve no more than the stream still holds.
  const size_t want = static_cast<size_t>(n);
  // A corrupt huge length is clamped to what remains, so it causes no huge read. The bytes read
  // are consumed even when the string is then reported as short.
  size_t got = want < Remaining() ? want : Remaining();
  if (!Ensure(got)) got = data_.size() - pos_;
  std::string_view bytes(data_.data() + pos_, got);
  pos_ += got;
  if (got < want)
    throw EKvfError(fmt::format("Ошибка чтения строки из потока!\r\nЗаказано: [{} символов], Считано: [{} символов]!",
                                want, got));
  // most stored strings are plain ASCII without a NUL: looked at eight bytes a step
  size_t plain = 0;
  for (; plain + 8 <= bytes.size(); plain += 8) {
    const uint64_t w = Peek<uint64_t>(bytes.data() + plain);
    // This expression is non-zero exactly when some byte of w is zero. Together with the high-bit
    // test, the loop stops at the first word holding a NUL or a non-ASCII byte.
    const uint64_t hasZero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    if ((w & 0x8080808080808080ull) != 0 || hasZero != 0) break;
  }
  while (plain < bytes.size() && bytes[plain] != '\0' && static_cast<unsigned char>(bytes[plain]) < 0x80) ++plain;
  if (plain == bytes.size()) {
    into.assign(bytes);
    return;
  }
  // Text with a non-ASCII byte or a NUL is cut at its first NUL and converted from Windows-1251 to
  // UTF-8.
  const size_t zero = bytes.find('\0', plain);  // the text ends at a NUL
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  AssignCp1251AsUtf8(into, bytes);
}

int32_t TSpecStream::ConvertInt() { return static_cast<int32_t>(ReadValue(TValueKind::Int).integer); }
// The fast path reads a kByte block directly. Any other code is converted and range-checked to
// 0–255.
uint8_t TSpecStream::ReadByte() {
  if (const char* v = ExpectBlock(kByte)) return Peek<uint8_t>(v);
  return static_cast<uint8_t>(ReadValue(TValueKind::Byte).integer);
}
bool TSpecStream::ConvertBool() { return ReadValue(TValueKind::Bool).integer != 0; }
double TSpecStream::ConvertFloat() { return ReadValue(TValueKind::Float).real; }
TDateTime TSpecStream::ReadDate() {
  if (const char* v = ExpectBlock(kDate)) return Peek<double>(v);
  return ReadValue(TValueKind::Date).real;
}
TMoney TSpecStream::ConvertMoney() { return TMoney::FromRaw(ReadValue(TValueKind::Money).integer); }
std::vector<std::string> TSpecStream::ReadLines() { return SplitLines(ReadStr()); }

// Compares both the length word and the bytes. Ensure may slide the file window, but the logical
// position stays the same.
bool TSpecStream::StartsWithStr(std::string_view text) const {
  const std::string bytes = Utf8ToCp1251(text);
  if (!Ensure(4 + bytes.size())) return false;
  int32_t n = 0;
  std::memcpy(&n, data_.data() + pos_, sizeof n);
  return n == static_cast<int32_t>(bytes.size()) && data_.view().substr(pos_ + 4, bytes.size()) == bytes;
}

// With 100 bytes left and minRecordBytes 16, at most 6 records fit, so a count of 7 raises. A
// negative count raises too.
int32_t TSpecStream::ReadCount(size_t minRecordBytes, std::string_view what) {
  const int32_t n = ReadInt();
  if (n < 0 || static_cast<size_t>(n) > Remaining() / minRecordBytes)
    throw EKvfError(fmt::format("Неверное число записей ({}): {}", what, n));
  return n;
}

// The file is opened before Clear, so a failed open leaves the current stream as it was.
void TSpecStream::LoadFromFile(const std::filesystem::path& path) {
  auto file = std::make_unique<TReadFile>(path);
  Clear();
  fileEnd_ = file->Size();
  file_ = std::move(file);
}

// Only a stream held wholly in memory can be saved this way.
void TSpecStream::SaveToFile(const std::filesystem::path& path) const {
  if (file_) throw EKvfError("Поток файла открыт только для чтения");
  if (sink_) throw EKvfError("Поток уже записывается в файл");
  WriteFileAtomic(path, data_.view());
}

// The temporary file is opened before Clear, as in LoadFromFile. The 4096 bytes of slack let a
// piece pass kPiece by one value without reallocating.
void TSpecStream::CreateFile(const std::filesystem::path& path) {
  auto sink = std::make_unique<TAtomicFile>(path);
  Clear();
  data_.reserve(kPiece + 4096);
  sink_ = std::make_unique<TPieceWriter>(std::move(sink));
}

// The last partial piece is handed on, then every write is awaited and the file committed. The
// stream ends up empty and back in memory mode.
void TSpecStream::CommitFile() {
  if (!sink_) throw EKvfError("Поток не записывается в файл");
  if (data_.size() > 0) sink_->Hand(data_);
  sink_->Commit();
  sink_.reset();
  Clear();
}

// "a\r\nb" gives ["a","b"] and "a\n\n" gives ["a",""]. CR LF counts as one break.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

int64_t VersionKey(std::string_view label) {
  int64_t pieces[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // start is past the end once the label has run out of pieces, so "05.03" raises on the third
    // piece.
    if (start > label.size()) throw EKvfError(fmt::format("Неверная метка версии '{}'", std::string(label)));
    const size_t dot = label.find('.', start);
    std::string_view piece = label.substr(start, dot == std::string_view::npos ? label.npos : dot - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    bool ok = !piece.empty() && piece.size() <= 9;
    // A lone sign leaves no digits, and the k < size test rejects it.
    size_t k = (ok && (piece[0] == '-' || piece[0] == '+')) ? 1 : 0;
    ok = ok && k < piece.size();
    int64_t v = 0;
    for (; ok && k < piece.size(); ++k) {
      if (piece[k] < '0' || piece[k] > '9') ok = false;
      else v = v * 10 + (piece[k] - '0');
    }
    if (!ok) throw EKvfError(fmt::format("Неверная метка версии '{}'", std::string(label)));
    pieces[i] = piece[0] == '-' ? -v : v;
    start = dot == std::string_view::npos ? label.size() + 1 : dot + 1;
  }
  // The first piece is the day. "05.03.2021" gives 2021*365 + 3*31 + 5 = 737763.
  return pieces[2] * 365 + pieces[1] * 31 + pieces[0];
}

bool IsVersionOlder(std::string_view a, std::string_view b) { return VersionKey(a) < VersionKey(b); }
bool IsVersionNotOlder(std::string_view a, std::string_view b) { return VersionKey(a) >= VersionKey(b); }

}  // namespace kvf
