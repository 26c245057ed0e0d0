// The media information of one song: a few lines per format (length, stream values,
// tags) that the song-info view and the catalog show after the size line. Each dump
// opens the song itself, with the open steps its player uses, on a record of its own,
// writes its lines through out, and closes the song again; the players' contexts are
// never touched. GUI thread.
//
// Texts from the files (tags, comments, vendor strings) are given as UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/decode_session.h"

// Takes one information line (without its line end).
using InfoOut = std::function<void(const std::string& line)>;

// The local song record of a dump: path and fromfile, for a song in the song memory its
// bytes (memory), and the file's size set by the caller; the dumps fill duration,
// samplerate and channels on the way.
struct InfoSong {
  DecodeSession rec;
  int64_t filesize = 0;
};

// Each dump returns 0, or 1 when the song cannot be opened (logged; nothing written).
int DumpInfoMp3(InfoSong& song, const InfoOut& out);  // header scan, then DumpTagsID3
int DumpTagsID3(InfoSong& song, const InfoOut& out);
int DumpInfoOgg(InfoSong& song, const InfoOut& out);
int DumpTagsFlac(InfoSong& song, const InfoOut& out);  // always from the file on disk
int DumpInfoAac(InfoSong& song, const InfoOut& out);
int DumpInfoWma(InfoSong& song, const InfoOut& out);
int DumpInfoMp4(InfoSong& song, const InfoOut& out);  // 7 lines per track, then the tags
int DumpInfoAif(InfoSong& song, const InfoOut& out);
int DumpInfoWav(InfoSong& song, const InfoOut& out);

// The dump of the song's format, chosen by its extension: 0 after the dump (or for a
// format without one), the dump's result otherwise.
int DumpMediaInfo(InfoSong& song, const InfoOut& out);

// Helpers of the dumps.
// "Duration : <m:ss or h:mm:ss>" of ms (whole seconds; a negative ms gives "0:00" for
// anything above -1000, as whole seconds round towards zero).
std::string DurationLine(int64_t ms);
// The right-aligned label of a tag line: the label after 10 - length spaces, ": ".
std::string TagLabel(const char* label);
// Cuts text to at most max characters (code points), never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t max);
