/*
 * Appends formatted log lines to numbered files and moves on to the next number once the current
 * file has taken too many bytes. Init picks the first file through SwitchFile; Log then opens the
 * stream when it needs it, writes, flushes, counts the bytes and calls SwitchFile again when the
 * limit is passed. The index, byte count and stream describe one current file and have to change
 * together. Failures go to ReportFailure instead of being thrown, and a flag there keeps a lasting
 * fault from repeating its message for each line.
 */
#include "logging/FileLogHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "logging/LogRecord.h"
#include "util/Errors.h"

namespace logging {

namespace {

// Writes `text` to `file` (appending or anew); the error number of a failure, else 0.
int WriteFile(const std::filesystem::path& file, const std::string& text, bool append) {
    // Cleared so that a value left by some earlier call is not taken for the cause; where a
    // failure sets no number, EIO stands in, so an error is never returned as 0.
    errno = 0;
    std::FILE* stream = std::fopen(file.c_str(), append ? "ab" : "wb");
    if (stream == nullptr) return errno != 0 ? errno : EIO;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
    int error = written == text.size() ? 0 : (errno != 0 ? errno : EIO);
    // Closing flushes what is still buffered, so a full disk may show only here; an error from the
    // write is kept in preference.
    if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

}  // namespace

void FileLogHandler::StreamCloser::operator()(std::FILE* stream) const noexcept { std::fclose(stream); }

FileLogHandler::Settings::Settings(std::filesystem::path filesPath, std::string fileName, std::string header,
                                   std::uint32_t maxFileSize, std::uint32_t maxFilesCount)
    : _filesPath(std::move(filesPath)),
      _fileName(std::move(fileName)),
      _header(std::move(header)),
      _maxFileSize(maxFileSize),
      _maxFilesCount(maxFilesCount) {
    if (maxFilesCount < 1) throw util::ArgumentException("maxFilesCount must be at least 1", "maxFilesCount");
}

std::string FileLogHandler::Settings::ToString() const {
    return fmt::format("FilePath: {}; FileName: {}; Header: {}; MaxFileSize: {}; MaxFilesCount: {}",
                       _filesPath.string(), _fileName, _header, _maxFileSize, _maxFilesCount);
}

FileLogHandler::FileLogHandler(std::shared_ptr<const Settings> settings) : _settings(std::move(settings)) {
    if (!_settings) throw util::ArgumentNullException("settings");
}

std::filesystem::path FileLogHandler::FilePath(int index) const {
    return fmt::format("{}/{}_{}.log", _settings->FilesPath().string(), _settings->FileName(), index);
}

void FileLogHandler::Init() {
    // Set even if no file can be made below: Log then tries again for each line instead of
    // throwing.
    _inited = true;
    _currentFileIndex = -1;
    _sumLength = 0;
    std::error_code ignored;  // a folder that can not be made shows when the first file can not
    std::filesystem::create_directories(_settings->FilesPath(), ignored);
    SwitchFile();
}

void FileLogHandler::Uninit() {
    _stream.reset();
    _inited = false;
    _sumLength = 0;
    _currentFileIndex = -1;
}

bool FileLogHandler::SwitchFile() {
    _stream.reset();  // the next line opens the file that is current then
    // Capped before the cast, since a larger unsigned count would turn negative as an int.
    const int count = static_cast<int>(std::min<std::uint32_t>(_settings->MaxFilesCount(), INT32_MAX));
    // With 3 files the index runs -1, 0, 1, 2, 0; with 1 file it stays 0 and that file is replaced
    // each time.
    const int next = _currentFileIndex == -1 || _currentFileIndex < count - 1 ? _currentFileIndex + 1 : 0;
    const std::filesystem::path file = FilePath(next);
    // The new file is written beside and then put in the old one's place, so a failure leaves
    // the file being written as it was and still current.
    std::filesystem::path fresh = file;
    fresh += ".new";
    if (const int error = WriteFile(fresh, _settings->Header() + "\n\n", false); error != 0) {
        std::error_code ignored;
        // The status is that of the path itself, with links not followed, so only a regular file
        // is removed and a link or device of that name stays.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(fresh, ignored))) {
            std::filesystem::remove(fresh, ignored);  // a part written
        }
        ReportFailure("can not create the log file", file, error);
        return false;
    }
    std::error_code renamed;
    std::filesystem::rename(fresh, file, renamed);
    if (renamed) {
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        ReportFailure("can not create the log file", file, renamed.value());
        return false;
    }
    // Index and count change only after the rename. After a failed switch the count is still over
    // the limit, so the next line goes to the old file and tries the switch again.
    _sumLength = 0;
    _currentFileIndex = next;
    return true;
}

void FileLogHandler::Log(const std::string& tag, LogLevel logLevel, const std::string& message) {
    if (!_inited) throw util::InvalidOperationException("Uninited logHandler used. Call Init() before log anything");
    // The index is still -1 here when Init could not make a file; the line is dropped if this
    // attempt fails as well.
    if (_currentFileIndex == -1 && !SwitchFile()) return;
    const std::string line = LogRecord::ToLogLine(engine::MainThread::CurrentClock().Now(), tag, logLevel, message);
    errno = 0;
    if (!_stream) _stream.reset(std::fopen(FilePath(_currentFileIndex).c_str(), "ab"));
    int error = _stream ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0 && (std::fwrite(line.data(), 1, line.size(), _stream.get()) != line.size() ||
                       std::fflush(_stream.get()) != 0)) {
        error = errno != 0 ? errno : EIO;
    }
    if (error != 0) {
        _stream.reset();  // what was buffered is dropped with the line; the next line opens the file again
        ReportFailure("can not write the log file", FilePath(_currentFileIndex), error);
        return;
    }
    // Only line bytes count, not the header. With a limit of 100, lines of 60 and 40 bytes stay in
    // one file, and one more byte makes 101 and switches. The sum is 64 bits wide, so adding to it
    // can not wrap around a limit near the 32-bit maximum.
    _sumLength += line.size();
    // Returning here leaves the failure flag set, so the retries on later lines stay silent.
    if (_sumLength > _settings->MaxFileSize() && !SwitchFile()) return;
    _failureReported = false;  // everything written: a later failure is news again
}

std::vector<std::filesystem::path> FileLogHandler::GetLogFiles() const {
    std::vector<std::filesystem::path> files;
    const std::string prefix = _settings->FileName() + "_";
    std::error_code error;
    // Errors end the loop instead of throwing: a missing folder gives an empty list, and a fault
    // midway gives the files found so far.
    for (std::filesystem::directory_iterator it(_settings->FilesPath(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The part between prefix and ending is not checked to be a number. Files that SwitchFile
        // is still preparing end in ".new" and are left out.
        if (name.size() >= prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".log")) {
            files.push_back(it->path());
        }
    }
    // The order is that of text, not of age or number: index 10 comes before index 2.
    std::sort(files.begin(), files.end());
    return files;
}

void FileLogHandler::ReportFailure(const std::string& what, const std::filesystem::path& file, int error) {
    if (_failureReported) return;
    // Set before the console is written, because a handler listening there may send this very
    // message back into Log, and a second failure must not report again.
    _failureReported = true;
    engine::ConsoleLog::Error(fmt::format("File log: {} {} ({}); log lines are dropped until it can be written", what,
                                          file.string(), std::strerror(error)));
}

}  // namespace logging
