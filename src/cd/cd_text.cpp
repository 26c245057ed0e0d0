#include "cd/cd_text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kPackTitle = 0x80;    // the first of the text packs, 0x80..0x85
constexpr uint8_t kPackMessage = 0x85;  // the last
constexpr uint8_t kPackGenre = 0x87;

// The entry field of text pack type 0x80 + i.
std::string CdTextEntry::* const kFields[] = {&CdTextEntry::title,    &CdTextEntry::performer,
                                              &CdTextEntry::songwriter, &CdTextEntry::composer,
                                              &CdTextEntry::arranger, &CdTextEntry::message};

int Block(const uint8_t* pack) { return (pack[3] >> 4) & 7; }
bool DoubleByte(const uint8_t* pack) { return (pack[3] & 0x80) != 0; }
int PackTrack(const uint8_t* pack) { return pack[1] & 0x7F; }
int CharsBefore(const uint8_t* pack) { return pack[3] & 0x0F; }

// ISO-8859-1 to UTF-8; control characters are left out.
std::string Utf8(const std::string& latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (const char ch : latin1) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The strings of one text pack type, put together pack by pack.
class Strings {
 public:
  explicit Strings(std::string CdTextEntry::*field) : field_(field) {}

  void Add(const uint8_t* pack, CdText* out) {
    // A pack goes on with the string of the one before only when nothing was lost
    // between them; else the string it finishes is incomplete and is dropped.
    const bool follows = started_ && pack[2] == static_cast<uint8_t>(lastseq_ + 1) && PackTrack(pack) == track_ &&
                         std::min<int64_t>(chars_, 15) == CharsBefore(pack);
    if (!follows) {
      started_ = true;
      track_ = PackTrack(pack);
      chars_ = CharsBefore(pack);
      whole_ = chars_ == 0;
      text_.clear();
    }
    lastseq_ = pack[2];
    for (int k = 4; k < 16; ++k) {
      if (pack[k] == 0) {
        Finish(out);
      } else {
        text_.push_back(static_cast<char>(pack[k]));
        ++chars_;
      }
    }
  }

 private:
  void Finish(CdText* out) {
    if (whole_ && track_ < kCdTextTracks) {
      std::string& to = out->tracks[static_cast<size_t>(track_)].*field_;
      if (text_ == "\t")
        to = track_ > 0 ? out->tracks[static_cast<size_t>(track_) - 1].*field_ : std::string();
      else
        to = Utf8(text_);
    }
    ++track_;
    chars_ = 0;
    whole_ = true;
    text_.clear();
  }

  std::string CdTextEntry::*field_;
  bool started_ = false;
  uint8_t lastseq_ = 0;
  int track_ = 0;       // the track of the string being put together
  int64_t chars_ = 0;   // its characters so far, those of packs before included
  bool whole_ = true;   // false: its start was in a pack that was lost
  std::string text_;    // its bytes so far
};

// The genre packs: a two-byte genre code, then a text of its own.
class Genre {
 public:
  void Add(const uint8_t* pack) {
    if (broken_) return;
    const bool follows = started_ ? pack[2] == static_cast<uint8_t>(lastseq_ + 1)
                                  : PackTrack(pack) == 0 && CharsBefore(pack) == 0;
    if (!follows) {
      broken_ = true;
      return;
    }
    started_ = true;
    lastseq_ = pack[2];
    bytes_.append(reinterpret_cast<const char*>(pack + 4), 12);
  }
  std::string Text() const {
    if (bytes_.size() < 2) return {};
    const int code = (static_cast<uint8_t>(bytes_[0]) << 8) | static_cast<uint8_t>(bytes_[1]);
    const size_t end = bytes_.find('\0', 2);
    const std::string own = end == std::string::npos ? std::string() : Utf8(bytes_.substr(2, end - 2));
    return own.empty() ? CdTextGenreName(code) : own;
  }

 private:
  bool started_ = false, broken_ = false;
  uint8_t lastseq_ = 0;
  std::string bytes_;
};

}  // namespace

uint16_t CdTextCrc(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (const uint8_t b : bytes) {
    crc = static_cast<uint16_t>(crc ^ (b << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return static_cast<uint16_t>(~crc);
}

bool ParseCdText(std::span<const uint8_t> received, CdText* out, int* badpacks) {
  *out = CdText{};
  if (badpacks != nullptr) *badpacks = 0;
  if (received.size() < 4) return false;
  const int32_t length = (received[0] << 8) | received[1];
  const size_t bytes = std::min<size_t>(length > 2 ? static_cast<size_t>(length - 2) : 0, received.size() - 4);
  std::vector<Strings> strings;
  for (std::string CdTextEntry::*field : kFields) strings.emplace_back(field);
  Genre genre;
  bool doublebyte = false;
  for (size_t at = 4; at + kCdTextPackBytes <= 4 + bytes; at += kCdTextPackBytes) {
    const uint8_t* pack = received.data() + at;
    const uint16_t crc = static_cast<uint16_t>((pack[16] << 8) | pack[17]);
    if (CdTextCrc(std::span<const uint8_t>(pack, 16)) != crc) {
      if (badpacks != nullptr) ++*badpacks;
      continue;
    }
    if (Block(pack) != 0 || (pack[1] & 0x80) != 0) continue;
    if (DoubleByte(pack)) doublebyte = true;
    if (pack[0] >= kPackTitle && pack[0] <= kPackMessage)
      strings[pack[0] - kPackTitle].Add(pack, out);
    else if (pack[0] == kPackGenre)
      genre.Add(pack);
  }
  if (doublebyte) {
    *out = CdText{};
    return false;
  }
  out->genre = genre.Text();
  return !out->Empty();
}

const char* CdTextGenreName(int code) {
  static const char* const kNames[] = {
      "Adult Contemporary", "Alternative Rock", "Childrens Music", "Classical",
      "Contemporary Christian", "Country", "Dance", "Easy Listening", "Erotic", "Folk",
      "Gospel", "Hip Hop", "Jazz", "Latin", "Musical", "New Age", "Opera", "Operetta",
      "Pop Music", "Rap", "Reggae", "Rock Music", "Rhythm & Blues", "Sound Effects",
      "Spoken Word", "World Music"};
  constexpr int kFirst = 2;
  const int i = code - kFirst;
  return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "";
}
