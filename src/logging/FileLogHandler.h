#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logging/ILogHandler.h"

namespace logging {

/// Writes log lines to a ring of files "<FilesPath>/<FileName>_<index>.log": when the current file
/// has grown past `MaxFileSize`, the next index is started (after the last one, 0 again), replacing
/// the oldest file. A file grows past the size by at most one line.
///
/// A folder it can not write (read-only, a full disk) gives one console error and logging goes
/// on without files; once a write succeeds again, a new failure is reported again. A new file
/// replaces an old one only once it is in place, so a failed switch keeps writing the current one.
class FileLogHandler : public ILogHandler {
public:
    /// Where and how much the handler writes. Immutable.
    class Settings {
    public:
        /// `maxFilesCount` 0 raises `util::ArgumentException`.
        Settings(std::filesystem::path filesPath, std::string fileName, std::string header, std::uint32_t maxFileSize,
                 std::uint32_t maxFilesCount);

        const std::filesystem::path& FilesPath() const noexcept { return _filesPath; }
        const std::string& FileName() const noexcept { return _fileName; }
        /// The first line of every file.
        const std::string& Header() const noexcept { return _header; }
        /// Bytes of lines after which a file is switched.
        std::uint32_t MaxFileSize() const noexcept { return _maxFileSize; }
        /// How many files the ring has, at least 1.
        std::uint32_t MaxFilesCount() const noexcept { return _maxFilesCount; }

        /// "FilePath: …; FileName: …; Header: …; MaxFileSize: …; MaxFilesCount: …".
        std::string ToString() const;

    private:
        std::filesystem::path _filesPath;
        std::string _fileName;
        std::string _header;
        std::uint32_t _maxFileSize;
        std::uint32_t _maxFilesCount;
    };

    /// An absent `settings` raises `util::ArgumentNullException` ("settings").
    explicit FileLogHandler(std::shared_ptr<const Settings> settings);

    /// Starts at file 0 (creating the folder when missing).
    void Init() override;

    /// Stops writing; the next `Init` starts at file 0 again.
    void Uninit() override;

    /// Appends the line of the current local time to the current file and switches files when it
    /// has grown past the size. The current file stays open between lines (each line is flushed
    /// before the call returns); a failed write closes it, and the next line opens it again.
    /// Before `Init` raises `util::InvalidOperationException`.
    void Log(const std::string& tag, LogLevel logLevel, const std::string& message) override;

    /// The files of the ring that exist ("<FileName>_*.log" in the folder), by name.
    std::vector<std::filesystem::path> GetLogFiles() const;

    /// The index of the file being written, -1 before `Init` (or when no file could be made).
    int CurrentFileIndex() const noexcept { return _currentFileIndex; }

private:
    std::filesystem::path FilePath(int index) const;
    /// Starts the next file of the ring; false (reported) when it could not be made.
    bool SwitchFile();
    void ReportFailure(const std::string& what, const std::filesystem::path& file, int error);

    /// Closes a C stream.
    struct StreamCloser {
        void operator()(std::FILE* stream) const noexcept;
    };

    std::shared_ptr<const Settings> _settings;
    /// The current file, open for appending once a line has been written to it.
    std::unique_ptr<std::FILE, StreamCloser> _stream;
    std::uint64_t _sumLength = 0;
    int _currentFileIndex = -1;
    bool _inited = false;
    bool _failureReported = false;
};

}  // namespace logging
