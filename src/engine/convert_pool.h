// The conversion pool: songs converted to files of one output type on a number of
// threads at once, each thread taking the next song with a decode session and a file
// stage of its own (the engine's headless converter, `sonivar --convert`).
//
// Threads: ConvertSongs runs on the caller's thread and returns when every song is done;
// the settings (g_sets) must not change meanwhile. The report callback runs on the pool's
// threads, one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One song to convert and the file it becomes.
struct ConvertJob {
  std::string song;    // the song's path
  std::string output;  // the output file's full path ("" : the song cannot be converted)
  double gain = 1.0;   // its gain factor (ReplayGain)
};

// What a conversion did.
struct ConvertSummary {
  int written = 0;           // files written
  int failed = 0;            // songs that failed
  double seconds = 0;        // wall time
  double soundseconds = 0;   // length of the songs written
};

// The jobs of songs converted to output type type (kOutputOgg..kOutputAif) in folder:
// each named as the player names its output files (OutputFilePath of the song's file
// name; an Audio CD track by its path), with its gain (FileOutputSongGain). A second song
// with the same output file name, or a song whose output file would be the song
// itself, gets no output ("ConvertJobs output file used twice '%s'", "ConvertJobs
// output file is the song itself '%s'"). Runs on the caller's thread.
std::vector<ConvertJob> ConvertJobs(const std::vector<std::string>& songs, int type,
                                    const std::string& folder);

// Converts the jobs to files of output type type with the settings' format options, on
// min(threads, jobs) threads (threads < 1: one). An existing output file is replaced. A
// song that fails (no play function, its output never opened, or its output or file
// failed) leaves no file behind. report(job, ok) after each song, in the order they end.
// Each file gets its song's tags (FileSongMetadata); for an Audio CD track, when no CD
// drive is known yet, the drives are scanned first, on the caller's thread; CD tracks
// are converted one at a time (the drive layer reads one track at a time).
ConvertSummary ConvertSongs(std::span<const ConvertJob> jobs, int type, int threads,
                            const std::function<void(const ConvertJob&, bool)>& report);
