// A read-only TagLib stream over a song's bytes in memory, for reading the tags of a
// song the song memory holds.
#pragma once

#include <taglib/tiostream.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

// The bytes are borrowed, so they must outlive the stream; the name is copied. Reads and seeks
// share pos_, and the writing calls do nothing.
class SpanStream final : public TagLib::IOStream {
 public:
  SpanStream(const char* name, std::span<const unsigned char> bytes) : name_(name), bytes_(bytes) {}
  TagLib::FileName name() const override { return name_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override {
    const std::size_t size = bytes_.size();
    // A seek may leave pos_ past the end; clamping it first keeps size - from from wrapping, and
    // such a read returns an empty vector. With 100 bytes and pos_ at 90, a request for 20 returns
    // 10.
    const std::size_t from = std::min(pos_, size);
    const std::size_t n = std::min<std::size_t>(length, size - from);
    pos_ = from + n;
    return TagLib::ByteVector(reinterpret_cast<const char*>(bytes_.data() + from),
                              static_cast<unsigned int>(n));
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return true; }
  void seek(long offset, Position p) override {
    // From the end, an offset of -128 lands 128 bytes before it. A target before the start becomes
    // 0.
    long base = p == Beginning ? 0 : p == Current ? static_cast<long>(pos_) : length();
    long to = base + offset;
    pos_ = to < 0 ? 0 : static_cast<std::size_t>(to);
  }
  long tell() const override { return static_cast<long>(pos_); }
  long length() override { return static_cast<long>(bytes_.size()); }
  void truncate(long) override {}

 private:
  std::string name_;
  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
};
