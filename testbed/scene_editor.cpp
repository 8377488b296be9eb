// The editor: a zone made by clicking its vertices (dragged, inserted on an edge,
// deleted with the right button), and a body of masses, constraints and rigs, run
// in the world and stopped again; the panel sets their properties, saves and loads
// them, and undoes and redoes every edit.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor.h"
#include "files.h"
#include "scene.h"
#include "testbed.h"

namespace testbed {
namespace {

using namespace sm;

struct EditorScene : Scene {
    Editor editor;
    enum Tool { ZONE, MASSES, CONSTRAINTS, HULL };
    int tool = ZONE;
    MassDoc massTemplate;  // what a click places
    RigDoc rigTemplate;
    int dragVertex = -1, dragMass = -1;
    int selMass = -1, selCon = -1;
    int linkFrom = -1;  // the first mass of a constraint being made
    bool held = false;  // a slider of the panel changed a value and is still held
    char zoneFile[256] = "zone.smz";
    char bodyFile[256] = "body.smb";

    EditorScene() { ownsRightButton = true; }
    void Draw() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
    bool Mouse(const FrameInput& in, float wx, float wy, float reach) override;
    const char* ControlsTab() const override { return "Editor"; }
    void DrawControls() override;
    bool Load(const std::string& path) override;

    void Undo();
    void Redo();
    void Actions();     // the rows of buttons that stay put
    void Properties();  // the zone's and the body's, scrolled
};

const char* const kStyles = "LINE\0LOOP\0FILL\0HOLE\0";

void Say(EditorScene& s, const std::string& line) {
    s.status = line;
    std::printf("editor: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

template <class Doc>
bool FieldSlider(const Field<Doc>& f, Doc& doc) {
    float& value = doc.*f.member;
    return ImGui::SliderFloat(f.label, &value, f.min, f.max,
                              f.atZero && value == 0 ? f.atZero : "%.3f");
}

std::unique_ptr<Scene> Create(SceneSettings& settings) {
    auto s = std::make_unique<EditorScene>();
    NewWorld(*s, 1024, 768, 3);
    s->showQuadTrees = true;
    s->status = "click to add zone vertices; the panel has the tools";
    if (!settings.loadPath.empty()) s->Load(settings.loadPath);
    return s;
}

void EditorScene::Draw() {
    EditorScene& s = *this;
    const std::vector<float>& v = s.editor.doc().zone.verts;
    const GfxStateScope scope;
    // The zone's vertices as handles (the zone itself is drawn with the world's).
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
        const bool held = static_cast<int>(k / 2) == s.dragVertex;
        GfxSetColor(held ? 255 : 250, held ? 220 : 140, held ? 0 : 60);
        const float r = 4 / std::max(0.05f, TPhysics::ScreenX(1, 0) - TPhysics::ScreenX(0, 0));
        TPhysics::DrawRect(v[k] - r, v[k + 1] - r, 2 * r, 2 * r);
    }
    if (!s.editor.running()) s.editor.DrawBody(s.selMass, s.selCon);
}

bool EditorScene::Keyboard(int key, int mods, SceneSettings&) {
    if (!(mods & MOD_CTRL)) return false;
    if (key == Key('Z')) Undo();
    if (key == Key('Y')) Redo();
    return false;
}

// What the document holds, for the line after an undo or redo: the line of the
// edit it took back would no longer be true.
std::string Holds(const EditDoc& d) {
    return "zone " + Count(static_cast<int>(d.zone.verts.size() / 2), "vertex", "vertices") +
           "; body " + Count(static_cast<int>(d.body.masses.size()), "mass", "masses") + ", " +
           Count(static_cast<int>(d.body.cons.size()), "constraint", "constraints") + ", " +
           Count(static_cast<int>(d.body.rigs.size()), "rig", "rigs");
}

void EditorScene::Undo() {
    if (editor.Undo())
        Say(*this, "undo: " + Holds(editor.doc()));
    else
        Say(*this, "nothing to undo");
}

void EditorScene::Redo() {
    if (editor.Redo())
        Say(*this, "redo: " + Holds(editor.doc()));
    else
        Say(*this, "nothing to redo");
}

bool EditorScene::Mouse(const FrameInput& in, float wx, float wy, float reach) {
    EditorScene& s = *this;
    Editor& e = s.editor;
    if (e.running()) return false;
    if (!in.leftDown) {
        if (s.dragVertex >= 0) Say(s, "moved vertex " + std::to_string(s.dragVertex));
        s.dragVertex = s.dragMass = -1;
    }
    if (s.dragVertex >= 0) e.DragZoneVertex(s.dragVertex, wx, wy);
    if (s.dragMass >= 0) e.DragMass(s.dragMass, wx, wy);

    if (s.tool == EditorScene::ZONE) {
        if (in.leftHits) {
            const int vertex = e.ZoneVertexAt(wx, wy, reach);
            const int edge = e.ZoneEdgeAt(wx, wy, reach);
            if (vertex >= 0) {
                e.StartDrag();
                s.dragVertex = vertex;
            } else if (edge >= 0) {
                e.InsertZoneVertex(edge, wx, wy);
                Say(s, "inserted vertex " + std::to_string(edge));
            } else {
                e.AddZoneVertex(wx, wy);
                const int n = static_cast<int>(e.doc().zone.verts.size() / 2);
                char buf[96];
                std::snprintf(buf, sizeof buf, "vertex %d at (%.0f, %.0f)", n - 1, wx, wy);
                Say(s, buf);
            }
        }
        if (in.rightHits) {
            const int vertex = e.ZoneVertexAt(wx, wy, reach);
            if (vertex >= 0) {
                e.RemoveZoneVertex(vertex);
                Say(s, "removed vertex " + std::to_string(vertex));
            }
        }
    } else if (s.tool == EditorScene::MASSES) {
        if (in.leftHits) {
            const int m = e.MassAt(wx, wy, reach);
            if (m >= 0) {
                e.StartDrag();
                s.dragMass = s.selMass = m;
            } else {
                MassDoc md = s.massTemplate;
                md.x = wx;
                md.y = wy;
                s.selMass = e.AddMass(md);
                Say(s, "mass " + std::to_string(s.selMass));
            }
        }
        if (in.rightHits) {
            const int m = e.MassAt(wx, wy, reach);
            if (m >= 0) {
                e.RemoveMass(m);
                s.selMass = s.selCon = -1;
                Say(s, "removed mass " + std::to_string(m));
            }
        }
    } else if (s.tool == EditorScene::HULL) {
        // The outline is picked mass by mass in its order; the right button takes a
        // mass out of it.
        if (in.leftHits) {
            const int m = e.MassAt(wx, wy, reach);
            if (m >= 0 && e.AddHullMass(m)) {
                s.selMass = m;
                Say(s,
                    "hull: " + Count(static_cast<int>(e.doc().body.hull.size()), "mass", "masses"));
            }
        }
        if (in.rightHits) {
            const int m = e.MassAt(wx, wy, reach);
            std::vector<int> hull = e.doc().body.hull;
            const auto at = std::find(hull.begin(), hull.end(), m);
            if (at != hull.end()) {
                hull.erase(at);
                e.SetHull(hull);
                Say(s, "mass " + std::to_string(m) + " out of the hull");
            }
        }
    } else {
        if (in.leftHits) {
            const int m = e.MassAt(wx, wy, reach);
            if (m >= 0 && s.linkFrom >= 0 && m != s.linkFrom) {
                const int c = e.AddCon(s.linkFrom, m);
                if (c >= 0) s.selCon = c;
                Say(s, c >= 0 ? "constraint " + std::to_string(c) : "already linked");
                s.linkFrom = -1;
            } else if (m >= 0) {
                s.linkFrom = s.selMass = m;
            } else {
                s.selCon = e.ConAt(wx, wy, reach);
                s.linkFrom = -1;
            }
        }
        if (in.rightHits) {
            const int c = e.ConAt(wx, wy, reach);
            if (c >= 0) {
                e.RemoveCon(c);
                s.selCon = -1;
                Say(s, "removed constraint " + std::to_string(c));
            }
        }
    }
    return true;
}

bool EditorScene::Load(const std::string& path) {
    EditorScene& s = *this;
    std::string why;
    const bool zone = path.size() >= 4 && path.compare(path.size() - 4, 4, ".smz") == 0;
    Editor& e = s.editor;
    e.Stop();
    const bool ok = zone ? e.LoadZone(path, why) : e.LoadBody(path, why);
    if (!ok) {
        Say(s, "cannot load " + path + ": " + why);
        return true;
    }
    s.selMass = s.selCon = -1;
    if (zone)
        Say(s, "loaded zone " + path + " (" +
                   Count(static_cast<int>(e.doc().zone.verts.size() / 2), "vertex", "vertices") +
                   ")");
    else
        Say(s, "loaded body " + path + " (" +
                   Count(static_cast<int>(e.doc().body.masses.size()), "mass", "masses") + ")");
    return true;
}

// The file field and its two buttons on one row, the field taking what the buttons
// leave.
bool FileRow(const char* id, char* path, size_t size, const char* save, const char* load,
             bool& loadHit) {
    const ImGuiStyle& st = ImGui::GetStyle();
    const float buttons = ImGui::CalcTextSize(save).x + ImGui::CalcTextSize(load).x +
                          4 * st.FramePadding.x + 2 * st.ItemSpacing.x;
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x - buttons));
    ImGui::InputText(id, path, size);
    ImGui::SameLine();
    const bool saveHit = ImGui::Button(save);
    ImGui::SameLine();
    loadHit = ImGui::Button(load);
    return saveHit;
}

void EditorScene::DrawControls() {
    Actions();
    ImGui::Separator();
    // The properties change with the selection: they scroll, the buttons above stay.
    const float width = ImGui::CalcItemWidth();  // the panel's, which a child does not keep
    ImGui::BeginChild("properties");
    ImGui::PushItemWidth(width);
    Properties();
    ImGui::PopItemWidth();
    ImGui::EndChild();
}

void EditorScene::Actions() {
    EditorScene& s = *this;
    Editor& e = s.editor;
    // The four tools on one line: a little closer together than the panel's rows.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(2, 4));
    ImGui::RadioButton("zone", &s.tool, EditorScene::ZONE);
    ImGui::SameLine();
    ImGui::RadioButton("masses", &s.tool, EditorScene::MASSES);
    ImGui::SameLine();
    ImGui::RadioButton("constraints", &s.tool, EditorScene::CONSTRAINTS);
    ImGui::SameLine();
    ImGui::RadioButton("hull", &s.tool, EditorScene::HULL);
    ImGui::PopStyleVar(2);
    if (ImGui::Button("Undo")) Undo();
    ImGui::SameLine();
    if (ImGui::Button("Redo")) Redo();
    ImGui::SameLine();
    ImGui::Text("%zu / %zu", e.history().UndoSteps(), e.history().RedoSteps());

    const BodyDoc& b = e.doc().body;
    // One width for both labels, so that the buttons beside it stay put.
    const float runWidth =
        ImGui::CalcTextSize("Stop body").x + 2 * ImGui::GetStyle().FramePadding.x;
    if (ImGui::Button(e.running() ? "Stop body###run" : "Run body###run", ImVec2(runWidth, 0))) {
        if (e.running()) {
            e.Stop();
            Say(s, "stopped the body");
        } else {
            e.Run();
            Say(s, e.running()
                       ? "running the body (" +
                             Count(static_cast<int>(b.masses.size()), "mass", "masses") + ")"
                       : "no body to run: place a mass first");
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear body")) {
        e.ClearBody();
        s.selMass = s.selCon = -1;
        Say(s, "cleared the body");
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear zone")) {
        e.ClearZone();
        Say(s, "cleared the zone");
    }
    bool load = false;
    if (FileRow("##bodyfile", s.bodyFile, sizeof s.bodyFile, "Save body", "Load body", load)) {
        std::string why;
        const std::string path = DataPath(s.bodyFile);
        if (e.SaveBody(path, why))
            Say(s, "saved body " + path + " (" +
                       Count(static_cast<int>(b.masses.size()), "mass", "masses") + ")");
        else
            Say(s, "cannot save: " + why);
    }
    if (load) Load(DataPath(s.bodyFile));
    if (FileRow("##zonefile", s.zoneFile, sizeof s.zoneFile, "Save zone", "Load zone", load)) {
        std::string why;
        const std::string path = DataPath(s.zoneFile);
        if (e.SaveZone(path, why))
            Say(s,
                "saved zone " + path + " (" +
                    Count(static_cast<int>(e.doc().zone.verts.size() / 2), "vertex", "vertices") +
                    ")");
        else
            Say(s, "cannot save: " + why);
    }
    if (load) Load(DataPath(s.zoneFile));
}

void EditorScene::Properties() {
    EditorScene& s = *this;
    Editor& e = s.editor;
    // A slider held over several frames is one step of undo.
    auto merge = [&] { return s.held && ImGui::IsAnyItemActive(); };

    // Zone: its properties, one undo step per change.
    ZoneDoc z = e.doc().zone;
    ImGui::TextWrapped("zone: %s",
                       Count(static_cast<int>(z.verts.size() / 2), "vertex", "vertices").c_str());
    bool changed = ImGui::Combo("style", &z.style, kStyles);
    changed |= ImGui::SliderFloat("zone friction", &z.friction, 0, 1);
    float colour[3] = {z.color[0] / 255.0f, z.color[1] / 255.0f, z.color[2] / 255.0f};
    if (ImGui::ColorEdit3("colour", colour, ImGuiColorEditFlags_NoInputs)) {
        for (int c = 0; c < 3; ++c) z.color[c] = static_cast<int>(colour[c] * 255.0f + 0.5f);
        changed = true;
    }
    changed |= ImGui::SliderFloat("alpha", &z.alpha, 0, 1);
    changed |= ImGui::SliderInt("quadtree level", &z.qtLevel, 1, TQuadTree::MAX_LEVEL);
    if (changed) e.SetZone(z, merge());

    ImGui::Separator();
    // Body: the mass and constraint under edit, from their field tables.
    const BodyDoc& b = e.doc().body;
    ImGui::TextWrapped("body: %s, %s, %s",
                       Count(static_cast<int>(b.masses.size()), "mass", "masses").c_str(),
                       Count(static_cast<int>(b.cons.size()), "constraint", "constraints").c_str(),
                       Count(static_cast<int>(b.rigs.size()), "rig", "rigs").c_str());
    const bool massSel = s.selMass >= 0 && s.selMass < static_cast<int>(b.masses.size());
    MassDoc m = massSel ? b.masses[s.selMass] : s.massTemplate;
    ImGui::Text(massSel ? "mass %d" : "new masses", s.selMass);
    bool massChanged = false;
    for (const Field<MassDoc>& f : MassFields()) massChanged |= FieldSlider(f, m);
    massChanged |= ImGui::InputInt("group (-1: own)", &m.group);
    changed |= massChanged;
    if (massChanged) {
        if (massSel)
            e.SetMass(s.selMass, m, merge());
        else
            s.massTemplate = m;
    }
    const bool conSel = s.selCon >= 0 && s.selCon < static_cast<int>(b.cons.size());
    if (conSel) {
        ConDoc c = b.cons[s.selCon];
        ImGui::TextWrapped("constraint %d: masses %d - %d", s.selCon, c.a, c.b);
        bool conChanged = false;
        for (const Field<ConDoc>& f : ConFields()) conChanged |= FieldSlider(f, c);
        if (conChanged) e.SetCon(s.selCon, c, merge());
        changed |= conChanged;
        // A rig on the selected mass, turned by this constraint.
        ImGui::Combo("picture", &s.rigTemplate.picture, "face\0hat\0");
        ImGui::SliderFloat("rig angle", &s.rigTemplate.angle, -180, 180);
        ImGui::SliderFloat("rig scale", &s.rigTemplate.scale, 0.2f, 5);
        if (ImGui::Button("Add rig at the mass") && massSel) {
            RigDoc r = s.rigTemplate;
            r.mass = s.selMass;
            r.con = s.selCon;
            if (e.AddRig(r) >= 0) Say(s, "rig on mass " + std::to_string(r.mass));
        }
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextWrapped("(click a constraint: its fields and rigs)");
        ImGui::PopStyleColor();
    }
    if (!b.rigs.empty() && ImGui::Button("Remove last rig")) {
        const int last = static_cast<int>(b.rigs.size()) - 1;
        e.RemoveRig(last);
        Say(s, "removed rig " + std::to_string(last));
    }
    // The gas: its outline (picked with the hull tool, or every mass in placing
    // order), its pressure and rest area.
    ImGui::TextWrapped("hull: %s, area %.0f",
                       Count(static_cast<int>(b.hull.size()), "mass", "masses").c_str(),
                       static_cast<double>(b.HullArea()));
    if (ImGui::Button("Hull = all masses")) {
        std::vector<int> all(b.masses.size());
        for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
        e.SetHull(all);
        Say(s, "hull: all " + Count(static_cast<int>(all.size()), "mass", "masses"));
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear hull")) {
        e.SetHull({});
        Say(s, "hull cleared");
    }
    float pressure = b.pressure, restArea = b.restArea;
    bool gasChanged =
        ImGui::SliderFloat("pressure", &pressure, 0, 1, "%.4f", ImGuiSliderFlags_Logarithmic);
    // 0 takes the outline's area as placed when the body runs.
    gasChanged |=
        ImGui::DragFloat("rest area", &restArea, 10, 0, 1e6f, restArea > 0 ? "%.0f" : "as placed");
    if (gasChanged) e.SetGas(pressure, std::max(0.0f, restArea), merge());
    changed |= gasChanged;
    s.held = ImGui::IsAnyItemActive() && (s.held || changed);
    const std::vector<std::string> samples = SampleFiles();
    if (!samples.empty() && ImGui::TreeNode("Samples")) {
        for (const std::string& path : samples)
            if (ImGui::Selectable(path.substr(path.find_last_of('/') + 1).c_str())) Load(path);
        ImGui::TreePop();
    }
}

}  // namespace

const SceneRegistrar kRegistered(
    {11, "editor", "The editor: a zone by its vertices, a body of masses, constraints and rigs",
     "left adds / drags, right deletes (zone tool: click an edge to insert), Ctrl+Z / Ctrl+Y",
     Create, SceneDef::TAKES_FILES});

}  // namespace testbed
