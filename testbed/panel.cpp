// The panel: Dear ImGui fed from the host's input, and the testbed's panel itself
// (scenes and samples, the world's settings, the views, the figures).
#include "panel.h"

#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files.h"
#include "scene_editor.h"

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

void Gui::Begin(FrameInput& scene) {
    ImGuiIO& io = ImGui::GetIO();
    if (render_) ImGui_ImplOpenGL2_NewFrame();
    io.DisplaySize = ImVec2(static_cast<float>(GfxWidth()), static_cast<float>(GfxHeight()));
    const int now = ClockMillis();
    io.DeltaTime = std::max(0.001f, static_cast<float>(now - lastMillis_) / 1000.0f);
    lastMillis_ = now;
    io.MousePos = ImVec2(static_cast<float>(InputMouseX()), static_cast<float>(InputMouseY()));

    // A press and release within one frame (a quick click, or a script's) shows as
    // one frame down, then up.
    const int buttons[3] = {MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE};
    int hits[3];
    bool down[3];
    for (int b = 0; b < 3; ++b) {
        hits[b] = InputMouseHit(buttons[b]);
        down[b] = InputMouseDown(buttons[b]) != 0;
        io.MouseDown[b] = down[b] || hits[b] > 0;
    }
    const int wheel = InputMouseWheel();

    // The keys of text editing, while a text field has them; held or hit this frame.
    const bool typing = io.WantTextInput;
    for (int k = 0; k < ImGuiKey_COUNT; ++k) {
        const int key = io.KeyMap[k];
        if (key <= 0) continue;
        io.KeysDown[key] = InputKeyDown(key) || (typing && InputKeyHit(key) > 0);
    }
    io.KeyShift = InputKeyDown(KEY_SHIFT);
    io.KeyCtrl = InputKeyDown(KEY_CTRL);
    io.KeyAlt = InputKeyDown(KEY_ALT);
    const std::string text = InputText();
    if (typing) io.AddInputCharactersUTF8(text.c_str());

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
    scene.leftDown = down[0] && !panelMouse;
    scene.rightDown = down[1] && !panelMouse;
    scene.middleDown = down[2] && !panelMouse;
    scene.wheel = overPanel ? 0 : wheel;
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
    ImGui::PushItemWidth(150);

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

    // The rest in tabs; the editor's opens with the editor scene.
    auto* editor = dynamic_cast<EditorScene*>(scene_.get());
    const bool entered = editor && editorTabFor_ != scene_.get();
    editorTabFor_ = editor ? scene_.get() : nullptr;
    if (ImGui::BeginTabBar("tabs")) {
        if (ImGui::BeginTabItem("World")) {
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
            if (restart && !Restart()) next = SceneTable()[0];
            ImGui::Separator();
            const Figures& f = figures_;
            ImGui::Text("steps %d   step %.3f ms (mean %.3f)", f.steps, f.lastStepMs, f.stepMs);
            ImGui::Text("masses %d   constraints %d", f.masses, f.constraints);
            ImGui::Text("contacts %d: mass %d, zone %d, box %d", f.Contacts(), f.massContacts,
                        f.zoneContacts, f.boxContacts);
            ImGui::Text("events %d", f.events);
            ImGui::Text("frame: drawing %.2f ms, panel %.2f ms", f.drawMs, f.panelMs);
            if (Header("Step profile")) ProfileTable(f);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Views")) {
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
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Files")) {
            ImGui::TextUnformatted("samples (media/samples):");
            const std::vector<std::string> samples = SampleFiles();
            if (samples.empty()) ImGui::TextDisabled("(none found)");
            for (const std::string& path : samples)
                if (ImGui::Selectable(BaseName(path).c_str())) LoadFile(path);
            ImGui::Separator();
            ImGui::InputText("##path", loadPath_, sizeof loadPath_);
            ImGui::SameLine();
            if (ImGui::Button("Load")) LoadFile(loadPath_);
            if (!fileError_.empty())
                ImGui::TextColored(ImVec4(1, 0.5f, 0.4f, 1), "%s", fileError_.c_str());
            ImGui::TextDisabled("written files go to %s", DataDir().c_str());
            ImGui::EndTabItem();
        }
        if (editor &&
            ImGui::BeginTabItem("Editor", nullptr, entered ? ImGuiTabItemFlags_SetSelected : 0)) {
            EditorPanel(*editor);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    if (!scene_->status.empty()) ImGui::TextWrapped("%s", scene_->status.c_str());
    ImGui::PopItemWidth();
    ImGui::End();
    if (next) Switch(*next);
}

}  // namespace testbed
