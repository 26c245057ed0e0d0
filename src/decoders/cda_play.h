// The Audio CD track player: the play-thread function for ".cda" songs ("D:/Track07.cda":
// drive letter first, two-digit track number before ".cda"). Raw CD audio needs no
// conversion: 16-bit little-endian stereo at 44100 Hz. A track plays exactly its sectors
// (CdaGetTrackStartEnd): tracks played one after the other give the disc's audio.
// Its times are those of cd_drives.h: the length is CdSectorsToMs of its sectors, a seek
// to ms goes to sector CdMsToSectors(ms) of the track.
#pragma once

#include "core/decode_session.h"

#include <cstdint>

// The play function: plays the track of the session's path from the drive of its letter.
// The reading engine is one device (cd/cd_drives.h): one track plays at a time.
void svPlayCda(DecodeSession& s);
// The seek request of the track session s plays, in ms from its start (any thread);
// returns the request still pending, else ms.
int32_t CdaSeekRequest(DecodeSession& s, int32_t ms);
// The track number of path: the two characters before its last four, 0 when they are
// not two digits or the path is too short.
int CdaTrackNumberOf(const char* path);
