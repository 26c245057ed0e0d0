// The sound device's byte stream taken from SDL's disk driver through named pipes.
//
// The disk driver opens its file anew ("wb") each time the program opens the device, so a
// plain capture file keeps only the last device stream: a reopen at a rate change empties
// it. Here the file is a named pipe, and as soon as one opening of the device has sent its
// first bytes a fresh pipe takes its name, for the next opening: each device stream
// arrives on a pipe of its own, its end is seen when the driver closes it, and every
// piece is stamped with the wall-clock time it arrived. The driver writes one device
// buffer per period and sleeps between; it writes through stdio, which hands the pipe
// one or two buffers at a time and what it still holds at the close.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// One opening of the device: its 16-bit stereo frames (left | right << 16), when each
// read piece arrived, and when the driver closed it.
struct DeviceStream {
  struct Piece {
    std::size_t frame;  // index of the piece's first frame
    std::size_t frames;
    Clock::time_point at;
  };
  std::vector<uint32_t> frames;
  std::vector<Piece> pieces;
  Clock::time_point closed{};  // zero while still open
  std::string partial;         // bytes of a frame split between two reads
};

class CapturePipe {
 public:
  CapturePipe() = default;
  CapturePipe(const CapturePipe&) = delete;
  CapturePipe& operator=(const CapturePipe&) = delete;
  ~CapturePipe() { Finish(); }

  // Puts a pipe at path (the file the driver is told to write) and starts reading.
  // False when no pipe can be made there.
  bool Start(const std::string& path) {
    path_ = path;
    if (!Arm()) return false;
    thread_ = std::thread([this] { Read(); });
    return true;
  }

  // Ends the reading once every stream has been closed by its writer (call it after the
  // program has ended).
  void Finish() {
    finish_.store(true);
    if (thread_.joinable()) thread_.join();
    for (Source& s : sources_)
      if (s.fd >= 0) close(s.fd);
    sources_.clear();
  }

  // The streams read so far.
  std::vector<DeviceStream> Streams() {
    std::lock_guard lock(mutex_);
    return streams_;
  }

 private:
  // A pipe being read: stream is its index in streams_ once its first bytes came.
  struct Source {
    int fd;
    std::size_t stream;
    bool started;
  };

  // A fresh pipe under a name of its own, opened for reading without waiting for a
  // writer, then moved to path_ in one step: the driver's next open finds it.
  bool Arm() {
    const std::string name = path_ + "." + std::to_string(++serial_);
    if (mkfifo(name.c_str(), 0600) != 0) return false;
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0 || rename(name.c_str(), path_.c_str()) != 0) {
      if (fd >= 0) close(fd);
      return false;
    }
    sources_.push_back({fd, 0, false});
    return true;
  }

  // Reads what source i holds now; false once its writer has closed it. The first
  // bytes of a source start its stream and put the next pipe in place.
  bool Drain(std::size_t i, std::vector<char>& buf, Clock::time_point now) {
    for (;;) {
      const ssize_t n = read(sources_[i].fd, buf.data(), buf.size());
      if (n < 0) return errno == EAGAIN || errno == EINTR;
      if (n == 0) {
        if (!sources_[i].started) return true;  // no writer yet
        std::lock_guard lock(mutex_);
        streams_[sources_[i].stream].closed = now;
        return false;
      }
      const bool first = !sources_[i].started;
      {
        std::lock_guard lock(mutex_);
        if (first) {
          sources_[i].started = true;
          sources_[i].stream = streams_.size();
          streams_.emplace_back();
        }
        DeviceStream& d = streams_[sources_[i].stream];
        d.partial.append(buf.data(), static_cast<std::size_t>(n));
        const std::size_t whole = d.partial.size() / 4;
        const std::size_t from = d.frames.size();
        for (std::size_t k = 0; k < whole; ++k) {
          const auto* b = reinterpret_cast<const unsigned char*>(d.partial.data() + 4 * k);
          d.frames.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                             uint32_t{b[3]} << 24);
        }
        d.partial.erase(0, whole * 4);
        d.pieces.push_back({from, whole, now});
      }
      if (first) Arm();
    }
  }

  void Read() {
    std::vector<char> buf(1 << 16);
    for (;;) {
      std::vector<pollfd> fds;
      for (const Source& s : sources_) fds.push_back({s.fd, POLLIN, 0});
      // The poll wakes for data or a writer's close; the time-out only lets a finished
      // run end.
      if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) return;
      const auto now = Clock::now();
      const std::size_t count = fds.size();
      for (std::size_t i = 0; i < count; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        if (!Drain(i, buf, now)) {
          close(sources_[i].fd);
          sources_[i].fd = -1;
        }
      }
      std::erase_if(sources_, [](const Source& s) { return s.fd < 0; });
      bool open = false;
      for (const Source& s : sources_) open = open || s.started;
      if (finish_.load() && !open) return;
    }
  }

  std::string path_;
  int serial_ = 0;
  std::vector<Source> sources_;  // the reader thread's (and Start's, before it runs)
  std::thread thread_;
  std::atomic<bool> finish_{false};
  std::mutex mutex_;
  std::vector<DeviceStream> streams_;  // guarded by mutex_
};

}  // namespace bench
