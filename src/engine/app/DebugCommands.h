#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// A debug command line that cannot run: an unknown command, a wrong number of arguments, an
/// argument of the wrong form, or a broken quote. The message says what to type instead.
class DebugCommandException : public std::runtime_error {
public:
    explicit DebugCommandException(const std::string& message) : std::runtime_error(message) {}
};

/// The kinds of values a debug command parameter takes.
enum class DebugParamType { Bool, Int, Float, String, Enum };

/// One parameter of a debug command: its name (shown in the usage) and the kind of value it
/// takes. Made with the static functions.
class DebugParam {
public:
    /// "true", "false" (in any case), "1" or "0".
    static DebugParam Bool(std::string name);
    /// A decimal 32-bit integer.
    static DebugParam Int(std::string name);
    /// A finite decimal number, such as "2.5" or "-1e3".
    static DebugParam Float(std::string name);
    /// Any text; quote it to include spaces.
    static DebugParam String(std::string name);
    /// One of `members`, by its exact name.
    static DebugParam Enum(std::string name, std::vector<std::string> members);

    /// The parameter's name.
    const std::string& Name() const noexcept { return _name; }
    /// The kind of value it takes.
    DebugParamType Type() const noexcept { return _type; }
    /// The member names of an enumeration; empty for other kinds.
    const std::vector<std::string>& Members() const noexcept { return _members; }
    /// How the parameter appears in a usage line: `<name:float>`, `<name:One|Two>`.
    std::string Usage() const;
    /// What a value of this parameter must be, for messages: "a float", "one of One, Two".
    std::string Expected() const;

private:
    DebugParam(std::string name, DebugParamType type, std::vector<std::string> members);

    std::string _name;
    DebugParamType _type;
    std::vector<std::string> _members;
};

/// The parsed arguments a debug command's handler receives, one per parameter in order. Reading
/// an argument as another kind than its parameter's is a programming error and raises
/// `util::InvalidOperationException`; an index past the end raises `util::ArgumentException`.
class DebugArgs {
public:
    /// How many arguments there are (as many as the command has parameters).
    std::size_t Count() const noexcept { return _values.size(); }

    /// The value of a `DebugParam::Bool` argument.
    bool GetBool(std::size_t index) const;
    /// The value of a `DebugParam::Int` argument.
    std::int32_t GetInt(std::size_t index) const;
    /// The value of a `DebugParam::Float` argument.
    float GetFloat(std::size_t index) const;
    /// The value of a `DebugParam::String` argument.
    const std::string& GetString(std::size_t index) const;
    /// The position of the chosen member of a `DebugParam::Enum` argument.
    std::size_t GetEnumIndex(std::size_t index) const;
    /// The name of the chosen member of a `DebugParam::Enum` argument.
    const std::string& GetEnumName(std::size_t index) const;

private:
    friend class DebugCommands;
    struct EnumChoice {
        std::size_t Index;
    };
    using Value = std::variant<bool, std::int32_t, float, std::string, EnumChoice>;

    DebugArgs(const std::vector<DebugParam>& params, std::vector<Value> values)
        : _params(&params), _values(std::move(values)) {}

    template <class T>
    const T& Get(std::size_t index, DebugParamType type) const;

    const std::vector<DebugParam>* _params;
    std::vector<Value> _values;
};

/// A registered command as listed for help: its name, usage line and description.
struct DebugCommandInfo {
    std::string Name;
    std::string Usage;
    std::string Description;
};

/// Named commands that services offer for testing and debugging (jump to a level, change the
/// speed), run from a command line such as `level Level_two` or `speed 2.5 true`.
///
/// A line is split on whitespace; double quotes group text with spaces into one argument
/// (`\"` and `\\` inside quotes stand for a quote and a backslash). Main thread only.
class DebugCommands {
public:
    /// What a command runs with its parsed arguments.
    using Handler = std::function<void(const DebugArgs&)>;

    /// The registry that the game's services share.
    static DebugCommands& Shared();

    DebugCommands() = default;
    DebugCommands(const DebugCommands&) = delete;
    DebugCommands& operator=(const DebugCommands&) = delete;

    /// Adds a command. Raises `util::ArgumentException` for a name that is empty, contains
    /// whitespace or quotes, or is taken already, for parameters with empty or repeated names,
    /// for an enumeration without members or with repeated ones, and for an empty handler.
    void Register(std::string name, std::vector<DebugParam> params, Handler handler, std::string description = {});

    /// Removes a command; false when no command has that name. A command may remove itself
    /// while it runs.
    bool Unregister(std::string_view name);

    /// Whether a command of that name is registered.
    bool Contains(std::string_view name) const;

    /// Every command, ordered by name.
    std::vector<DebugCommandInfo> Commands() const;

    /// One line per command: its usage, then its description if it has one.
    std::string HelpText() const;

    /// Parses `line` and runs the command it names. Raises `DebugCommandException` when the line
    /// is empty, a quote is not closed, the command is unknown, the number of arguments is wrong
    /// or an argument does not fit its parameter; then the handler does not run. Errors raised by
    /// the handler reach the caller as they are.
    void Execute(std::string_view line);

    /// Splits a command line into the command name and its arguments (see the class comment).
    /// Raises `DebugCommandException` for a quote that is not closed.
    static std::vector<std::string> SplitLine(std::string_view line);

private:
    struct Command {
        std::string Name;
        std::vector<DebugParam> Params;
        Handler Run;
        std::string Description;
        std::string Usage;
    };

    std::vector<std::string> SimilarNames(std::string_view name) const;

    std::map<std::string, std::shared_ptr<const Command>, std::less<>> _commands;
};

}  // namespace engine
