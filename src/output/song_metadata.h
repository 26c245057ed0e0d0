// The tags of a song that its converted file carries: the texts, the numbers, the
// ReplayGain values and the front cover. The decoders read them from the song
// (decoders/song_metadata_reader.h); the output stage writes them into the file it
// converted the song to, once the file is closed (WriteSongMetadata).
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct SongMetadata {
  std::string title, artist, album, albumartist, date, genre, composer, comment;
  unsigned track = 0, tracktotal = 0, disc = 0, disctotal = 0;  // 0: not given
  // The ReplayGain values as the tags give them ("-6.02 dB", "0.500000"); "" when absent.
  std::string trackgain, trackpeak, albumgain, albumpeak;
  // The front cover: its bytes, MIME type ("image/png") and description; no bytes, none.
  std::vector<unsigned char> cover;
  std::string covermime, coverdescription;

  bool Empty() const { return *this == SongMetadata{}; }
  bool operator==(const SongMetadata&) const = default;
};

// TagLib (1.13) fills three tables that all its files share on their first use, without
// a lock, and only its writers use them: the ID3v2 TIPL and TMCL role names
// (ID3v2::TextIdentificationFrame::involvedPeopleMap(), read by ID3v2::Tag::
// setProperties() for every key) and the key maps of the MP4 and ASF setProperties().
// Converter threads that tagged their first files at once filled one together
// (LeakSanitizer saw lost nodes; a torn table gives wrong tags or a crash), so every
// write of tags through TagLib holds this lock. Reads of different files take none: a
// read touches its own file's objects and TagLib's constants only (its reference counts
// are atomic; its settable globals, the string handlers, the ID3v2 frame factory's
// encoding and the debug listener, are never set by this program).
std::unique_lock<std::mutex> HoldTagLibrary();

// Writes meta into the closed output file at path of output type (kOutputOgg..kOutputAif):
// Vorbis comments and a PICTURE block (FLAC), Vorbis comments with a
// METADATA_BLOCK_PICTURE (Ogg Vorbis), a LIST/INFO chunk and an ID3v2 chunk (WAV), an
// ID3v2 chunk (AIFF). Nothing is written for empty metadata. 0, or 1 after one line
// "WriteSongMetadata failed to tag '%s'"; the sound of the file is left as it was.
int WriteSongMetadata(const std::string& path, int type, const SongMetadata& meta);
