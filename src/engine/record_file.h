/*
 * Drives one field-list visit in either direction. Shared field-list code calls Str, Int, Records
 * and the rest with a field name, the value and its TKept. The writer or reader either moves that
 * value through TSpecStream or skips it. Both classes ignore the name argument, so the bytes are
 * the values alone in visiting order. Writer and reader must therefore be driven by the same field
 * list. kReads lets that shared code tell which direction it is running in.
 */
#pragma once
// The document files' writer and reader of the record field lists
// (engine/record_fields.h): a field is written when the current layout keeps it
// in the file and read when the file's layout does.
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/spec_stream.h"
#include "engine/record_fields.h"

namespace kvf {

class TRecordWriter {
 public:
  static constexpr bool kReads = false;
  explicit TRecordWriter(TSpecStream& s) : s_(s) {}

  void Str(const char*, const std::string& value, TKept kept) {
    if (Writes(kept)) s_.WriteStr(value);
  }
  void Int(const char*, int32_t value, TKept kept) {
    if (Writes(kept)) s_.WriteInt(value);
  }
  void Byte(const char*, uint8_t value, TKept kept) {
    if (Writes(kept)) s_.WriteByte(value);
  }
  void Bool(const char*, bool value, TKept kept) {
    if (Writes(kept)) s_.WriteBool(value);
  }
  void Float(const char*, float value, TKept kept) {
    if (Writes(kept)) s_.WriteFloat(value);
  }
  void Date(const char*, TDateTime value, TKept kept) {
    if (Writes(kept)) s_.WriteDate(value);
  }
  void Money(const char*, const TMoney& value, TKept kept) {
    if (Writes(kept)) s_.WriteMoney(value);
  }
  void Lines(const char*, const std::vector<std::string>& value, TKept kept) {
    if (Writes(kept)) s_.WriteLines(value);
  }
  template <class F>
  void Record(const char*, F fill) {
    // A nested record adds no bytes of its own: its fields follow inline in the stream.
    fill(*this);
  }
  template <class T, class F>
  void Records(const char*, const std::vector<T>& items, size_t, const char*, F fill) {
    // The count is written whatever the fields' TKept, so a reader of any layout can always find
    // where the list ends.
    s_.WriteInt(static_cast<int32_t>(items.size()));
    for (const T& item : items) {
      // Pointer-like elements, such as unique_ptr, are dereferenced so that fill always receives
      // the record object itself.
      if constexpr (requires { *item; })
        fill(*item, *this);
      else
        fill(item, *this);
    }
  }
  template <class T, class Make, class F>
  void Optional(const char*, const std::unique_ptr<T>& item, Make, F fill) {
    // The presence flag is always written; the record's fields follow only when it exists.
    s_.WriteBool(item != nullptr);
    if (item) fill(static_cast<const T&>(*item), *this);
  }

 private:
  // A default-constructed TRecordLayout is the layout being written, as opposed to the reader's
  // layout taken from the file.
  static bool Writes(TKept kept) { return kept.InFile(TRecordLayout()); }
  TSpecStream& s_;
};

class TRecordReader {
 public:
  static constexpr bool kReads = true;
  TRecordReader(TSpecStream& s, const TRecordLayout& layout) : s_(s), layout_(layout) {}

  // Whether a field kept so is in this file.
  bool Reads(TKept kept) const { return kept.InFile(layout_); }

  void Str(const char*, std::string& value, TKept kept) {
    if (Reads(kept)) s_.ReadStr(value);
  }
  void Int(const char*, int32_t& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadInt();
  }
  void Byte(const char*, uint8_t& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadByte();
  }
  void Bool(const char*, bool& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadBool();
  }
  void Float(const char*, float& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadSingle();
  }
  void Date(const char*, TDateTime& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadDate();
  }
  void Money(const char*, TMoney& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadMoney();
  }
  void Lines(const char*, std::vector<std::string>& value, TKept kept) {
    if (Reads(kept)) value = s_.ReadLines();
  }
  template <class F>
  void Record(const char*, F fill) {
    // As in the writer, the nested fields are read inline with no framing.
    fill(*this);
  }
  // The records are made anew: a layout that lacks a field leaves its default.
  template <class T, class F>
  void Records(const char*, std::vector<T>& items, size_t minBytes, const char* what, F fill) {
    // minBytes and what are passed on to ReadCount with the count it reads.
    const int32_t n = s_.ReadCount(minBytes, what);
    // Existing items are dropped first, so a list is never appended to what it held before.
    items.clear();
    items.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {  // each made and filled while it is at hand
      if constexpr (requires { *items.back(); }) {
        // For pointer elements, a new object of the pointee type is made before fill sees it.
        fill(*items.emplace_back(std::make_unique<typename T::element_type>()), *this);
      } else {
        // The reference from emplace_back is used at once, before the next emplace_back could
        // reallocate and invalidate it.
        fill(items.emplace_back(), *this);
      }
    }
  }
  template <class T, class Make, class F>
  void Optional(const char*, std::unique_ptr<T>& item, Make make, F fill) {
    // Reset comes before the flag is read, so a false flag leaves the pointer null rather than
    // holding a stale record.
    item.reset();
    if (!s_.ReadBool()) return;
    item = make();
    fill(*item, *this);
  }
  // Any field list can stop a read with an EKvfError carrying text.
  [[noreturn]] void Fail(const std::string& text) const { throw EKvfError(text); }

 private:
  TSpecStream& s_;
  const TRecordLayout& layout_;
};

}  // namespace kvf
