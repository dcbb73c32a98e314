/*
 * Keeps a registry of commands with typed parameters and runs them from lines of text. Register
 * validates a command and builds its usage line once. Execute splits a line into words, finds the
 * command by the first, checks the number of arguments and converts each remaining word to its
 * parameter's type; the handler is called only when all of them fit. It receives a DebugArgs,
 * whose getters check index and declared type before reading a value. When the name is unknown,
 * SimilarNames ranks the registered names to suggest some in the error.
 */
#include "engine/app/DebugCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "util/Errors.h"

namespace engine {

namespace {

// The fixed ASCII list keeps splitting independent of the locale, and bytes of multi-byte UTF-8
// characters never count as spaces.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// SplitLine breaks words at spaces and strips quotes, so a name holding either could not be typed
// as it stands.
bool HasSpaceOrQuote(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return IsSpace(c) || c == '"'; });
}

const char* TypeName(DebugParamType type) {
    switch (type) {
        case DebugParamType::Bool: return "bool";
        case DebugParamType::Int: return "int";
        case DebugParamType::Float: return "float";
        case DebugParamType::String: return "string";
        case DebugParamType::Enum: return "enum";
    }
    return "value";
}

// "an int", "a float".
std::string WithArticle(DebugParamType type) {
    const std::string name = TypeName(type);
    // Of the type names only int and enum begin with a vowel, so testing for those two letters is
    // enough.
    return (name.front() == 'i' || name.front() == 'e' ? "an " : "a ") + name;
}

// Changes only A to Z; other bytes, including those of non-ASCII letters, compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// from_chars takes no leading '+'; a sign is fine to type, so one is allowed before a digit or point.
std::string_view WithoutPlus(std::string_view text) {
    // "+5" becomes "5", while "+-5" and "++5" keep their plus and then fail in from_chars, as does
    // a lone "+".
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
    text = WithoutPlus(text);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12abc" yields 12 but stops at the "a", so it is refused. A
    // number out of range for T comes back as an error code.
    return error == std::errc() && end == text.data() + text.size();
}

// Levenshtein distance ignoring ASCII case, computed in a single row instead of a full table. When
// step i begins, row[j] is the cost of turning the first i - 1 characters of a into the first j of
// b. "sped" and "speed" are 1 apart.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which row[j - 1] has lost by the time it is
        // needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            // The cheapest of dropping a character of a, inserting one of b, and matching or
            // replacing.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

std::string ArgumentCount(std::size_t count) {
    if (count == 0) return "no arguments";
    return fmt::format("{} argument{}", count, count == 1 ? "" : "s");
}

}  // namespace

DebugParam::DebugParam(std::string name, DebugParamType type, std::vector<std::string> members)
    : _name(std::move(name)), _type(type), _members(std::move(members)) {}

DebugParam DebugParam::Bool(std::string name) { return {std::move(name), DebugParamType::Bool, {}}; }

DebugParam DebugParam::Int(std::string name) { return {std::move(name), DebugParamType::Int, {}}; }

DebugParam DebugParam::Float(std::string name) { return {std::move(name), DebugParamType::Float, {}}; }

DebugParam DebugParam::String(std::string name) { return {std::move(name), DebugParamType::String, {}}; }

// The members are not checked here; Register refuses an empty list and empty or repeated names.
DebugParam DebugParam::Enum(std::string name, std::vector<std::string> members) {
    return {std::move(name), DebugParamType::Enum, std::move(members)};
}

std::string DebugParam::Usage() const {
    if (_type == DebugParamType::Enum) return fmt::format("<{}:{}>", _name, Join(_members, "|"));
    return fmt::format("<{}:{}>", _name, TypeName(_type));
}

std::string DebugParam::Expected() const {
    switch (_type) {
        case DebugParamType::Bool: return "true, false, 1 or 0";
        case DebugParamType::Int: return "a 32-bit integer";
        case DebugParamType::Float: return "a finite number";
        case DebugParamType::String: return "text";
        case DebugParamType::Enum: return "one of " + Join(_members, ", ");
    }
    return "a value";
}

// Compares the parameter's declared type rather than the variant's, so the error can name both the
// parameter and its kind. Execute fills each slot with the alternative belonging to its
// parameter's type, so std::get succeeds once the types agree.
template <class T>
const T& DebugArgs::Get(std::size_t index, DebugParamType type) const {
    // The index is unsigned, so a negative number passed by a handler arrives as a huge one and is
    // caught here.
    if (index >= _values.size()) {
        throw util::ArgumentException(
            fmt::format("Argument {} does not exist; the command takes {}", index, ArgumentCount(_values.size())),
            "index");
    }
    const DebugParam& param = (*_params)[index];
    if (param.Type() != type) {
        throw util::InvalidOperationException(fmt::format("Argument {} ('{}') is {}, not {}", index, param.Name(),
                                                          WithArticle(param.Type()), WithArticle(type)));
    }
    return std::get<T>(_values[index]);
}

bool DebugArgs::GetBool(std::size_t index) const { return Get<bool>(index, DebugParamType::Bool); }

std::int32_t DebugArgs::GetInt(std::size_t index) const { return Get<std::int32_t>(index, DebugParamType::Int); }

float DebugArgs::GetFloat(std::size_t index) const { return Get<float>(index, DebugParamType::Float); }

const std::string& DebugArgs::GetString(std::size_t index) const {
    return Get<std::string>(index, DebugParamType::String);
}

std::size_t DebugArgs::GetEnumIndex(std::size_t index) const {
    return Get<EnumChoice>(index, DebugParamType::Enum).Index;
}

// The reference points into the command's own parameter list, which Execute keeps alive only while
// the handler runs; a handler that needs the name later must copy it.
const std::string& DebugArgs::GetEnumName(std::size_t index) const {
    const std::size_t member = GetEnumIndex(index);
    return (*_params)[index].Members()[member];
}

DebugCommands& DebugCommands::Shared() {
    // Created on the first call, so code running during static initialisation also finds it
    // constructed.
    static DebugCommands commands;
    return commands;
}

// All checks come before the map is changed, so a refused command leaves the registry as it was.
void DebugCommands::Register(std::string name, std::vector<DebugParam> params, Handler handler,
                             std::string description) {
    if (name.empty() || HasSpaceOrQuote(name)) {
        throw util::ArgumentException(
            fmt::format("A debug command name must be a single word without quotes, not '{}'", name), "name");
    }
    if (_commands.find(name) != _commands.end()) {
        throw util::ArgumentException(fmt::format("A debug command named '{}' is registered already", name), "name");
    }
    if (!handler) throw util::ArgumentNullException("handler");

    std::set<std::string, std::less<>> paramNames;
    for (const DebugParam& param : params) {
        if (param.Name().empty() || HasSpaceOrQuote(param.Name())) {
            throw util::ArgumentException(
                fmt::format("Parameter names of debug command '{}' must be single words, not '{}'", name, param.Name()),
                "params");
        }
        if (!paramNames.insert(param.Name()).second) {
            throw util::ArgumentException(
                fmt::format("Debug command '{}' has two parameters named '{}'", name, param.Name()), "params");
        }
        if (param.Type() != DebugParamType::Enum) continue;
        if (param.Members().empty()) {
            throw util::ArgumentException(
                fmt::format("Parameter '{}' of debug command '{}' is an enumeration without members", param.Name(),
                            name),
                "params");
        }
        // The views point into the parameter's own strings, which do not change while this set
        // exists.
        std::set<std::string_view> members;
        for (const std::string& member : param.Members()) {
            // Parsing takes the first exact match, so the second of two equal members could never
            // be chosen. Case matters here: "One" and "one" are two members.
            if (member.empty() || !members.insert(member).second) {
                throw util::ArgumentException(fmt::format("Parameter '{}' of debug command '{}' has an empty or "
                                                          "repeated member name '{}'",
                                                          param.Name(), name, member),
                                              "params");
            }
        }
    }

    auto command = std::make_shared<Command>();
    // Built before params is moved away below. A command speed with a float rate and a bool loop
    // gets "speed <rate:float> <loop:bool>".
    command->Usage = name;
    for (const DebugParam& param : params) command->Usage += " " + param.Usage();
    command->Name = name;
    command->Params = std::move(params);
    command->Run = std::move(handler);
    command->Description = std::move(description);
    _commands.emplace(std::move(name), std::move(command));
}

bool DebugCommands::Unregister(std::string_view name) {
    const auto found = _commands.find(name);
    if (found == _commands.end()) return false;
    _commands.erase(found);
    return true;
}

bool DebugCommands::Contains(std::string_view name) const { return _commands.find(name) != _commands.end(); }

// The entries are copies, so the list stays valid when commands are added or removed afterwards.
std::vector<DebugCommandInfo> DebugCommands::Commands() const {
    std::vector<DebugCommandInfo> list;
    list.reserve(_commands.size());
    for (const auto& [name, command] : _commands) list.push_back({name, command->Usage, command->Description});
    return list;
}

std::string DebugCommands::HelpText() const {
    std::string text;
    for (const auto& [name, command] : _commands) {
        text += command->Usage;
        if (!command->Description.empty()) text += " - " + command->Description;
        text += '\n';
    }
    return text;
}

// Walks the line with two flags: quoted while inside quotes, and inWord once a word has begun,
// even if it is still empty. Quotes do not end a word, so a"b c"d becomes the single word "ab cd".
std::vector<std::string> DebugCommands::SplitLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                // Steps over the backslash and takes the character after it. A backslash before
                // anything else stays in the word, as does one outside quotes.
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Set at the opening quote, so that "" gives an empty argument instead of none.
            inWord = true;
        } else if (IsSpace(c)) {
            if (inWord) words.push_back(std::move(word));
            // The string may have been moved from, which leaves its contents unspecified, so it is
            // emptied before the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw DebugCommandException(fmt::format("A quote is not closed in the debug command line: {}", line));
    // The last word has no space after it to push it.
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::vector<std::string> DebugCommands::SimilarNames(std::string_view name) const {
    std::vector<std::pair<std::size_t, std::string>> close;
    // Allows one edit for every three characters typed, but at least one: 5 characters allow 1, 9
    // allow 3.
    const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
    for (const auto& [candidate, command] : _commands) {
        const std::size_t distance = EditDistance(name, candidate);
        // A name that begins the other one counts at any distance: "lev" is 2 edits from "level",
        // over its limit of 1, yet is suggested. A single letter would match too many names.
        // Unlike the distance, this test is case-sensitive.
        const bool prefix = name.size() >= 2 && (candidate.rfind(name, 0) == 0 || name.rfind(candidate, 0) == 0);
        if (distance <= limit || prefix) close.emplace_back(distance, candidate);
    }
    // Pairs compare by distance first and by name second, so the closest come first and ties are
    // alphabetical.
    std::sort(close.begin(), close.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < close.size() && i < 3; ++i) names.push_back(close[i].second);
    return names;
}

void DebugCommands::Execute(std::string_view line) {
    std::vector<std::string> words = SplitLine(line);
    if (words.empty()) throw DebugCommandException("The debug command line is empty");

    // The lookup is case-sensitive: "Speed" does not find "speed", but gets it as a suggestion at
    // distance 0.
    const auto found = _commands.find(words[0]);
    if (found == _commands.end()) {
        const std::vector<std::string> similar = SimilarNames(words[0]);
        if (similar.empty()) throw DebugCommandException(fmt::format("Unknown debug command '{}'", words[0]));
        throw DebugCommandException(
            fmt::format("Unknown debug command '{}'; did you mean {}?", words[0], Join(similar, " or ")));
    }
    // Held for the whole run, so that the handler may unregister its own command.
    const std::shared_ptr<const Command> command = found->second;

    const std::size_t given = words.size() - 1;
    // Parameters cannot be left out. The equal counts also keep Params[i] and words[i + 1] in
    // range below.
    if (given != command->Params.size()) {
        throw DebugCommandException(fmt::format("Debug command '{}' takes {}, {} given. Usage: {}", command->Name,
                                                ArgumentCount(command->Params.size()), given, command->Usage));
    }

    std::vector<DebugArgs::Value> values;
    values.reserve(given);
    for (std::size_t i = 0; i < given; ++i) {
        const DebugParam& param = command->Params[i];
        const std::string& text = words[i + 1];
        bool ok = true;
        // Each case adds exactly one value when the text fits and none when it does not, which
        // keeps values[i] in step with Params[i].
        switch (param.Type()) {
            case DebugParamType::Bool:
                if (text == "1" || EqualsIgnoringCase(text, "true")) {
                    values.emplace_back(true);
                } else if (text == "0" || EqualsIgnoringCase(text, "false")) {
                    values.emplace_back(false);
                } else {
                    ok = false;
                }
                break;
            case DebugParamType::Int: {
                std::int32_t number = 0;
                // "2.5" is refused because parsing stops at the point, and 3000000000 because it
                // does not fit 32 bits.
                ok = ParseNumber(text, number);
                if (ok) values.emplace_back(number);
                break;
            }
            case DebugParamType::Float: {
                float number = 0;
                // from_chars also accepts "inf" and "nan", which the second test turns away.
                ok = ParseNumber(text, number) && std::isfinite(number);
                if (ok) values.emplace_back(number);
                break;
            }
            case DebugParamType::String: values.emplace_back(text); break;
            case DebugParamType::Enum: {
                const auto& members = param.Members();
                // Members must match in exact case, unlike true and false above.
                const auto member = std::find(members.begin(), members.end(), text);
                ok = member != members.end();
                // Only the position is stored; GetEnumName turns it back into text through the
                // same member list.
                if (ok) values.emplace_back(DebugArgs::EnumChoice{static_cast<std::size_t>(member - members.begin())});
                break;
            }
        }
        // The first argument that does not fit ends the run, before the handler has had any
        // effect.
        if (!ok) {
            throw DebugCommandException(fmt::format(
                "Argument '{}' of debug command '{}' must be {} ({}), got '{}'. "
                "Usage: {}",
                param.Name(), command->Name, param.Expected(), TypeName(param.Type()), text, command->Usage));
        }
    }

    // DebugArgs keeps a pointer to command->Params, not a copy, so the command has to stay alive
    // until the handler returns. Nothing is caught here, so the handler's exceptions pass through
    // unchanged.
    command->Run(DebugArgs(command->Params, std::move(values)));
}

}  // namespace engine
