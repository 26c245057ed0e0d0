// The front cover of a song as a picture file the screen can show (the List window's
// panel, the desktop's media controls).
//
// A song's own picture comes first: the one its tags embed (FLAC PICTURE blocks, Ogg
// METADATA_BLOCK_PICTURE, ID3v2 APIC, MP4 covr, ASF WM/Picture; the front cover, else
// the first, as decoders/song_metadata_reader.h reads them). It is written into the
// cover folder <home>/svcache as <hash of its bytes><extension of its type>, through a
// temporary file and a rename; the folder keeps the kCoverCacheFiles files used last and
// removes the older ones. Without one, a picture file beside the song is used where it
// is: cover.jpg, folder.jpg, cover.png or folder.png, names in any case. An Audio CD
// track has none.
//
// Any thread; the functions work on their own data, but for a memo of the embedded
// pictures found (under a lock of its own) and the folder, which instances share (a file
// there is replaced whole, and one of another size than its picture is written again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct SongMetadata;

inline constexpr std::size_t kCoverCacheFiles = 40;

// <home>/svcache.
std::string CoverCacheFolder();

// The song file's size and modification time as the caller took them already
// (settings/loudness_cache.h LoudnessFileStamp): taken, and stamped when they could be.
struct SongStamp {
  bool taken = false;
  bool stamped = false;
  int64_t size = 0, mtime = 0;
};

// The path of the front cover of the song at path, "" for none. meta: the song's tags
// when the caller has read them already (their cover is taken), else null: the picture
// is read from bytes when not empty, else from the file (ReadSongCover), unless the memo
// holds the song's of the same size and time. stamp: the file's, when the caller has
// taken it (else it is taken here).
std::string SongCoverFile(const char* path, std::span<const unsigned char> bytes,
                          const SongMetadata* meta, const SongStamp& stamp = {});

// The file of the cover folder that holds picture (mime: its MIME type, for the
// extension when the bytes do not tell it): written when missing, else made the newest.
// "" for no bytes, or when it cannot be written ("SongCover cannot write '%s' errno=%d").
std::string CoverCacheFile(std::span<const unsigned char> picture, const std::string& mime);

// The picture file beside the song at path, "" for none.
std::string CoverBesideSong(const char* path);
