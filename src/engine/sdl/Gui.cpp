/*
 * Draws the 2D layers of a frame with ImGui and decides which SDL events the debug console claims.
 * `Draw` runs one ImGui frame: world texts, canvases and overlay go into the background draw list
 * in that order, so later ones cover earlier ones, and the console window lies above them. Between
 * frames, `HandleEvent` feeds ImGui's input and returns true for claimed events. It tests the
 * pointer against `_consoleRect`, which `DrawConsole` records, so the test uses the window as last
 * drawn. Both first make this object's ImGui context current, because ImGui keeps the current one
 * in a global.
 */
#include "engine/sdl/Gui.h"

#include <imgui.h>
#include <imgui_stdlib.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "engine/app/DebugCommands.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Resources.h"
#include "engine/sdl/GuiFont.h"
#include "engine/sdl/GuiInput.h"
#include "engine/sdl/GuiRenderer.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/WorldTexts.h"

namespace engine::sdl {
namespace {

/// Sizes baked into the font atlas; other sizes scale the nearest one above.
constexpr float BakedFontSizes[] = {16.0f, 32.0f, 64.0f};
/// Latin, general punctuation, arrows and the minus sign.
constexpr ImWchar GlyphRanges[] = {0x0020, 0x017F, 0x2010, 0x205E, 0x2190, 0x2199, 0x2212, 0x2212, 0};
/// How much of the window's height the console window takes when it opens.
constexpr float ConsoleHeightFraction = 0.45f;

ImU32 Packed(const Color& colour) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(colour.r, colour.g, colour.b, std::clamp(colour.a, 0.0f, 1.0f)));
}

ImVec2 ToIm(const Vector2& point) { return {point.x, point.y}; }

ImVec4 LevelColour(DebugConsole::Level level) {
    switch (level) {
        case DebugConsole::Level::Info: return {1.0f, 1.0f, 1.0f, 1.0f};
        case DebugConsole::Level::Warning: return {1.0f, 0.9f, 0.2f, 1.0f};
        case DebugConsole::Level::Error: return {1.0f, 0.3f, 0.3f, 1.0f};
        case DebugConsole::Level::Input: return {0.6f, 0.8f, 1.0f, 1.0f};
    }
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

/// The ratio of drawable pixels to window points.
Vector2 PixelsPerPoint(SDL_Window* window) {
    // Mouse events come in points while the interface is laid out in pixels: a window 800 points
    // and 1600 pixels wide gives 2. A window without size gives 1, which avoids dividing by zero.
    int points[2] = {1, 1}, pixels[2] = {1, 1};
    SDL_GetWindowSize(window, &points[0], &points[1]);
    SDL_GL_GetDrawableSize(window, &pixels[0], &pixels[1]);
    if (points[0] <= 0 || points[1] <= 0) return Vector2(1.0f);
    return {static_cast<float>(pixels[0]) / static_cast<float>(points[0]),
            static_cast<float>(pixels[1]) / static_cast<float>(points[1])};
}

/// Splits text at line breaks.
std::vector<std::string_view> LinesOf(std::string_view text) {
    // The views point into `text`, which must outlive them. Empty text gives one empty line, and a
    // line break at the end gives an empty last line.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

Gui::Gui(Window& window) : Gui(window.Native()) {}

Gui::Gui(SDL_Window* window) : _window(window), _console(DebugCommands::Shared()) {
    // Looked up before the context exists, so that a failure here leaves nothing to undo.
    const std::filesystem::path fontFile = FindUiFontFile();
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_context);
    try {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing written next to the program
        io.LogFilename = nullptr;
        // Tells ImGui that the renderer honours a draw command's vertex offset, so one draw list
        // may exceed 65,536 vertices with 16-bit indices.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        io.BackendRendererName = "ovandrel_opengl3";
        ImGui::StyleColorsDark();
        ImFontConfig config;
        config.OversampleH = 2;
        for (const float size : BakedFontSizes) {
            // ImGui keeps the pointer to the glyph ranges until the atlas is built, so they need
            // storage that outlives this call.
            _fonts[size] = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), size, &config, GlyphRanges);
            if (!_fonts[size]) throw FontNotFoundError("the UI font " + fontFile.string() + " cannot be read");
        }
        // The smallest size, used by text that picks no font itself, such as the console's.
        io.FontDefault = _fonts.begin()->second;
        _input = std::make_unique<GuiInput>(io);
        _renderer = std::make_unique<GuiRenderer>();
        _renderer->UploadFonts(*io.Fonts);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the context is taken down
        // here. The input goes before it because it was built on the context's `ImGuiIO`.
        _renderer.reset();
        _input.reset();
        ImGui::DestroyContext(_context);
        // Destroying the current context leaves none current, so the caller's is put back
        // afterwards.
        ImGui::SetCurrentContext(previous);
        throw;
    }
    _lastFrame = std::chrono::steady_clock::now();
}

Gui::~Gui() {
    ImGui::SetCurrentContext(_context);
    // The entries hold bare texture ids, which nothing else would release.
    for (const auto& [name, sprite] : _sprites) GuiRenderer::DestroyTexture(sprite.Texture);
    _renderer.reset();
    _input.reset();
    ImGui::DestroyContext(_context);
}

// Focus is requested only when the console goes from closed to open, so a repeated call does not
// take it again. Closing drops both pointer claims; otherwise a press begun on the console would
// go on claiming motion after the window is gone.
void Gui::SetConsoleOpen(bool open) {
    if (open && !_consoleOpen) _focusConsoleInput = true;
    if (!open) _consoleHoldsPointer = _pointerOverConsole = false;
    _consoleOpen = open;
}

bool Gui::HandleEvent(const SDL_Event& event) {
    ImGui::SetCurrentContext(_context);
    const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    // The scancode names the physical key, whatever the keyboard layout. Press and release are
    // both claimed, and neither reaches ImGui.
    if (key && event.key.keysym.scancode == SDL_SCANCODE_GRAVE) {
        if (event.type == SDL_KEYDOWN) {
            // Holding the key down toggles once, not at each repeat.
            if (!event.key.repeat) SetConsoleOpen(!_consoleOpen);
            // SDL reports the typed character in a separate text event after the press; this flag
            // keeps that backquote out of the input line.
            _swallowBackquoteText = true;
        }
        return true;
    }
    if (event.type == SDL_TEXTINPUT) {
        const bool backquote = std::string_view(event.text.text) == "`";
        const bool swallow = _swallowBackquoteText && backquote;
        // The flag lasts for one text event, so a layout where the key types another character
        // still gets that character.
        _swallowBackquoteText = false;
        if (swallow) return true;
    }
    if (_consoleOpen && event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        SetConsoleOpen(false);
        return true;
    }

    const Vector2 pixelsPerPoint = PixelsPerPoint(_window);
    _input->Feed(event, pixelsPerPoint);
    // The pointer is the console's over its window, and from a press there until the release (a
    // drag of the window or its scroll bar); ImGui's own verdict lags a frame behind the events.
    const auto overConsole = [&](Sint32 x, Sint32 y) {
        // Scales the event's points to the rectangle's pixels: with 2 pixels per point, x = 100 is
        // tested as 200.
        return _consoleOpen && _consoleRect.Contains(Vector2(static_cast<float>(x) * pixelsPerPoint.x,
                                                             static_cast<float>(y) * pixelsPerPoint.y));
    };
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        // An open console takes the keyboard wherever the pointer is.
        case SDL_TEXTEDITING: return _consoleOpen;
        case SDL_MOUSEMOTION:
            _pointerOverConsole = overConsole(event.motion.x, event.motion.y);
            return _pointerOverConsole || _consoleHoldsPointer;
        case SDL_MOUSEBUTTONDOWN:
            _pointerOverConsole = overConsole(event.button.x, event.button.y);
            if (_pointerOverConsole) _consoleHoldsPointer = true;
            return _pointerOverConsole;
        // The release goes where the press went: claimed after a press on the console even if it
        // ends outside, and not claimed after a press elsewhere even if it ends on the console.
        case SDL_MOUSEBUTTONUP: {
            const bool held = _consoleHoldsPointer;
            _consoleHoldsPointer = false;
            _pointerOverConsole = overConsole(event.button.x, event.button.y);
            return held;
        }
        // Goes by where the last motion or button event left the pointer.
        case SDL_MOUSEWHEEL: return _consoleOpen && _pointerOverConsole;
        default: return false;
    }
}

// Takes the nearest baked size at or above the one asked for, as shrinking glyphs blurs less than
// enlarging them: 20 uses the 32 font. Above 64 the largest is scaled up. Needs at least one font,
// which the constructor ensures.
ImFont* Gui::FontFor(float pixels) const {
    const auto found = _fonts.lower_bound(pixels);
    return found == _fonts.end() ? std::prev(_fonts.end())->second : found->second;
}

void Gui::Draw(const World& world, const render::RenderList& list, const ImmediateGui& overlay,
               const ui::WindowMetrics& window) {
    ImGui::SetCurrentContext(_context);
    const auto now = std::chrono::steady_clock::now();
    const float elapsed = std::chrono::duration<float>(now - _lastFrame).count();
    _lastFrame = now;
    // ImGui needs a time step above zero, hence the lower bound; the upper one makes a pause of 3
    // seconds count as 0.25.
    _input->BeginFrame(window.Pixels, std::clamp(elapsed, 1e-4f, 0.25f));
    ImGui::NewFrame();
    _input->AfterNewFrame();

    // A part that cannot be drawn (a canvas with no size, say) is reported once and left out;
    // the frame goes on.
    Guarded("the 3D texts", [&] { DrawWorldTexts(list, window); });
    Guarded("the screen UI", [&] { DrawCanvases(world, window); });
    Guarded("the overlay", [&] { DrawOverlay(overlay, window); });
    if (_consoleOpen) DrawConsole(window);

    ImGui::Render();
    _renderer->Render(*ImGui::GetDrawData());
}

// Catching here lets `Draw` reach `ImGui::Render`, which must close the frame that `NewFrame`
// opened. Shapes added before the failure stay in the draw list.
void Gui::Guarded(const char* part, const std::function<void()>& draw) {
    try {
        draw();
    } catch (const std::exception& error) {
        const std::string message = std::string("cannot draw ") + part + ": " + error.what();
        // `insert` reports true only for a new message, so a part failing every frame is logged
        // once. The size test comes first and bounds the set when messages keep differing.
        if (_reported.size() < MaxReportedErrors && _reported.insert(message).second) ConsoleLog::Error(message);
    }
}

void Gui::DrawWorldTexts(const render::RenderList& list, const ui::WindowMetrics& window) {
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    for (const WorldTextPlacement& text : PlaceWorldTexts(list, window)) {
        if (text.PixelSize < 1.0f) continue;  // too far away to read
        ImFont* font = FontFor(text.PixelSize);
        const std::string& content = text.Item->Text;
        const ImVec2 size = font->CalcTextSizeA(text.PixelSize, FLT_MAX, 0.0f, content.c_str());
        // The font's ascent over its line height puts the baseline on the placed point.
        const float ascent = font->Ascent * text.PixelSize / font->FontSize;
        // Half the measured width is taken off x, which centres the text on its point.
        draw.AddText(font, text.PixelSize, ImVec2(text.Baseline.x - size.x * 0.5f, text.Baseline.y - ascent),
                     Packed(text.Item->Colour), content.c_str());
    }
}

void Gui::DrawCanvases(const World& world, const ui::WindowMetrics& window) {
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    // Drawn in the order collected, so a later command covers an earlier one.
    for (const UiDrawCommand& command : CollectUiDrawCommands(world, window)) {
        const auto& c = command.Corners;
        const ImU32 colour = Packed(command.Colour);
        switch (command.Shape) {
            case UiShape::Quad: draw.AddQuadFilled(ToIm(c[0]), ToIm(c[1]), ToIm(c[2]), ToIm(c[3]), colour); break;
            case UiShape::Sprite:
                // Texture 0 means that the sprite could not be loaded; a plain quad in the
                // command's colour is drawn instead.
                if (const std::uint32_t texture = SpriteTextureOf(command)) {
                    // The corners run from the top left along the top edge and round to the bottom
                    // left, and the texture coordinates follow the same order. The colour
                    // multiplies the image's.
                    draw.AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture)), ToIm(c[0]),
                                      ToIm(c[1]), ToIm(c[2]), ToIm(c[3]), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                                      ImVec2(0, 1), colour);
                } else {
                    draw.AddQuadFilled(ToIm(c[0]), ToIm(c[1]), ToIm(c[2]), ToIm(c[3]), colour);
                }
                break;
            case UiShape::Text: DrawUiText(command); break;
            case UiShape::Disc: {
                const ui::Rect bounds = command.Bounds();
                // The largest circle that fits the bounds, at their centre: 100 by 60 gives a
                // radius of 30.
                draw.AddCircleFilled(ImVec2(bounds.X + bounds.Width * 0.5f, bounds.Y + bounds.Height * 0.5f),
                                     std::min(bounds.Width, bounds.Height) * 0.5f, colour, 48);
                break;
            }
        }
    }
}

void Gui::DrawUiText(const UiDrawCommand& command) {
    // The text is laid out in its quad's own frame, with the top-left corner where it is shown:
    // along the top edge and down the left edge. A turned quad turns the glyphs after them.
    const Vector2 topLeft = command.Corners[0];
    Vector2 across = command.Corners[1] - topLeft;
    Vector2 down = command.Corners[3] - topLeft;
    const float width = glm::length(across), height = glm::length(down);
    // Written as negated comparisons so that NaN is refused along with zero; the divisions below
    // need a positive length.
    if (!(width > 0.0f) || !(height > 0.0f)) return;
    across /= width;
    down /= height;
    // The tolerance keeps rounding errors in the corners from counting as a turn, which would cost
    // the text its snapping to whole pixels.
    const bool turned = std::abs(across.y) > 1e-4f || std::abs(down.x) > 1e-4f;

    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    // Everything from this index on belongs to this text, so the turn at the end leaves earlier
    // shapes alone.
    const int firstVertex = draw.VtxBuffer.Size;
    ImFont* font = FontFor(command.FontSize);
    const std::vector<std::string_view> lines = LinesOf(command.Text);
    const float lineHeight = command.FontSize;
    // Alignment shares out the free height: 0 is top, 0.5 centre, 1 bottom. Three lines of 20 in a
    // height of 100 leave 40, so centred text starts at 20. Text taller than the quad makes this
    // negative and starts above it.
    float top = (height - lineHeight * static_cast<float>(lines.size())) * command.Alignment.y;
    for (const std::string_view line : lines) {
        // Measured line by line, so that each line is aligned on its own.
        const ImVec2 size =
            font->CalcTextSizeA(command.FontSize, FLT_MAX, 0.0f, line.data(), line.data() + line.size());
        Vector2 at = topLeft + Vector2((width - size.x) * command.Alignment.x, top);
        if (!turned) at = glm::round(at);  // crisp glyphs on whole pixels
        draw.AddText(font, command.FontSize, ToIm(at), Packed(command.Colour), line.data(), line.data() + line.size());
        top += lineHeight;
    }
    if (!turned) return;
    // Reads each vertex's offset from the corner as distances along the quad's edges. With a
    // quarter turn, `across` (0, 1) and `down` (-1, 0), a vertex 10 right of and 5 below the
    // corner lands 10 below and 5 left of it.
    for (int i = firstVertex; i < draw.VtxBuffer.Size; ++i) {
        ImVec2& position = draw.VtxBuffer[i].pos;
        const Vector2 local = Vector2(position.x, position.y) - topLeft;
        position = ToIm(topLeft + across * local.x + down * local.y);
    }
}

void Gui::DrawOverlay(const ImmediateGui& overlay, const ui::WindowMetrics& window) {
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    for (const ImmediateGui::Box& box : overlay.Boxes()) {
        const ui::Rect rect =
            ui::ScreenToDraw(ui::Rect{box.Position.x, box.Position.y, box.Size.x, box.Size.y}, window);
        draw.AddRectFilled(ImVec2(rect.X, rect.Y), ImVec2(rect.X + rect.Width, rect.Y + rect.Height),
                           Packed(box.Colour));
    }
    for (const ImmediateGui::Label& label : overlay.Labels()) {
        // The negated comparison also skips a NaN size.
        if (label.Text.empty() || !(label.Size > 0.0f)) continue;
        const Vector2 topLeft = ui::ScreenToDraw(label.Position, window);
        draw.AddText(FontFor(label.Size), label.Size, ToIm(topLeft), Packed(label.Colour), label.Text.c_str());
    }
}

void Gui::DrawConsole(const ui::WindowMetrics& window) {
    // Applied only when the window appears: it can be moved and resized while open, and reopening
    // puts it back at the top, 450 pixels high in a window of 1000.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(window.Pixels.x, window.Pixels.y * ConsoleHeightFraction), ImGuiCond_Appearing);
    // `Begin` clears this when the close button is pressed; it is acted on after `End`.
    bool open = true;
    const bool shown = ImGui::Begin("Console", &open, ImGuiWindowFlags_NoCollapse);
    const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    _consoleRect = {position.x, position.y, size.x, size.y};
    if (shown) {
        // Height kept free below the log for the separator and the input line; a negative child
        // height means that much less than what remains.
        const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("ConsoleLog", ImVec2(0.0f, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
        for (const DebugConsole::Line& line : _console.Lines()) {
            ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(line.What));
            // Unformatted, so a percent sign in a message is shown and not read as a format.
            ImGui::TextUnformatted(line.Text.data(), line.Text.data() + line.Text.size());
            ImGui::PopStyleColor();
        }
        // Compares the running count, as the number of lines stands still once the log is full.
        // Without new lines nothing scrolls, so older ones can be read in peace.
        if (_console.Added() != _consoleLinesSeen) {
            ImGui::SetScrollHereY(1.0f);  // follow new lines
            _consoleLinesSeen = _console.Added();
        }
        ImGui::EndChild();
        ImGui::Separator();
        ImGui::PushItemWidth(-1.0f);
        if (_focusConsoleInput) {
            // Acts on the next widget, so it must come before the input field.
            ImGui::SetKeyboardFocusHere();
            _focusConsoleInput = false;
        }
        constexpr ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                              ImGuiInputTextFlags_CallbackCompletion |
                                              ImGuiInputTextFlags_CallbackHistory;
        // With this flag the call returns true on Enter, not at each edit. `this` reaches the
        // callback as its user data.
        if (ImGui::InputText("##command", &_consoleInput, flags, &Gui::ConsoleInputCallback, this)) {
            const std::string line = std::move(_consoleInput);
            // A moved-from string has no specified content, so it is emptied explicitly.
            _consoleInput.clear();
            _console.Submit(line);
            // Enter takes the focus from the field; -1 gives it back to the widget just drawn.
            ImGui::SetKeyboardFocusHere(-1);  // keep typing
        }
        ImGui::PopItemWidth();
    }
    // `End` must match `Begin` even when `Begin` returned false.
    ImGui::End();
    if (!open) SetConsoleOpen(false);
}

// Handles Tab and the arrow keys inside the input field. It is static because ImGui takes a plain
// function pointer, so the object comes through `UserData`.
int Gui::ConsoleInputCallback(ImGuiInputTextCallbackData* data) {
    auto& gui = *static_cast<Gui*>(data->UserData);
    const std::string current(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    std::string replacement;
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        const DebugConsole::Completion completion = gui._console.Complete(current);
        // Several candidates are also listed in the log; a single one is just filled in.
        if (completion.Candidates.size() > 1) {
            std::string all;
            for (const std::string& candidate : completion.Candidates) all += (all.empty() ? "" : "  ") + candidate;
            gui._console.Add(DebugConsole::Level::Info, all);
        }
        replacement = completion.Line;
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        if (data->EventKey == ImGuiKey_UpArrow)
            replacement = gui._console.PreviousInHistory(current);
        else if (data->EventKey == ImGuiKey_DownArrow)
            replacement = gui._console.NextInHistory();
        else
            return 0;
    } else {
        return 0;
    }
    // Edits go through ImGui's own calls, which keep its text length and cursor in step and leave
    // the cursor at the end. An unchanged line is not touched, so its cursor stays put.
    if (replacement != current) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, replacement.c_str());
    }
    return 0;
}

// Loads a sprite at its first use and afterwards answers from `_sprites`, keyed by name, or by
// path when there is no name.
std::uint32_t Gui::SpriteTextureOf(const UiDrawCommand& command) {
    const std::string key = command.SpriteName.empty() ? command.SpritePath.string() : command.SpriteName;
    if (const auto found = _sprites.find(key); found != _sprites.end()) return found->second.Texture;
    SpriteTexture& sprite = _sprites[key];  // a sprite that fails is not tried again
    try {
        // A path given in the command is used directly; only without one is the name looked up in
        // the resources.
        const std::filesystem::path path =
            command.SpritePath.empty() ? Resources::Current().LoadSprite(command.SpriteName).Path : command.SpritePath;
        int channels = 0;
        // The 4 asks for RGBA pixels whatever the file holds; `channels` receives the file's own
        // count.
        unsigned char* pixels = stbi_load(path.c_str(), &sprite.Width, &sprite.Height, &channels, 4);
        if (!pixels) {
            ConsoleLog::Warning("the sprite '" + key + "' cannot be read from " + path.string() + ": " +
                                stbi_failure_reason());
            return 0;
        }
        sprite.Texture = GuiRenderer::CreateTexture(pixels, sprite.Width, sprite.Height);
        stbi_image_free(pixels);
    } catch (const std::exception& error) {
        ConsoleLog::Warning("the sprite '" + key + "' cannot be loaded: " + error.what());
    }
    return sprite.Texture;
}

}  // namespace engine::sdl
