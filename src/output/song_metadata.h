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

// TagLib fills some of its tables on their first use without a lock (the ID3v2 frame
// names among them), so two threads in it at once can fill one together. Every use of
// TagLib, reading tags as well as writing them, holds this lock.
std::unique_lock<std::mutex> HoldTagLibrary();

// Writes meta into the closed output file at path of output type (kOutputOgg..kOutputAif):
// Vorbis comments and a PICTURE block (FLAC), Vorbis comments with a
// METADATA_BLOCK_PICTURE (Ogg Vorbis), a LIST/INFO chunk and an ID3v2 chunk (WAV), an
// ID3v2 chunk (AIFF). Nothing is written for empty metadata. 0, or 1 after one line
// "WriteSongMetadata failed to tag '%s'"; the sound of the file is left as it was.
int WriteSongMetadata(const std::string& path, int type, const SongMetadata& meta);
