#include <gtest/gtest.h>

#include <fmt/format.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/DebugCommands.h"
#include "util/Errors.h"

namespace engine {
namespace {

/// A registry with the commands a racing game would offer, each recording how it was called.
class DebugCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands.Register(
            "level", {DebugParam::Enum("name", {"Level_one", "Level_two", "Level_three"})},
            [this](const DebugArgs& a) {
                calls.push_back(fmt::format("level {} {}", a.GetEnumIndex(0), a.GetEnumName(0)));
            },
            "jumps to a level");
        commands.Register(
            "speed", {DebugParam::Float("factor"), DebugParam::Bool("boost")},
            [this](const DebugArgs& a) { calls.push_back(fmt::format("speed {} {}", a.GetFloat(0), a.GetBool(1))); });
        commands.Register("spawn", {DebugParam::String("skin"), DebugParam::Int("count")}, [this](const DebugArgs& a) {
            calls.push_back(fmt::format("spawn [{}] {}", a.GetString(0), a.GetInt(1)));
        });
        commands.Register("win", {}, [this](const DebugArgs& a) { calls.push_back(fmt::format("win {}", a.Count())); });
    }

    std::string ErrorOf(const std::string& line) {
        try {
            commands.Execute(line);
        } catch (const DebugCommandException& e) {
            return e.what();
        }
        return "(no error)";
    }

    DebugCommands commands;
    std::vector<std::string> calls;
};

TEST_F(DebugCommandsTest, RunsCommandsWithTypedArguments) {
    struct Case {
        std::string line;
        std::string call;
    };
    const std::vector<Case> cases = {
        {"level Level_two", "level 1 Level_two"},
        {"  level\tLevel_three  ", "level 2 Level_three"},
        {"speed 2.5 true", "speed 2.5 true"},
        {"speed -1e1 0", "speed -10 false"},
        {"speed +3 FALSE", "speed 3 false"},
        {"speed .5 1", "speed 0.5 true"},
        {"spawn \"red car\" -2147483648", "spawn [red car] -2147483648"},
        {"spawn blue +2147483647", "spawn [blue] 2147483647"},
        {R"(spawn "say \"hi\" \\o/" 7)", R"(spawn [say "hi" \o/] 7)"},
        {"spawn \"\" 0", "spawn [] 0"},
        {"spawn gold\"en s\"kin 1", "spawn [golden skin] 1"},
        {"win", "win 0"},
    };
    for (const Case& c : cases) {
        calls.clear();
        commands.Execute(c.line);
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.line;
    }
}

TEST_F(DebugCommandsTest, RejectsBadLinesWithMessagesThatSayWhatIsWrong) {
    struct Case {
        std::string line;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"", {"empty"}},
        {" \t ", {"empty"}},
        {"levl Level_one", {"Unknown debug command 'levl'", "did you mean level"}},
        {"teleport", {"Unknown debug command 'teleport'"}},
        {"level", {"'level' takes 1 argument, 0 given", "Usage: level <name:Level_one|Level_two|Level_three>"}},
        {"speed 1 true extra", {"'speed' takes 2 arguments, 3 given", "Usage: speed <factor:float> <boost:bool>"}},
        {"win now", {"'win' takes no arguments, 1 given"}},
        {"level Level_3", {"'name'", "one of Level_one, Level_two, Level_three", "got 'Level_3'"}},
        {"level level_two", {"'name'", "got 'level_two'"}},
        {"speed fast true", {"'factor'", "(float)", "got 'fast'"}},
        {"speed nan true", {"'factor'", "got 'nan'"}},
        {"speed 1e39 true", {"'factor'", "got '1e39'"}},
        {"speed 2.5x true", {"'factor'", "got '2.5x'"}},
        {"speed 1 yes", {"'boost'", "(bool)", "got 'yes'"}},
        {"spawn red 2147483648", {"'count'", "32-bit integer", "got '2147483648'"}},
        {"spawn red 1.5", {"'count'", "got '1.5'"}},
        {"spawn red \"\"", {"'count'", "got ''"}},
        {"spawn \"red 1", {"quote is not closed"}},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.line);
        for (const std::string& part : c.said) {
            EXPECT_NE(error.find(part), std::string::npos) << "line: " << c.line << "\nerror: " << error;
        }
    }
    EXPECT_EQ(ErrorOf("teleport").find("did you mean"), std::string::npos) << "no close name, no suggestion";
    EXPECT_TRUE(calls.empty()) << "no handler runs for a bad line";
}

TEST_F(DebugCommandsTest, RegistrationRefusesNamesAndParametersThatCannotBeTyped) {
    const auto nothing = [](const DebugArgs&) {};
    EXPECT_THROW(commands.Register("level", {}, nothing), util::ArgumentException) << "taken";
    EXPECT_THROW(commands.Register("", {}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("two words", {}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("say\"", {}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("mode", {DebugParam::Enum("kind", {})}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("mode", {DebugParam::Enum("kind", {"a", "a"})}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("mode", {DebugParam::Int("n"), DebugParam::Float("n")}, nothing),
                 util::ArgumentException);
    EXPECT_THROW(commands.Register("mode", {DebugParam::Int("")}, nothing), util::ArgumentException);
    EXPECT_THROW(commands.Register("mode", {}, nullptr), util::ArgumentNullException);
    EXPECT_FALSE(commands.Contains("mode")) << "a refused command is not half registered";

    EXPECT_TRUE(commands.Unregister("win"));
    EXPECT_FALSE(commands.Unregister("win"));
    EXPECT_NE(ErrorOf("win").find("Unknown debug command 'win'"), std::string::npos);
    commands.Register("win", {DebugParam::Int("place")},
                      [this](const DebugArgs& a) { calls.push_back(fmt::format("win at {}", a.GetInt(0))); });
    commands.Execute("win 2");
    EXPECT_EQ(calls, std::vector<std::string>{"win at 2"});
}

TEST_F(DebugCommandsTest, ListsCommandsByNameWithTheirUsage) {
    const auto list = commands.Commands();
    std::vector<std::string> usages;
    for (const DebugCommandInfo& command : list) usages.push_back(command.Name + " = " + command.Usage);
    EXPECT_EQ(usages, (std::vector<std::string>{
                          "level = level <name:Level_one|Level_two|Level_three>",
                          "spawn = spawn <skin:string> <count:int>",
                          "speed = speed <factor:float> <boost:bool>",
                          "win = win",
                      }));
    EXPECT_EQ(list[0].Description, "jumps to a level");
    EXPECT_EQ(commands.HelpText(),
              "level <name:Level_one|Level_two|Level_three> - jumps to a level\n"
              "spawn <skin:string> <count:int>\n"
              "speed <factor:float> <boost:bool>\n"
              "win\n");
}

TEST_F(DebugCommandsTest, ArgumentsAreReadOnlyAsTheirOwnKindAndHandlerErrorsPassThrough) {
    std::vector<std::string> misuse;
    commands.Register("probe", {DebugParam::Float("x"), DebugParam::Enum("side", {"left", "right"})},
                      [&](const DebugArgs& a) {
                          try {
                              a.GetInt(0);
                          } catch (const util::InvalidOperationException& e) {
                              misuse.push_back(e.what());
                          }
                          try {
                              a.GetString(1);
                          } catch (const util::InvalidOperationException& e) {
                              misuse.push_back(e.what());
                          }
                          try {
                              a.GetBool(2);
                          } catch (const util::ArgumentException& e) {
                              misuse.push_back(e.what());
                          }
                          throw std::runtime_error("probe failed");
                      });
    EXPECT_THROW(
        {
            try {
                commands.Execute("probe 1 right");
            } catch (const DebugCommandException&) {
                ADD_FAILURE() << "a handler's own error is not turned into a command error";
                throw;
            }
        },
        std::runtime_error);
    ASSERT_EQ(misuse.size(), 3u);
    EXPECT_NE(misuse[0].find("Argument 0 ('x') is a float, not an int"), std::string::npos) << misuse[0];
    EXPECT_NE(misuse[1].find("Argument 1 ('side') is an enum, not a string"), std::string::npos) << misuse[1];
    EXPECT_NE(misuse[2].find("Argument 2 does not exist"), std::string::npos) << misuse[2];
}

TEST_F(DebugCommandsTest, AHandlerMayUnregisterItsOwnCommand) {
    commands.Register("once", {DebugParam::String("word")}, [this](const DebugArgs& a) {
        commands.Unregister("once");
        calls.push_back("once " + a.GetString(0));
    });
    commands.Execute("once hello");
    EXPECT_EQ(calls, std::vector<std::string>{"once hello"});
    EXPECT_FALSE(commands.Contains("once"));
}

TEST(DebugCommandsShared, IsOneRegistryForTheWholeProgram) {
    DebugCommands& shared = DebugCommands::Shared();
    EXPECT_EQ(&shared, &DebugCommands::Shared());
    int runs = 0;
    shared.Register("debug-commands-test-ping", {}, [&](const DebugArgs&) { ++runs; });
    DebugCommands::Shared().Execute("debug-commands-test-ping");
    EXPECT_TRUE(shared.Unregister("debug-commands-test-ping"));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace engine
