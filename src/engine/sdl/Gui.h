#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/ImmediateGui.h"
#include "engine/render/RenderList.h"
#include "engine/sdl/DebugConsole.h"
#include "engine/sdl/UiDrawCommands.h"
#include "engine/ui/ScreenCoordinates.h"

struct ImGuiContext;
struct ImFont;
struct ImGuiInputTextCallbackData;

namespace engine {
class World;
}

namespace engine::sdl {

class GuiInput;
class GuiRenderer;
class Window;

/// Everything drawn over the 3D frame, through Dear ImGui with the project's own SDL input and
/// OpenGL backends: the world's 3D texts, the screen UI's canvases, the immediate-mode overlay
/// and the debug console window (toggled by the backquote key). Made and destroyed with the
/// window's OpenGL context current. Its text is DejaVu Sans (`FindUiFontFile`); construction
/// raises `FontNotFoundError` without it. The console captures the console log from construction.
class Gui {
public:
    /// A GUI for `window`, whose OpenGL context is current.
    explicit Gui(Window& window);
    /// A GUI for an SDL window whose OpenGL context is current.
    explicit Gui(SDL_Window* window);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// Takes one SDL event; true when the GUI keeps it from the game: the backquote toggle, and
    /// while the console is open the keyboard, text and the pointer over the console window.
    bool HandleEvent(const SDL_Event& event);

    /// Whether the console window is open.
    bool ConsoleOpen() const noexcept { return _consoleOpen; }
    /// Opens or closes the console window (its input line takes the keyboard when it opens).
    void SetConsoleOpen(bool open);
    /// What the console window shows and runs.
    DebugConsole& Console() noexcept { return _console; }

    /// Draws over the frame in the bound framebuffer, in this order: the 3D texts of `list`, the
    /// canvases of `world`'s UI, the overlay of `overlay`, the console window when it is open.
    void Draw(const World& world, const render::RenderList& list, const ImmediateGui& overlay,
              const ui::WindowMetrics& window);

    /// The baked font nearest above `pixels` (the largest when none is), drawn scaled to the size.
    ImFont* FontFor(float pixels) const;

private:
    struct SpriteTexture {
        std::uint32_t Texture = 0;
        int Width = 0;
        int Height = 0;
    };

    /// Runs `draw`; an error it raises is logged once per message instead of ending the frame.
    void Guarded(const char* part, const std::function<void()>& draw);
    void DrawWorldTexts(const render::RenderList& list, const ui::WindowMetrics& window);
    void DrawCanvases(const World& world, const ui::WindowMetrics& window);
    void DrawUiText(const UiDrawCommand& command);
    void DrawOverlay(const ImmediateGui& overlay, const ui::WindowMetrics& window);
    void DrawConsole(const ui::WindowMetrics& window);
    /// The texture of a sprite, loaded on its first use; 0 when it cannot be read.
    std::uint32_t SpriteTextureOf(const UiDrawCommand& command);
    static int ConsoleInputCallback(ImGuiInputTextCallbackData* data);

    SDL_Window* _window;
    ImGuiContext* _context = nullptr;
    std::unique_ptr<GuiInput> _input;
    std::unique_ptr<GuiRenderer> _renderer;
    /// Baked fonts by pixel size.
    std::map<float, ImFont*> _fonts;
    std::map<std::string, SpriteTexture> _sprites;
    DebugConsole _console;
    std::string _consoleInput;
    bool _consoleOpen = false;
    bool _focusConsoleInput = false;
    /// The text event SDL sends after the backquote key is not typed into the console.
    bool _swallowBackquoteText = false;
    std::size_t _consoleLinesSeen = 0;
    /// Where the console window was drawn last, in draw pixels (top-left corner and size).
    ui::Rect _consoleRect{};
    bool _pointerOverConsole = false;
    /// A press began over the console and has not been released.
    bool _consoleHoldsPointer = false;
    std::chrono::steady_clock::time_point _lastFrame{};
    /// Drawing errors logged already (a broken canvas fails every frame the same way).
    std::set<std::string> _reported;
    static constexpr std::size_t MaxReportedErrors = 100;
};

}  // namespace engine::sdl
