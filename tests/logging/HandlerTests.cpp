/*
 * Exercises the memory, file and engine-console log handlers: a memory budget, a ring of files
 * with its failure reports, and a two-way mirror between the log manager and the engine console.
 * The memory and file tests drive a handler directly, on a simulated clock that makes time stamps
 * predictable. The engine-console tests go through the manager, where a memory handler registered
 * second shows what was passed on. A captured console shows which failures were reported, and how
 * often. A file handler needs Init before Log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "logging/EngineLogHandler.h"
#include "logging/FileLogHandler.h"
#include "logging/LogRecord.h"
#include "logging/LoggingTestSupport.h"
#include "logging/MemoryLogHandler.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "util/Errors.h"

namespace logging {
namespace {

namespace fs = std::filesystem;
using testing::LogManagerTest;
using testsupport::ConsoleCapture;
using testsupport::TempFolder;

// Binary mode keeps line ends exactly as they are on disk. A file that can not be opened gives an
// empty string, so it shows up as a failed comparison.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "tag|Level|message" of each kept record, oldest first.
std::vector<std::string> Kept(const MemoryLogHandler& handler) {
    std::vector<std::string> kept;
    for (const auto& record : handler.LogRecords()) {
        kept.push_back(record.Tag + "|" + LogLevelName(record.Level) + "|" + record.Message);
    }
    return kept;
}

// ---- memory -------------------------------------------------------------------------------

TEST(MemoryLogHandlerTest, KeepsTheNewestRecordsWithinItsBudget) {
    struct Case {
        std::int32_t budget;
        std::vector<std::string> messages;  // an empty tag: a record is 16 + 2 per character
        std::vector<std::string> kept;
    };
    const std::string forty(12, 'a');  // a record of 40
    // Three records of 40 need 120, over 100, so the oldest goes and 80 remain; 80 of 80 still
    // fits. With 30, the 22-character message needs 60: it pushes out "a" and is not kept itself,
    // then "b" fits with 18. With 10, even one character is too large.
    const Case cases[] = {
        {100,
         {"1" + forty.substr(1), "2" + forty.substr(1), "3" + forty.substr(1)},
         {"2" + forty.substr(1), "3" + forty.substr(1)}},
        {80, {"1" + forty.substr(1), "2" + forty.substr(1)}, {"1" + forty.substr(1), "2" + forty.substr(1)}},
        {30, {"a", "far too long a message", "b"}, {"b"}},
        {10, {"x"}, {}},
    };
    engine::FrameDriver frames;
    for (const auto& c : cases) {
        MemoryLogHandler handler(c.budget);
        std::vector<std::string> received;
        handler.OnLogReceived() = [&](const LogRecord& record) { received.push_back(record.Message); };
        for (const auto& message : c.messages) handler.Log("", LogLevel::Info, message);
        std::vector<std::string> kept;
        std::int64_t sum = 0;
        for (const auto& record : handler.LogRecords()) {
            kept.push_back(record.Message);
            sum += record.Size;
        }
        EXPECT_EQ(kept, c.kept) << c.budget;
        // The running size must match the sum over the kept records, so an eviction has to
        // subtract what the dropped record had added.
        EXPECT_EQ(handler.CurrentSize(), sum);
        EXPECT_LE(handler.CurrentSize(), c.budget);
        EXPECT_EQ(received, c.messages);  // told of every record, also those dropped at once
    }
}

// The stamp is taken when a record is logged, not when the text is built: after 61 seconds the
// first line still says 12:00:00. The byte form holds the same characters as the text.
TEST(MemoryLogHandlerTest, FullLogIsEveryLineWithAnEmptyLineAfterEach) {
    engine::FrameDriver frames;  // the simulated clock: 2026-01-01 12:00:00 UTC
    MemoryLogHandler handler(10'000);
    EXPECT_EQ(handler.GetFullLogTxt(), "");
    handler.Log("A", LogLevel::Debug, "one");
    frames.Clock().Advance(std::chrono::seconds(61));
    handler.Log("B", LogLevel::Exception, "two");
    const std::string expected =
        "[2026-01-01 12:00:00 +00:00] [A] [Debug] one\n\n"
        "[2026-01-01 12:01:01 +00:00] [B] [Exception] two\n\n";
    EXPECT_EQ(handler.GetFullLogTxt(), expected);
    EXPECT_EQ(handler.GetFullLog(), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

// ---- files --------------------------------------------------------------------------------

class FileLogHandlerTest : public ::testing::Test {
protected:
    std::shared_ptr<const FileLogHandler::Settings> Settings(std::uint32_t maxFileSize, std::uint32_t count) const {
        return std::make_shared<FileLogHandler::Settings>(folder.Path() / "logs", "game", "Ovandrel log", maxFileSize,
                                                          count);
    }
    fs::path File(int index) const { return folder.Path() / "logs" / ("game_" + std::to_string(index) + ".log"); }

    // The line of `message` with tag T at Info, now.
    std::string Line(const std::string& message) {
        // The result ends with its own line break, so expected file contents are made by joining
        // lines. It reads the clock now, so the clock must not move between Log and this call.
        return LogRecord::ToLogLine(frames.Clock().Now(), "T", LogLevel::Info, message);
    }

    engine::FrameDriver frames;
    TempFolder folder;
    ConsoleCapture console;
};

// With a size of 1 each logged line fills its file, so the handler moves on after every write. For
// a count of 3 the index goes 0, 1, 2 and back to 0; a ring of one returns to 0 each time. The
// header alone does not cause a switch: after Init the index is still 0.
TEST_F(FileLogHandlerTest, FilesAreUsedInARingOfTheirCount) {
    struct Case {
        std::uint32_t count;
        std::vector<int> indices;  // the current file after Init and after each line
    };
    const Case cases[] = {{3, {0, 1, 2, 0, 1, 2, 0}}, {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 1}}};
    for (const auto& c : cases) {
        FileLogHandler handler(Settings(1, c.count));  // every line passes the size
        handler.Init();
        std::vector<int> indices{handler.CurrentFileIndex()};
        for (std::size_t i = 1; i < c.indices.size(); ++i) {
            handler.Log("T", LogLevel::Info, "line " + std::to_string(i));
            indices.push_back(handler.CurrentFileIndex());
        }
        EXPECT_EQ(indices, c.indices) << c.count;
        EXPECT_EQ(handler.GetLogFiles().size(), c.count);
        // Otherwise game_1.log and game_2.log of the first case would still be there when the case
        // with one file counts its own.
        fs::remove_all(folder.Path() / "logs");
    }
}

TEST_F(FileLogHandlerTest, AFileTakesLinesUntilItHasPassedItsSize) {
    FileLogHandler handler(Settings(100, 3));
    handler.Init();
    // An empty line's length is what stamp, tag, level and line break take up. Subtracting it
    // gives messages whose whole lines are 60 and 50 bytes. It must not exceed 50, or the unsigned
    // subtraction wraps round.
    const std::string empty = Line("");
    const std::string sixty = std::string(60 - empty.size(), 'a');
    const std::string fifty = std::string(50 - empty.size(), 'b');
    ASSERT_EQ(Line(sixty).size(), 60u);

    // 60 is within 100, so file 0 stays current. The size is checked after a write, which is why a
    // file can end up larger than its limit while no line is split.
    handler.Log("T", LogLevel::Info, sixty);
    EXPECT_EQ(handler.CurrentFileIndex(), 0);
    handler.Log("T", LogLevel::Info, fifty);  // 110 > 100: this line stays, the next goes on
    EXPECT_EQ(handler.CurrentFileIndex(), 1);
    handler.Log("T", LogLevel::Info, "next");

    EXPECT_EQ(ReadFile(File(0)), "Ovandrel log\n\n" + Line(sixty) + Line(fifty));
    EXPECT_EQ(ReadFile(File(1)), "Ovandrel log\n\n" + Line("next"));
    EXPECT_FALSE(fs::exists(File(2)));
    EXPECT_EQ(handler.GetLogFiles(), (std::vector<fs::path>{File(0), File(1)}));
    EXPECT_TRUE(console.lines.empty());
}

// Moving on to a file empties it and writes the header at once, before a line for it arrives.
// After two lines in a ring of two, "first" is gone and file 0 has just its header.
TEST_F(FileLogHandlerTest, WrappingAroundReplacesOnlyTheOldestFile) {
    FileLogHandler handler(Settings(1, 2));
    handler.Init();
    handler.Log("T", LogLevel::Info, "first");   // file 0, then on to 1
    handler.Log("T", LogLevel::Info, "second");  // file 1, then on to 0 (emptied)
    EXPECT_EQ(ReadFile(File(0)), "Ovandrel log\n\n");
    EXPECT_EQ(ReadFile(File(1)), "Ovandrel log\n\n" + Line("second"));

    // One of these shares the start of the name, the other the number and ending. Neither may be
    // listed, so matching one part is not enough.
    folder.Write("logs/game_notes.txt", "not a log");
    folder.Write("logs/other_0.log", "someone else's");
    EXPECT_EQ(handler.GetLogFiles(), (std::vector<fs::path>{File(0), File(1)}));
}

TEST_F(FileLogHandlerTest, AFailedSwitchKeepsWritingTheCurrentFile) {
    FileLogHandler handler(Settings(1, 2));
    handler.Init();
    // Writing a file below game_1.log makes that name a folder, so opening it as a log fails, for
    // root as well.
    folder.Write("logs/game_1.log/in the way", "");  // the next file can not be made

    // After "one" the handler tries file 1, reports the failure and stays at 0. "two" is then
    // appended to file 0, and a further failed switch adds no second error.
    handler.Log("T", LogLevel::Info, "one");
    handler.Log("T", LogLevel::Info, "two");
    EXPECT_EQ(handler.CurrentFileIndex(), 0);
    EXPECT_EQ(ReadFile(File(0)), "Ovandrel log\n\n" + Line("one") + Line("two"));
    ASSERT_EQ(console.Of(engine::LogType::Error).size(), 1u);
    EXPECT_NE(console.Of(engine::LogType::Error)[0].find(File(1).string()), std::string::npos);

    // With the way clear, the next line brings the switch about: "three" still goes to file 0,
    // which was current when it was logged.
    fs::remove_all(File(1));
    handler.Log("T", LogLevel::Info, "three");
    EXPECT_EQ(handler.CurrentFileIndex(), 1);
    EXPECT_EQ(ReadFile(File(0)), "Ovandrel log\n\n" + Line("one") + Line("two") + Line("three"));
    EXPECT_EQ(ReadFile(File(1)), "Ovandrel log\n\n");
    EXPECT_EQ(console.lines.size(), 1u);
}

TEST_F(FileLogHandlerTest, AFullDiskGivesOneConsoleErrorAndTheGameGoesOn) {
    FileLogHandler handler(Settings(1000, 2));
    handler.Init();
    // This works because the handler opens the file by its path again when it writes. With a
    // stream kept open from Init, the lines would go into the removed file and no error would
    // come.
    fs::remove(File(0));
    // On Linux /dev/full can be opened for writing, but each write to it fails with the error of a
    // full disk.
    fs::create_symlink("/dev/full", File(0));

    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(handler.Log("T", LogLevel::Error, "lost"));
    const auto errors = console.Of(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(File(0).string()), std::string::npos) << errors[0];
}

TEST_F(FileLogHandlerTest, AReadOnlyFolderGivesOneConsoleErrorAndTheGameGoesOn) {
    // Root writes anywhere it has permission bits against it: then the process file system is
    // the folder no one can create files in.
    fs::path readOnly = folder.Path() / "logs";
    if (::geteuid() == 0) {
        readOnly = "/proc";
    } else {
        fs::create_directories(readOnly);
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    FileLogHandler handler(std::make_shared<FileLogHandler::Settings>(readOnly, "game", "h", 10, 2));
    EXPECT_NO_THROW(handler.Init());
    // Init has run, so Log takes the lines and drops them. The index of -1 below means that there
    // is no file to write to; Log throws just when the handler is not initialised.
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(handler.Log("T", LogLevel::Info, "dropped"));

    EXPECT_EQ(handler.CurrentFileIndex(), -1);
    EXPECT_TRUE(handler.GetLogFiles().empty());
    const auto errors = console.Of(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((readOnly / "game_0.log").string()), std::string::npos) << errors[0];
    std::error_code ignored;  // the folder can be removed again
    // The overload with an error code matters for root: the logs folder was not created then, and
    // changing its permissions fails.
    fs::permissions(folder.Path() / "logs", fs::perms::owner_all, ignored);
}

TEST_F(FileLogHandlerTest, LoggingOutsideInitAndUninitFails) {
    FileLogHandler handler(Settings(1, 3));
    const auto expectUninited = [&] {
        try {
            handler.Log("T", LogLevel::Info, "m");
            ADD_FAILURE() << "logged while not initialised";
        } catch (const util::InvalidOperationException& error) {
            EXPECT_STREQ(error.what(), "Uninited logHandler used. Call Init() before log anything");
        }
    };
    expectUninited();
    handler.Init();
    handler.Log("T", LogLevel::Info, "m");
    EXPECT_EQ(handler.CurrentFileIndex(), 1);
    handler.Uninit();
    EXPECT_EQ(handler.CurrentFileIndex(), -1);
    expectUninited();
    handler.Init();  // starts at file 0 again
    EXPECT_EQ(handler.CurrentFileIndex(), 0);
    // The "m" of the first round is gone: Init, like a switch, empties the file it starts with.
    EXPECT_EQ(ReadFile(File(0)), "Ovandrel log\n\n");
}

TEST_F(FileLogHandlerTest, SettingsAreCheckedAndDescribeThemselves) {
    try {
        FileLogHandler handler(nullptr);
        ADD_FAILURE() << "made without settings";
    } catch (const util::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "settings");
    }
    EXPECT_THROW(FileLogHandler::Settings("/tmp", "x", "h", 10, 0), util::ArgumentException);
    EXPECT_EQ(FileLogHandler::Settings("/var/log", "game", "Header", 4096, 5).ToString(),
              "FilePath: /var/log; FileName: game; Header: Header; MaxFileSize: 4096; MaxFilesCount: 5");
}

TEST_F(FileLogHandlerTest, AWrittenLineReadsBackAsItsRecord) {
    // Sets the offset to two hours and keeps the instant. The stamp then carries an offset, and
    // Time must still come back as the UTC second.
    frames.Clock().SetNow({frames.Clock().Now().Utc, std::chrono::minutes(120)});
    FileLogHandler handler(Settings(10'000, 2));
    handler.Init();
    handler.Log("Race", LogLevel::Warning, "late start");
    const std::string text = ReadFile(File(0));
    const LogRecord record(text.substr(text.find("\n\n") + 2));
    EXPECT_EQ(record.Time,
              std::chrono::floor<std::chrono::seconds>(frames.Clock().Now().Utc.time_since_epoch()).count());
    EXPECT_EQ(record.Tag, "Race");
    EXPECT_EQ(record.Level, LogLevel::Warning);
    // The line break that ends the line in the file stays part of the message when it is parsed.
    EXPECT_EQ(record.Message, "late start\n");
}

// ---- the engine console -------------------------------------------------------------------

class EngineLogHandlerTest : public LogManagerTest {
protected:
    // Handlers are called in the order they are registered, so the mirror sees a message before
    // the memory handler does.
    void SetUp() override {
        LogManagerTest::SetUp();
        Manager().RegisterLogHandler(engineHandler);
        Manager().RegisterLogHandler(memory);
    }

    ConsoleCapture console;
    engine::Engine engine;
    // Error is the level from which console lines are passed on with a stack trace; lower ones
    // keep their bare message.
    std::shared_ptr<EngineLogHandler> engineHandler = std::make_shared<EngineLogHandler>(LogLevel::Error);
    std::shared_ptr<MemoryLogHandler> memory = std::make_shared<MemoryLogHandler>(1'000'000);
};

// Logs an error in its frame step.
class Complaining : public engine::Component {
public:
    void Update() override { engine::ConsoleLog::Error("wheel fell off"); }
};

TEST_F(EngineLogHandlerTest, ConsoleLinesReachTheHandlersWithTheirLevel) {
    engine::ConsoleLog::Info("hello");
    engine::ConsoleLog::Warning("careful");
    engine::ConsoleLog::Assert("x > 0");
    engine.GetWorld().CreateObject("car").AddComponent<Complaining>();
    engine.RunFrame();

    const auto& records = memory->LogRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Kept(*memory)[0], "Engine|Debug|hello");
    EXPECT_EQ(Kept(*memory)[1], "Engine|Warning|careful");  // below Error: no stack trace
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(records[i].Level, LogLevel::Error);
        EXPECT_EQ(records[i].Tag, "Engine");
    }
    // From Error on the stack trace follows the message.
    EXPECT_TRUE(records[2].Message.starts_with("x > 0\n"));
    EXPECT_TRUE(records[3].Message.starts_with("wheel fell off\n"));
    EXPECT_GT(records[3].Message.size(), std::string("wheel fell off\n").size());
    // The console's own lines are not written back to it.
    EXPECT_EQ(console.lines.size(), 4u);
}

// The mirror both writes to the console and listens to it, so it has to ignore the lines it wrote
// itself. Otherwise a message would come back under the Engine tag and go round again.
TEST_F(EngineLogHandlerTest, ManagerMessagesGoToTheConsoleOnceAndNotBack) {
    struct Case {
        LogLevel level;
        engine::LogType type;
        const char* line;
    };
    // Exception is written to the console as type Error, although LevelToType maps that level to
    // Exception: the type used for writing is not the plain mapping.
    const Case cases[] = {
        {LogLevel::Undefined, engine::LogType::Log, "[Undefined] [Net]: m"},
        {LogLevel::Debug, engine::LogType::Log, "[Debug] [Net]: m"},
        {LogLevel::Info, engine::LogType::Log, "[Info] [Net]: m"},
        {LogLevel::Warning, engine::LogType::Warning, "[Warning] [Net]: m"},
        {LogLevel::Error, engine::LogType::Error, "[Error] [Net]: m"},
        {LogLevel::Exception, engine::LogType::Error, "[Exception] [Net]: m"},
    };
    for (const auto& c : cases) {
        console.lines.clear();
        Manager().Log("Net", c.level, "m");
        ASSERT_EQ(console.lines.size(), 1u) << c.line;
        EXPECT_EQ(console.lines[0].type, c.type);
        EXPECT_EQ(console.lines[0].message, c.line);
    }
    // The memory handler has the messages only, none echoed back as the engine's.
    for (const auto& record : memory->LogRecords()) EXPECT_EQ(record.Tag, "Net");
    EXPECT_EQ(memory->LogRecords().size(), std::size(cases));

    // Still listening afterwards; and no longer once unregistered.
    engine::ConsoleLog::Warning("after");
    EXPECT_EQ(Kept(*memory).back(), "Engine|Warning|after");
    Manager().UnregisterLogHandler(engineHandler);
    engine::ConsoleLog::Warning("unheard");
    EXPECT_EQ(Kept(*memory).back(), "Engine|Warning|after");
}

TEST_F(EngineLogHandlerTest, AFileHandlerThatCanNotWriteReportsOnceThroughTheMirror) {
    TempFolder folder;
    const fs::path blocked = folder.Write("not a folder", "");  // files can not be made under a file
    auto files =
        std::make_shared<FileLogHandler>(std::make_shared<FileLogHandler::Settings>(blocked, "game", "h", 10, 2));
    // Registering runs Init, which already fails and reports. The mirror hands that console error
    // to the manager during the registration, which is why it is the first record kept, ahead of
    // m0.
    Manager().RegisterLogHandler(files);
    for (int i = 0; i < 3; ++i) Manager().Log("Net", LogLevel::Info, "m" + std::to_string(i));

    // The one error went to the console and, as the engine's, to the handlers; nothing loops.
    const auto errors = console.Of(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("game_0.log"), std::string::npos) << errors[0];
    EXPECT_EQ(console.Of(engine::LogType::Log),
              (std::vector<std::string>{"[Info] [Net]: m0", "[Info] [Net]: m1", "[Info] [Net]: m2"}));
    const auto kept = Kept(*memory);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_TRUE(kept[0].starts_with("Engine|Error|" + errors[0] + "\n")) << kept[0];
    EXPECT_EQ(kept[3], "Net|Info|m2");
}

// The two mappings are not inverses: Undefined, Debug and Info become Log, and Log comes back as
// Debug, so Info is lost on the round trip. Error and Assert both come back as Error.
TEST(EngineLogHandlerMappingTest, LevelsAndConsoleTypesMapBothWays) {
    using engine::LogType;
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Undefined), LogType::Log);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Debug), LogType::Log);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Info), LogType::Log);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Warning), LogType::Warning);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Error), LogType::Error);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Exception), LogType::Exception);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Error), LogLevel::Error);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Assert), LogLevel::Error);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Warning), LogLevel::Warning);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Log), LogLevel::Debug);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Exception), LogLevel::Exception);
}

}  // namespace
}  // namespace logging
