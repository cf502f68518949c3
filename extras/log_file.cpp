#include "extras/log_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

using namespace std::chrono_literals;

constexpr auto kPutLogWait = 3000ms;
constexpr auto kDestroyWait = 5000ms;

std::filesystem::path ExecutableFile() {
  return platform::PathFromUtf8(platform::ExecutablePath());
}

std::string ExecutableFolder() { return platform::PathToUtf8(ExecutableFile().parent_path()); }

void WriteZeros(platform::FileStream& file, std::int64_t count) {
  static const char kZeros[4096] = {};
  while (count > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof kZeros));
    file.Write(kZeros, chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

std::unique_ptr<TLogFile> CreateProcessLog() {
  auto log = std::make_unique<TLogFile>();
  log->SetTag(platform::PathToUtf8(ExecutableFile().stem()));
  return log;
}

}  // namespace

TLogFile::TLogFile() : TLogFile(platform::PathToUtf8(ExecutableFile().filename())) {}

TLogFile::TLogFile(std::string ATag)
    : TLogFile(std::move(ATag), ExecutableFolder(), &CurrentLocalDateTime) {}

TLogFile::TLogFile(std::string ATag, std::string BaseFolder, LocalClock Clock)
    : FTag(std::move(ATag)), FBaseFolder(std::move(BaseFolder)), FClock(std::move(Clock)) {}

TLogFile::~TLogFile() {
  // Close the file even when a writer is stuck: the process is ending anyway.
  const bool locked = FCS_FileStream.try_lock_for(kDestroyWait);
  Curr_FileStream.reset();
  if (locked) FCS_FileStream.unlock();
}

void TLogFile::PutLog(const std::string& Msg) {
  if (!FCS_FileStream.try_lock_for(kPutLogWait)) return;
  std::lock_guard guard(FCS_FileStream, std::adopt_lock);
  // One reading of the clock per line, so the stamp and the file's date always agree.
  const LocalDateTime now = FClock();
  WriteLogLine(TimeStampText(now) + Msg, now);
}

void TLogFile::PutLog(std::string_view MsgFmt, std::span<const FormatArg> Args) {
  std::string text;
  try {
    text = FormatChecked(MsgFmt, Args);
  } catch (const std::exception& error) {
    text = std::string(MsgFmt) + "::Format错误:" + error.what();
  }
  PutLog(text);
}

void TLogFile::putLog(const std::string& Msg, std::int32_t /*Msg_Color*/) { LogMessage(Msg, true); }

void TLogFile::SetMaxFileSize(std::int32_t Value) {
  if (Value < kSmallestLogFileSize || Value > kLargestLogFileSize) {
    throw std::invalid_argument("Set MaxFileSize(" + std::to_string(Value) + ") is Error!");
  }
  FMaxFileSize = Value;
}

std::string TLogFile::Tag() {
  std::lock_guard guard(FCS_FileStream);
  return FTag;
}

void TLogFile::SetTag(std::string ATag) {
  std::lock_guard guard(FCS_FileStream);
  FTag = std::move(ATag);
}

void TLogFile::OpenLogFile(const LocalDateTime& now) {
  Curr_FileStream.reset();
  const std::string date_text = DateText(now);
  const std::filesystem::path month_folder =
      platform::PathFromUtf8(FBaseFolder) / "log" / MonthText(now);
  // The same day continues with its current number; full files are skipped below.
  for (std::int32_t n = date_text == Curr_sYMD ? Curr_No : 1; n < LogFileNumberLimit; ++n) {
    std::error_code error;
    std::filesystem::create_directories(month_folder, error);
    if (error) return;
    if (auto file = OpenNumberedFile(platform::PathToUtf8(month_folder), date_text, n)) {
      Curr_FileStream = std::move(file);
      Curr_sYMD = date_text;
      Curr_No = n;
      return;
    }
  }
}

std::unique_ptr<platform::FileStream> TLogFile::OpenNumberedFile(const std::string& month_folder,
                                                                 const std::string& date_text,
                                                                 std::int32_t n) const {
  const std::string name = "[" + FTag + "]" + date_text + "(" + std::to_string(n) + ").log";
  const std::string path =
      platform::PathToUtf8(platform::PathFromUtf8(month_folder) / platform::PathFromUtf8(name));
  try {
    // Others may read the file but not write it: a second instance moves on to the next number.
    auto file = std::make_unique<platform::FileStream>(path, platform::FileAccess::kWrite,
                                                       platform::FileCreation::kOpenAlways,
                                                       platform::kShareRead);
    const std::int64_t size = file->Size();
    if (size >= FMaxFileSize.load()) return nullptr;
    file->Seek(size);
    return file;
  } catch (const platform::FileError&) {
    return nullptr;
  }
}

void TLogFile::WriteLogLine(const std::string& line, const LocalDateTime& now) {
  const std::string bytes = platform::Utf8ToAnsi(line + "\r\n");
  // No file yet, or the day changed: the new day starts at number 1 (in the new month's folder).
  if (!Curr_FileStream || (!Curr_sYMD.empty() && Curr_sYMD != DateText(now))) OpenLogFile(now);
  if (!Curr_FileStream) return;

  const std::int64_t room = FMaxFileSize.load() - Curr_FileStream->Size();
  if (static_cast<std::int64_t>(bytes.size()) < room) {
    Curr_FileStream->Write(bytes.data(), bytes.size());
    return;
  }
  // A line is never split: fill this file up to the maximum and start the next one. Room is
  // negative after the maximum was lowered below the open file's size, or after a line longer
  // than the maximum; such a file counts as full and gets no padding.
  WriteZeros(*Curr_FileStream, room);
  OpenLogFile(now);
  if (Curr_FileStream) Curr_FileStream->Write(bytes.data(), bytes.size());
}

std::unique_ptr<TLogFile> ProcessLog = CreateProcessLog();
std::atomic<bool> LogSwitch{false};

void LogMessage(const std::string& Msg, bool Enabled) {
  if (Enabled && ProcessLog) ProcessLog->PutLog(Msg);
}

void DebugLog(const std::string& Msg) { LogMessage(Msg, LogSwitch.load()); }

}  // namespace velumbra
