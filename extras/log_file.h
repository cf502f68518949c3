// The log writer: time-stamped lines appended to daily, size-limited files in the folder "log"
// beside the executable ("log/YYYY-MM/[tag]YYYY-MM-DD(n).log"). Files are opened only when the
// first line is written, so a writer that never writes never touches the disk.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "extras/checked_format.h"
#include "extras/local_time.h"
#include "platform/file_stream.h"

namespace velumbra {

// File numbers within a day run from 1 up to, never including, this.
inline constexpr std::int32_t LogFileNumberLimit = 2000;

inline constexpr std::int32_t kDefaultLogFileSize = 1048576;
inline constexpr std::int32_t kSmallestLogFileSize = 256;
inline constexpr std::int32_t kLargestLogFileSize = 104857600;

class TLogFile {
 public:
  // Tag: the executable's file name with its extension.
  TLogFile();
  explicit TLogFile(std::string ATag);
  // For tests and tools: the folder that holds "log", and the clock that dates the lines.
  TLogFile(std::string ATag, std::string BaseFolder, LocalClock Clock);
  // Waits up to 5 s for writers to finish, then closes the file either way.
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Drops the line silently when the lock is not had within 3 s. A write error (disk full)
  // raises platform::FileError.
  void PutLog(const std::string& Msg);
  // printf-like; a format that does not fit the arguments is logged as
  // MsgFmt + "::Format错误:" + the reason.
  void PutLog(std::string_view MsgFmt, std::span<const FormatArg> Args);
  template <typename First, typename... Rest>
  requires(std::constructible_from<FormatArg, const First&> &&
           (std::constructible_from<FormatArg, const Rest&> &&
            ...)) void PutLog(std::string_view MsgFmt, const First& first, const Rest&... rest) {
    const FormatArg list[] = {FormatArg(first), FormatArg(rest)...};
    PutLog(MsgFmt, std::span<const FormatArg>(list));
  }
  // Writes through ProcessLog with logging on, whatever this object is; the colour is unused.
  void putLog(const std::string& Msg, std::int32_t Msg_Color);

  std::int32_t MaxFileSize() const { return FMaxFileSize.load(); }
  // std::invalid_argument "Set MaxFileSize(%d) is Error!" outside 256..104857600. An open file
  // stays open; the new size counts from the next line.
  void SetMaxFileSize(std::int32_t Value);

  std::string Tag();
  void SetTag(std::string ATag);
  // The open file, or null. Only for inspection while no other thread writes.
  platform::FileStream* FileStream() { return Curr_FileStream.get(); }

 private:
  void OpenLogFile(const LocalDateTime& now);
  void WriteLogLine(const std::string& line, const LocalDateTime& now);
  // The open file of number n, or null when it is full or cannot be opened.
  std::unique_ptr<platform::FileStream> OpenNumberedFile(const std::string& month_folder,
                                                         const std::string& date_text,
                                                         std::int32_t n) const;

  std::atomic<std::int32_t> FMaxFileSize{kDefaultLogFileSize};
  std::recursive_timed_mutex FCS_FileStream;
  std::string FTag;
  std::string Curr_sYMD;
  std::int32_t Curr_No = 0;
  std::unique_ptr<platform::FileStream> Curr_FileStream;
  const std::string FBaseFolder;
  const LocalClock FClock;
};

// The process's log writer, tagged with the executable's name without extension. Created
// when this module initialises; null before that and after the process has torn it down.
extern std::unique_ptr<TLogFile> ProcessLog;
// Gates DebugLog; start-up clears it and nothing sets it.
extern std::atomic<bool> LogSwitch;

void LogMessage(const std::string& Msg, bool Enabled);
void DebugLog(const std::string& Msg);

}  // namespace velumbra
