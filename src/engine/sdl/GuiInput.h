#pragma once

#include <SDL.h>

#include <array>
#include <bitset>
#include <string>

#include "engine/core/Math.h"

struct ImGuiIO;

namespace engine::sdl {

/// Feeds SDL's events to a Dear ImGui context's input: mouse position and buttons, the wheel,
/// text and keys (through `io.KeyMap` and `io.KeysDown`, indexed by SDL scancode). Positions are
/// draw pixels (`io.DisplaySize` is the drawable's size, the framebuffer scale is 1). A press and
/// its release that arrive between two frames still count as a press: the release waits for the
/// next frame.
class GuiInput {
public:
    /// Sets up the key map, the clipboard and the backend's name on `io`.
    explicit GuiInput(ImGuiIO& io);
    ~GuiInput();
    GuiInput(const GuiInput&) = delete;
    GuiInput& operator=(const GuiInput&) = delete;

    /// Takes one event; `pixelsPerPoint` turns the window's points into draw pixels.
    void Feed(const SDL_Event& event, const Vector2& pixelsPerPoint);

    /// Before `ImGui::NewFrame`: the drawable's size and the time since the last frame.
    void BeginFrame(const Vector2& drawableSize, float deltaSeconds);
    /// After `ImGui::NewFrame`: releases the buttons and keys whose release waited for it.
    void AfterNewFrame();

private:
    static const char* GetClipboard(void* self);
    static void SetClipboard(void* self, const char* text);

    void Key(SDL_Scancode scancode, bool down, Uint16 modifiers);
    void MouseButton(int button, bool down);
    void ReleaseAll();

    ImGuiIO& _io;
    /// Pressed since the last frame began (their release is deferred).
    std::bitset<512> _keysPressed;
    std::bitset<512> _keysReleaseLater;
    std::array<bool, 5> _buttonsPressed{};
    std::array<bool, 5> _buttonsReleaseLater{};
    char* _clipboard = nullptr;
};

}  // namespace engine::sdl
