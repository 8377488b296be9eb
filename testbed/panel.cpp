// The panel: Dear ImGui fed from the host's input, and the testbed's panel itself
// (scenes and samples, the world's settings, the views, the figures).
#include "panel.h"

#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files.h"
#include "scene.h"

namespace testbed {

using namespace sm;

namespace {

constexpr int KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_SHIFT = 16, KEY_CTRL = 17, KEY_ALT = 18,
              KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34, KEY_END = 35, KEY_HOME = 36, KEY_INSERT = 45,
              KEY_DELETE = 46;

}  // namespace

Gui::Gui(bool render) : render_(render) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the panel's layout is the testbed's, not a file's
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 0;
    // The host's key numbers are the ones the panel's keys are looked up by.
    io.KeyMap[ImGuiKey_Tab] = KEY_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = KEY_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = KEY_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = KEY_UP;
    io.KeyMap[ImGuiKey_DownArrow] = KEY_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = KEY_PAGE_UP;
    io.KeyMap[ImGuiKey_PageDown] = KEY_PAGE_DOWN;
    io.KeyMap[ImGuiKey_Home] = KEY_HOME;
    io.KeyMap[ImGuiKey_End] = KEY_END;
    io.KeyMap[ImGuiKey_Insert] = KEY_INSERT;
    io.KeyMap[ImGuiKey_Delete] = KEY_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = KEY_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = KEY_SPACE;
    io.KeyMap[ImGuiKey_Enter] = KEY_ENTER;
    io.KeyMap[ImGuiKey_Escape] = KEY_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = KEY_ENTER;
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
    if (render_) {
        ImGui_ImplOpenGL2_Init();
    } else {
        // Laid out without drawing: the font atlas is built, never uploaded.
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    }
    lastMillis_ = ClockMillis();
}

Gui::~Gui() {
    if (render_) ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext();
}

int Gui::Mods() const {
    return (keys_[KEY_CTRL] ? MOD_CTRL : 0) | (keys_[KEY_SHIFT] ? MOD_SHIFT : 0) |
           (keys_[KEY_ALT] ? MOD_ALT : 0);
}

void Gui::Begin(FrameInput& scene) {
    ImGuiIO& io = ImGui::GetIO();
    if (render_) ImGui_ImplOpenGL2_NewFrame();
    io.DisplaySize = ImVec2(static_cast<float>(GfxWidth()), static_cast<float>(GfxHeight()));
    const int now = ClockMillis();
    io.DeltaTime = std::max(0.001f, static_cast<float>(now - lastMillis_) / 1000.0f);
    lastMillis_ = now;

    // This frame's share of the events. ImGui sees the state a frame ends in, so a
    // frame stops before an event that would hide one it took: a button's second
    // change (a click is down one frame, up the next), a key's second change, a move
    // after a click (the click lands where it was made), a press after a move (ImGui
    // finds what is under the mouse a frame late: a tab, clicked as the mouse comes
    // from another item, would not see the click), keys and clicks apart, a
    // modifier after a key's press (the press keeps the modifiers it came with), and
    // a key after typed text (ImGui does a frame's keys before its text).
    for (InputEvent& e : InputTakeEvents()) pending_.push_back(std::move(e));
    int hits[3] = {}, wheel = 0;
    std::string text;
    bool buttonChanged[3] = {}, keyChanged[INPUT_KEYS] = {};
    bool clicked = false, keyed = false, typed = false, pressed = false, moved = false;
    scene.presses.clear();
    while (!pending_.empty()) {
        const InputEvent& e = pending_.front();
        if (e.kind == InputEvent::BUTTON && e.code >= 1 && e.code <= 3) {
            const int b = e.code - 1;
            if (buttonChanged[b] || keyed || typed || (moved && e.down)) break;
            buttonChanged[b] = clicked = true;
            buttons_[b] = e.down;
            hits[b] += e.down;
        } else if (e.kind == InputEvent::MOVE) {
            if (clicked) break;
            mouseX_ = e.x;
            mouseY_ = e.y;
            moved = true;
        } else if (e.kind == InputEvent::WHEEL) {
            if (clicked) break;
            wheel += e.code;
        } else if (e.kind == InputEvent::KEY) {
            const bool modifier = e.code == KEY_CTRL || e.code == KEY_SHIFT || e.code == KEY_ALT;
            if (keyChanged[e.code] || clicked || (typed && e.down) || (modifier && pressed)) break;
            keyChanged[e.code] = keyed = true;
            pressed |= e.down && !modifier;
            keys_[e.code] = e.down;
            if (e.down) scene.presses.push_back({e.code, Mods()});
        } else if (e.kind == InputEvent::TEXT) {
            if (clicked) break;
            text += e.text;
            typed = true;

        }
        pending_.pop_front();
    }

    io.MousePos = ImVec2(static_cast<float>(mouseX_), static_cast<float>(mouseY_));
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = buttons_[b];
    for (int k = 0; k < INPUT_KEYS; ++k) io.KeysDown[k] = keys_[k];
    io.KeyShift = keys_[KEY_SHIFT];
    io.KeyCtrl = keys_[KEY_CTRL];
    io.KeyAlt = keys_[KEY_ALT];
    // Text goes to a text field only; the scene's keys are presses.
    if (io.WantTextInput) io.AddInputCharactersUTF8(text.c_str());

    // Over the panel the mouse is the panel's, and while a popup of it is open. The
    // place decides, not last frame's hover: the mouse may have left since.
    const bool overPanel = io.MousePos.x >= io.DisplaySize.x - kPanelWidth ||
                           ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    io.MouseWheel = overPanel ? static_cast<float>(wheel) : 0;
    ImGui::NewFrame();
    // A drag that began in the panel (a slider) keeps the mouse there.
    const bool panelMouse = overPanel || (io.WantCaptureMouse && ImGui::IsAnyItemActive());
    scene.leftHits = panelMouse ? 0 : hits[0];
    scene.rightHits = panelMouse ? 0 : hits[1];
    scene.leftDown = buttons_[0] && !panelMouse;
    scene.rightDown = buttons_[1] && !panelMouse;
    scene.middleDown = buttons_[2] && !panelMouse;
    scene.wheel = overPanel ? 0 : wheel;
    scene.x = mouseX_;
    scene.y = mouseY_;
    scene.keys = !io.WantTextInput;
}

void Gui::End() {
    ImGui::Render();
    if (render_) {
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    }
}

// --- The panel -------------------------------------------------------------------

namespace {

bool Header(const char* label, bool open = true) {
    return ImGui::CollapsingHeader(label, open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
}

/// The step's phases: each one's mean time over the last steps, with a bar of its
/// share of the whole step. The exact step has no pairs, colouring or zones of its
/// own (its mass pass does all three), so those rows are left out for it.
void ProfileTable(const Figures& f) {
    const TStepProfile& p = f.phases;
    if (f.profiled == 0) {
        ImGui::TextDisabled("(no step yet)");
        return;
    }
    const bool exact = p.solver == TPhysics::SOLVER_EXACT;
    ImGui::TextDisabled("%s step, mean of %d steps", exact ? "exact" : "batched", f.profiled);
    const float total = p.ms[TStepProfile::TOTAL];
    if (!ImGui::BeginTable("phases", 3, ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableSetupColumn("phase", ImGuiTableColumnFlags_WidthFixed, 90);
    ImGui::TableSetupColumn("ms", ImGuiTableColumnFlags_WidthFixed, 60);
    ImGui::TableSetupColumn("share", ImGuiTableColumnFlags_WidthStretch);
    for (int k = 0; k < TStepProfile::PHASES; ++k) {
        if (exact &&
            (k == TStepProfile::PAIRS || k == TStepProfile::COLOUR || k == TStepProfile::ZONES))
            continue;
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(TStepProfile::Name(k));
        ImGui::TableNextColumn();
        ImGui::Text("%7.3f", static_cast<double>(p.ms[k]));
        ImGui::TableNextColumn();
        const float share = total > 0 ? p.ms[k] / total : 0;
        ImGui::ProgressBar(share, ImVec2(-1, ImGui::GetTextLineHeight()), "");
    }
    ImGui::EndTable();
}

// The panel's text wraps at its edge: nothing is cut.
void Wrapped(const char* fmt, ...) IM_FMTARGS(1);
void Wrapped(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    ImGui::PushTextWrapPos(0);
    ImGui::TextV(fmt, args);
    ImGui::PopTextWrapPos();
    va_end(args);
}

void WrappedColoured(const ImVec4& colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Lines of the scene's status kept at the panel's foot: a longer one scrolls there.
constexpr int kStatusLines = 3;
// The width of the panel's fields, their labels beside them.
constexpr float kItemWidth = 150;

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Testbed::DrawPanel() {
    const float w = static_cast<float>(GfxWidth()), h = static_cast<float>(GfxHeight());
    ImGui::SetNextWindowPos(ImVec2(w - kPanelWidth, 0));
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, h));
    ImGui::SetNextWindowBgAlpha(1);  // nothing of the overlay shows through
    ImGui::Begin("SpryMesh testbed", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushItemWidth(kItemWidth);

    const SceneDef* next = nullptr;
    if (Header("Scenes")) {
        const std::vector<const SceneDef*>& table = SceneTable();
        for (size_t k = 0; k < table.size(); ++k) {
            char label[64];
            std::snprintf(label, sizeof label, "%zu %s", k + 1, table[k]->name);
            if (ImGui::Selectable(label, table[k] == def_, 0, ImVec2(130, 0))) next = table[k];
            if (k % 2 == 0) ImGui::SameLine(140);
        }
        ImGui::NewLine();
    }

    // The rest in tabs, above the status at the foot; a scene's own tab opens with
    // the scene. Each tab's contents scroll in the room left, so that nothing below
    // them moves.
    const char* sceneTab = scene_->ControlsTab();
    const bool entered = sceneTab && tabFor_ != scene_.get();
    tabFor_ = sceneTab ? scene_.get() : nullptr;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float statusHeight = kStatusLines * ImGui::GetTextLineHeightWithSpacing();
    const float foot = statusHeight + 2 * style.ItemSpacing.y + 1;  // and a separator
    auto room = [&](const char* id) {
        ImGui::BeginChild(id, ImVec2(0, -foot));
        ImGui::PushItemWidth(kItemWidth);  // a child starts with its own widths
    };
    auto roomEnd = [] {
        ImGui::PopItemWidth();
        ImGui::EndChild();
    };
    if (ImGui::BeginTabBar("tabs")) {
        if (ImGui::BeginTabItem("World")) {
            room("world");
            if (ImGui::Button(paused ? "Run" : "Pause")) paused = !paused;
            ImGui::SameLine();
            if (ImGui::Button("Step") && paused) Step();
            ImGui::SameLine();
            const bool restart = ImGui::Button("Restart");
            int iterations = Iterations();
            if (ImGui::InputInt("iterations", &iterations)) SetIterations(iterations);
            TPhysics* world = currentWorld.get();
            float gravity[2] = {world ? world->gravityX : 0, world ? world->gravityY : 0};
            if (ImGui::DragFloat2("gravity x, y", gravity, 0.005f, -2, 2, "%.3f"))
                TPhysics::SetGravity(gravity[0], gravity[1]);
            float friction = world ? world->friction : 0;
            if (ImGui::SliderFloat("world friction", &friction, 0, 1))
                TPhysics::SetFriction(friction);
            bool grid = scene_->gridOn;
            if (ImGui::Checkbox("grid", &grid)) {
                scene_->gridOn = grid;
                TPhysics::UseShiftedGrid(grid ? 1 : 0);
            }
            ImGui::SameLine();
            ImGui::PushItemWidth(90);
            int cells = scene_->gridSize;
            if (ImGui::InputInt("cells a side", &cells)) {
                scene_->gridSize = std::clamp(cells, 1, MAX_GRID);
                TPhysics::SetGridSize(scene_->gridSize);
            }
            ImGui::PopItemWidth();
            int solver = mode_ == StepMode::Exact ? 0 : 1;
            if (ImGui::Combo("solver", &solver, "exact\0batched\0"))
                mode_ = solver == 0 ? StepMode::Exact : StepMode::Batched;
            if (mode_ == StepMode::Batched) {
                int threads = threads_;
                if (ImGui::InputInt("threads (0: cores)", &threads))
                    threads_ = std::clamp(threads, 0, 64);
            }
            ImGui::Checkbox("sleep", &sleep_);
            ImGui::SameLine();
            ImGui::Checkbox("continuous collision", &continuous_);
            if (restart && !Restart()) next = SceneTable()[0];
            ImGui::Separator();
            const Figures& f = figures_;
            Wrapped("steps %d   step %.3f ms (mean %.3f)", f.steps, f.lastStepMs, f.stepMs);
            Wrapped("masses %d (awake %d)   constraints %d", f.masses, f.awake, f.constraints);
            Wrapped("contacts %d: mass %d, zone %d, box %d", f.Contacts(), f.massContacts,
                    f.zoneContacts, f.boxContacts);
            Wrapped("events %d", f.events);
            Wrapped("frame: drawing %.2f ms, panel %.2f ms", f.drawMs, f.panelMs);
            if (Header("Step profile")) ProfileTable(f);
            roomEnd();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Views")) {
            room("views");
            ImGui::Checkbox("masses", &views.masses);
            ImGui::Checkbox("constraints", &views.constraints);
            ImGui::Checkbox("grid cells", &views.grid);
            ImGui::Checkbox("quadtrees", &views.quadtrees);
            if (ImGui::Checkbox("events", &views.events)) marks_.clear();
            ImGui::Checkbox("queries (F10)", &views.queries);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip(
                    "a ray from the view's centre to the mouse, with its hit\n"
                    "and normal; the surface nearest the mouse");
            ImGui::Checkbox("overlay", &views.overlay);
            ImGui::Checkbox("keys (F1)", &views.help);
            roomEnd();
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Files")) {
            room("files");
            ImGui::TextUnformatted("samples (media/samples):");
            const std::vector<std::string> samples = SampleFiles();
            if (samples.empty()) ImGui::TextDisabled("(none found)");
            for (const std::string& path : samples)
                if (ImGui::Selectable(BaseName(path).c_str())) LoadFile(path);
            ImGui::Separator();
            ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x -
                                    ImGui::CalcTextSize("Load").x - 2 * style.FramePadding.x -
                                    style.ItemSpacing.x);
            const bool enter = ImGui::InputText("##path", loadPath_, sizeof loadPath_,
                                                ImGuiInputTextFlags_EnterReturnsTrue);
            ImGui::SameLine();
            if (ImGui::Button("Load") || enter) LoadFile(loadPath_);
            if (!fileError_.empty()) WrappedColoured(ImVec4(1, 0.5f, 0.4f, 1), fileError_);
            WrappedColoured(style.Colors[ImGuiCol_TextDisabled],
                            "written files go to " + DataDir());
            roomEnd();
            ImGui::EndTabItem();
        }
        if (sceneTab &&
            ImGui::BeginTabItem(sceneTab, nullptr, entered ? ImGuiTabItemFlags_SetSelected : 0)) {
            room("scene");
            scene_->DrawControls();
            roomEnd();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // The status at the foot, in a place of its own.
    ImGui::SetCursorPosY(ImGui::GetWindowHeight() - style.WindowPadding.y - statusHeight -
                         style.ItemSpacing.y - 1);
    ImGui::Separator();
    ImGui::BeginChild("status", ImVec2(0, statusHeight));
    if (!scene_->status.empty()) Wrapped("%s", scene_->status.c_str());
    ImGui::EndChild();
    ImGui::PopItemWidth();
    ImGui::End();
    if (next) Switch(*next);
}

}  // namespace testbed
