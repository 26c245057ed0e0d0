// The output stage: everything one session's output works on, from the decoded PCM
// handed to svOutputOpen/Write/Flush (output.h) to the sound device or the output file.
//
// A stage owns the per-song and per-output state: the fill buffer and the block pool,
// the mono buffer, the effects stage, the equalizer's run and the file writer. Between
// them lie the stages of the sound: the effects in front of the fill buffer, then per
// full block the channel mode, the equalizer and the hand-over to the target. Before all
// of them the song's gain (DecodeSession::gain, ReplayGain) scales the decoded samples. The
// settings (equalizer, effects, channel mode, the file formats' options) are read from
// the shared settings as they are at each song or block.
//
// Two kinds of stage:
// - The player's (OutputTarget::Player()): the settings' "output" decides at each song
//   whether the sound goes to the sound device or to a file, named before the song by
//   SetOutputFile. It is the only stage that uses the sound device (sound_channel.h).
// - A file stage (OutputTarget::File()): every song goes to the one file of the given
//   type and path, with the given format options. It never touches the sound device, so
//   any number of them can run at once.
//
// The owner's words (StageOwnerWords) tell the stage of the owner's stop request, of a
// pause of its output and of changed effects settings; each may be absent.
//
// Threads: the stage's thread (the thread that runs the session's decode) calls Open,
// Write and Flush (through output.h) for one song at a time. The owner's thread calls
// Close, Hold and Finish once that thread has ended with the song (or, for Close with a
// file, once it has stopped writing), and SetUp, TearDown, SetOutputFile,
// SetSongMetadata and TakeFileFailure while no song runs; SetSongMetadata may instead be
// called by the stage's thread before the song's Open. HandingOver may be read from
// any thread. The sound device's thread only clears busy flags of the block pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/decode_session.h"
#include "dsp/effects.h"
#include "dsp/equalizer.h"
#include "output/file_output.h"
#include "output/output_buffers.h"
#include "output/song_metadata.h"

struct DecodeSession;

// The words of its owner that a stage obeys. Each pointer may be null: no such word.
struct StageOwnerWords {
  // The owner's stop request (the player's g_stopall): a paused write and the end of a
  // song give up on it, and the play-out of the device's queue ends on it.
  const std::atomic<int32_t>* stoprequest = nullptr;
  // Non-zero while the owner's output is paused (the player: the device's g_sndpaused):
  // no block goes to the device, and a write that has to hand a block over waits.
  const std::atomic<int32_t>* paused = nullptr;
  // The owner's effects change word (the player's g_fxchanged), raised when an effects
  // setting changed; null: the stage's effects have a word of their own.
  std::atomic<int32_t>* fxchanged = nullptr;
};

// Where a stage sends its sound.
struct OutputTarget {
  // -1: the player's form (the settings' output at each song); kOutputOgg..kOutputAif:
  // always a file of that type.
  int type = -1;
  std::string path;           // the file's full path (a file stage)
  FileFormatOptions options;  // the file's format options (a file stage)

  static OutputTarget Player() { return {}; }
  static OutputTarget File(int type, std::string path, FileFormatOptions options = {}) {
    return {type, std::move(path), options};
  }
};

class OutputStage final : public DecodeOutput {
 public:
  OutputStage(OutputTarget target, StageOwnerWords words);
  ~OutputStage();
  OutputStage(const OutputStage&) = delete;
  OutputStage& operator=(const OutputStage&) = delete;

  // Allocates the block pool (existing blocks are only cleared) and sets the fill buffer
  // up over block 0. 0, or 1 after "svAllocBuffers SVMALLOC g_sndbuf failed" or
  // "svFifoCreate failed" (nothing is left allocated then).
  int SetUp();
  // Frees the buffers and the effects' library; safe when nothing is allocated. What the
  // sound device still holds of the pool comes back first.
  void TearDown();

  // ---- The session's thread (output.h) ----
  // svOutputOpen/Write/Flush of a session whose output is this stage.
  int Open(DecodeSession& s) override;
  int Write(DecodeSession& s, void* data, int len) override;
  int Flush(DecodeSession& s) override;
  // Puts bytes into the fill buffer and hands every full block over; len 0 hands the
  // partly filled block over. 0, or 1 when the song's stop word was found set (or the
  // owner's stop request during a pause).
  int FifoWrite(const uint8_t* data, int len);
  // Hands the current block over: 0 when it was, 1 when not (next block still queued,
  // output paused, or the delivery failed, which sets kStopOutputDone in the song's
  // stop word).
  int ToOutput();

  // ---- The owner's thread ----
  // Ends the song's output: wait != 0 lets the queued sound play out first (the device),
  // a file is closed (its writer finished) and, when it is whole, given the song's tags
  // (SetSongMetadata).
  void Close(int wait);
  // Ends the output of a song that ended by itself while the owner goes on: with the
  // sound device kept open between songs, its queued sound plays on and the next song's
  // Open at the same rate queues that song's blocks right behind it (no gap); at another
  // rate, for a file, or when Finish comes first, it plays out then. Otherwise (a file,
  // the device closed after every song) as Close(1).
  void Hold();
  // The owner has stopped: the sound a held device still plays is played out (the Stop
  // command cuts it short), then the device is stopped. Nothing to do when none is held.
  void Finish();
  // The full path of the file the next song is written to: the player's form names each
  // song's file (when the settings' output is a file); a file stage starts with its
  // target's path and may be given another one for each song.
  void SetOutputFile(std::string path) { file_.name = std::move(path); }
  const std::string& OutputFile() const { return file_.name; }
  // The tags the next song's file gets once it is closed (WriteSongMetadata): the
  // owner's thread or the stage's, before the song opens. Empty metadata: a file
  // without tags.
  void SetSongMetadata(SongMetadata meta) { metadata_ = std::move(meta); }
  // The error number of the output file whose writing failed last (its path in *file),
  // and forgets it; 0 when none failed since the last call. After the close.
  int TakeFileFailure(std::string* file) { return file_.TakeFailure(file); }
  // True once after a song whose Open found the sound device refusing to open, with the
  // device's reason (SoundDevice::OpenErrorText) in *text; the failure is forgotten.
  // After the song's thread has ended.
  bool TakeDeviceFailure(std::string* text);
  // True while an output file is open.
  bool FileIsOpen() const { return file_.IsOpen(); }
  // No output file open, no name, no writer (the player's start).
  void ResetFile() { file_.Reset(); }

  // 1 from the moment the writer starts handing the current block over until the
  // hand-over succeeds, else 0 (the decoders' write failure line prints it). Any thread.
  int HandingOver() const override { return handingover_.load(); }

  // ---- Views for tests ----
  BlockPool& Pool() { return pool_; }
  Fifo* FillBuffer() { return &fifo_; }
  EffectsStage& Effects() { return effects_; }
  FileOutput& File() { return file_; }

 private:
  bool IsPlayer() const { return target_.type < 0; }
  int SettingsTarget() const;
  int CurrentTarget() const;
  bool Stopped() const;
  bool StopRequested() const;
  bool Paused() const;
  void SetHandingOver(int32_t v);
  int PauseWait();
  void WaitForBlock(int next);
  bool FlushGivesUp() const;
  int HandOver(bool flushing);
  int WriteFiFo(const uint8_t* data, int len);
  int FifoWrite(const uint8_t* data, int len, bool flushing);
  void HandOnEffects(int produced, bool flushing = false);

  const OutputTarget target_;
  const StageOwnerWords words_;
  DecodeSession* song_ = nullptr;  // the session of the song whose output is open
  // The output type of the song whose output is open; -1 before the first open.
  int outputtype_ = -1;
  BlockPool pool_;
  Fifo fifo_;
  std::atomic<int32_t> handingover_{0};
  // Mono-to-stereo conversion buffer of Write; only grows.
  std::unique_ptr<uint8_t[]> monobuf_;
  uint32_t monobufsize_ = 0;  // its capacity in bytes
  // The gain factor of the song whose output is open (its session's gain at Open).
  double gain_ = 1.0;
  EffectsStage effects_;
  EqRun eq_;
  FileOutput file_;
  SongMetadata metadata_;
  // The reason of the sound device's refusal at the last Open, until taken.
  std::optional<std::string> devicefailure_;
};
