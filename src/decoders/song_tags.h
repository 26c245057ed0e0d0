// The title, artist and album of a song file, as its tags name them (ID3, Vorbis
// comments, FLAC, MP4 and ASF tags alike), for the desktop's media controls. GUI thread.
#pragma once

#include <string>

struct SongTags {
  std::string title;   // "" when the song has none
  std::string artist;
  std::string album;
  int seconds = -1;  // the length in whole seconds when the file's header gives it, else -1
};

// Reads the tags of the file at path into tags (cleared first). False when the file
// cannot be opened or read as a song; a song without tags gives true and empty texts.
// Texts are UTF-8 as the tag library gives them, cut to 1024 bytes on a character
// boundary.
bool ReadSongTags(const char* path, SongTags& tags);
