/*
 * Turns SDL events into the state Dear ImGui polls from its `io`, and bridges ImGui's clipboard
 * calls to SDL. `Feed` writes positions, wheel steps, text, keys and buttons straight into `io` as
 * events arrive. A release that follows a press the frame has not seen is only noted, and
 * `AfterNewFrame` applies it. Each frame therefore needs `BeginFrame`, `ImGui::NewFrame` and
 * `AfterNewFrame` in that order, with events fed outside that sequence. The `io` must outlive the
 * object, since the destructor still writes to it.
 */
#include "engine/sdl/GuiInput.h"

#include <imgui.h>

#include <cfloat>

namespace engine::sdl {
namespace {

/// ImGui's mouse button index of an SDL button, or -1.
int ButtonIndex(Uint8 button) {
    // The two libraries order buttons differently: SDL counts left, middle, right, while ImGui has
    // right at 1 and middle at 2, so subtracting one would swap them.
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

}  // namespace

GuiInput::GuiInput(ImGuiIO& io) : _io(io) {
    _io.BackendPlatformName = "ovandrel_sdl";
    _io.BackendPlatformUserData = this;
    const std::pair<ImGuiKey_, SDL_Scancode> keys[] = {
        {ImGuiKey_Tab, SDL_SCANCODE_TAB},
        {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
        {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT},
        {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
        {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},
        {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
        {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN},
        {ImGuiKey_Home, SDL_SCANCODE_HOME},
        {ImGuiKey_End, SDL_SCANCODE_END},
        {ImGuiKey_Insert, SDL_SCANCODE_INSERT},
        {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
        {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE},
        {ImGuiKey_Space, SDL_SCANCODE_SPACE},
        {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
        {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},
        {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
        {ImGuiKey_A, SDL_SCANCODE_A},
        {ImGuiKey_C, SDL_SCANCODE_C},
        {ImGuiKey_V, SDL_SCANCODE_V},
        {ImGuiKey_X, SDL_SCANCODE_X},
        {ImGuiKey_Y, SDL_SCANCODE_Y},
        {ImGuiKey_Z, SDL_SCANCODE_Z},
    };
    // `KeysDown` is indexed by raw scancode; this table tells ImGui which of those slots holds
    // each key it knows by name.
    for (const auto& [key, scancode] : keys) _io.KeyMap[key] = scancode;
    _io.GetClipboardTextFn = &GuiInput::GetClipboard;
    _io.SetClipboardTextFn = &GuiInput::SetClipboard;
    _io.ClipboardUserData = this;
}

// Detaches from `io`, so that ImGui cannot call back into a destroyed object through the clipboard
// user data.
GuiInput::~GuiInput() {
    if (_clipboard) SDL_free(_clipboard);
    _io.BackendPlatformName = nullptr;
    _io.BackendPlatformUserData = nullptr;
    _io.GetClipboardTextFn = nullptr;
    _io.SetClipboardTextFn = nullptr;
    _io.ClipboardUserData = nullptr;
}

// SDL hands out an allocated copy that the caller must free, while ImGui only borrows the pointer.
// The copy is kept until the next call or the destructor.
const char* GuiInput::GetClipboard(void* self) {
    auto& input = *static_cast<GuiInput*>(self);
    if (input._clipboard) SDL_free(input._clipboard);
    input._clipboard = SDL_GetClipboardText();
    return input._clipboard;
}

void GuiInput::SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

void GuiInput::Feed(const SDL_Event& event, const Vector2& pixelsPerPoint) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            _io.MousePos = ImVec2(static_cast<float>(event.motion.x) * pixelsPerPoint.x,
                                  static_cast<float>(event.motion.y) * pixelsPerPoint.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A click carries its own position, so it lands where it happened even if no motion
            // event came before it.
            _io.MousePos = ImVec2(static_cast<float>(event.button.x) * pixelsPerPoint.x,
                                  static_cast<float>(event.button.y) * pixelsPerPoint.y);
            MouseButton(ButtonIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEWHEEL: {
            // With a flipped wheel SDL reports negated steps; multiplying by -1 turns them back.
            const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // Added up, because several wheel events can arrive before one frame.
            _io.MouseWheel += static_cast<float>(event.wheel.y) * direction;
            _io.MouseWheelH += static_cast<float>(event.wheel.x) * direction;
            break;
        }
        case SDL_TEXTINPUT: _io.AddInputCharactersUTF8(event.text.text); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: Key(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.keysym.mod); break;
        case SDL_WINDOWEVENT:
            // ImGui reads -FLT_MAX as no mouse present, which ends hovering once the pointer has
            // left.
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) _io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            // Releases that happen while another window has the focus may not arrive here, and the
            // keys would stay held.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            break;
        default: break;
    }
}

// Modifiers are taken from every key event, even one whose scancode is beyond the 512 tracked
// slots.
void GuiInput::Key(SDL_Scancode scancode, bool down, Uint16 modifiers) {
    _io.KeyShift = (modifiers & KMOD_SHIFT) != 0;
    _io.KeyCtrl = (modifiers & KMOD_CTRL) != 0;
    _io.KeyAlt = (modifiers & KMOD_ALT) != 0;
    _io.KeySuper = (modifiers & KMOD_GUI) != 0;
    const auto index = static_cast<std::size_t>(scancode);
    if (index >= _keysPressed.size()) return;
    if (down) {
        _io.KeysDown[index] = true;
        _keysPressed.set(index);
        // A new press cancels a waiting release: down, up, down between two frames leaves the key
        // held.
        _keysReleaseLater.reset(index);
    } else if (_keysPressed.test(index)) {
        _keysReleaseLater.set(index);  // the frame has not seen the press yet
    } else {
        _io.KeysDown[index] = false;
    }
}

// Same deferral as for keys; -1 stands for a button ImGui has no slot for.
void GuiInput::MouseButton(int button, bool down) {
    if (button < 0) return;
    const auto index = static_cast<std::size_t>(button);
    if (down) {
        _io.MouseDown[index] = true;
        _buttonsPressed[index] = true;
        _buttonsReleaseLater[index] = false;
    } else if (_buttonsPressed[index]) {
        _buttonsReleaseLater[index] = true;
    } else {
        _io.MouseDown[index] = false;
    }
}

// Takes effect at once and drops waiting releases, so a press no frame has seen yet is lost too.
void GuiInput::ReleaseAll() {
    for (bool& key : _io.KeysDown) key = false;
    for (bool& button : _io.MouseDown) button = false;
    _io.KeyShift = _io.KeyCtrl = _io.KeyAlt = _io.KeySuper = false;
    _keysPressed.reset();
    _keysReleaseLater.reset();
    _buttonsPressed.fill(false);
    _buttonsReleaseLater.fill(false);
}

void GuiInput::BeginFrame(const Vector2& drawableSize, float deltaSeconds) {
    _io.DisplaySize = ImVec2(drawableSize.x, drawableSize.y);
    _io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui needs a positive time step; a zero or negative one becomes a sixtieth of a second.
    _io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
}

void GuiInput::AfterNewFrame() {
    for (std::size_t index = 0; index < _keysReleaseLater.size(); ++index) {
        if (_keysReleaseLater.test(index)) _io.KeysDown[index] = false;
    }
    // Keys still held stay down in `KeysDown`; with their pressed mark gone, a later release acts
    // immediately.
    _keysPressed.reset();
    _keysReleaseLater.reset();
    for (std::size_t index = 0; index < _buttonsPressed.size(); ++index) {
        if (_buttonsReleaseLater[index]) _io.MouseDown[index] = false;
    }
    _buttonsPressed.fill(false);
    _buttonsReleaseLater.fill(false);
}

}  // namespace engine::sdl
