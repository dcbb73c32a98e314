#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Opens web pages (the privacy policy, a store page) in the desktop's browser.
///
/// Only absolute `http://` and `https://` addresses with a host are opened; they reach the
/// opener program (`xdg-open` unless told otherwise) as its one argument, without a shell, so
/// nothing in an address is ever interpreted as a command. The browser is not waited for, and
/// the opener's process is collected when it ends. Main thread only.
class WebPageOpener {
public:
    /// The program started when no other is set.
    static constexpr std::string_view DefaultOpenerProgram = "xdg-open";

    /// Starts the opener program for `url` and returns at once. A refused address is logged as a
    /// warning and a program that cannot be started as an error; both return false.
    static bool Open(std::string_view url);

    /// Whether `url` is an address `Open` accepts: `http` or `https` (in any case) followed by
    /// `://`, a host name or bracketed IPv6 address with an optional numeric port (no user name
    /// or password), and then anything but control characters, whitespace and non-ASCII bytes
    /// (percent-encode those).
    static bool IsAllowed(std::string_view url) noexcept;

    /// The program `Open` starts: a path, or a name looked up in `PATH`; empty means the default.
    static void SetOpenerProgram(std::string program);

    /// The program `Open` starts now.
    static std::string OpenerProgram();
};

}  // namespace engine
