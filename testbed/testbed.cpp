#include "testbed.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "files.h"
#include "panel.h"
#include "state_hash.h"
#include "window.h"

namespace testbed {

using namespace sm;

namespace {

constexpr int kWindowW = 1024, kWindowH = 768;
constexpr int KEY_TAB = 9, KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34, KEY_HOME = 36;
// The mouse spring: each step the held mass keeps this much of its velocity and
// gains this much of its distance to the cursor, a pull that settles in a few steps
// without overshooting far.
constexpr float kDragKeep = 0.7f, kDragPull = 0.15f;
// A mass is picked within this many pixels of its disc.
constexpr float kPickPixels = 10;
// The events view keeps at most this many marks, so that a pile of a thousand rings
// still draws at an interactive rate.
constexpr size_t kMaxMarks = 6000;

// The batched step runs on as many threads as the machine has cores (a scene's
// world starts exact on one thread, so the mode is set before every step).
void StepWorld(StepMode mode, int threads, bool sleep, bool continuous) {
    if (mode == StepMode::Batched) {
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TPhysics::SetThreads(threads > 0 ? threads : cores);
    } else {
        TPhysics::SetSolver(TPhysics::SOLVER_EXACT);
    }
    // Sleeping and continuous collision as the panel says (a scene's world starts
    // with both off); set only on a change, since turning sleeping off wakes all.
    if ((TPhysics::GetSleep() != 0) != sleep) TPhysics::SetSleep(sleep ? 1 : 0);
    if ((TPhysics::GetContinuous() != 0) != continuous) TPhysics::SetContinuous(continuous ? 1 : 0);
    // The panel shows the phases; timing them changes nothing of the step's results.
    if (!TPhysics::GetProfiling()) TPhysics::SetProfiling(1);
    TPhysics::Update();
}

// The scenes' names, "a, b or c" (conjunction "or") or "a, b, c"; those that take
// files only, with filesOnly.
std::string SceneNames(const char* conjunction, bool filesOnly = false) {
    std::vector<std::string> names;
    for (const SceneDef* def : SceneTable())
        if (!filesOnly || def->files != SceneDef::NO_FILES) names.push_back(def->name);
    std::string out;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k > 0)
            out +=
                k + 1 == names.size() && conjunction ? std::string(" ") + conjunction + " " : ", ";
        out += names[k];
    }
    return out;
}

// Breaks a line into lines of at most width characters, at a space where there is
// one (a double space first: it parts the overlay's figures); the lines after the
// first start with indent.
std::vector<std::string> WrapText(const std::string& text, size_t width,
                                  const std::string& indent = "  ") {
    std::vector<std::string> out;
    std::string rest = text;
    while (rest.size() > width) {
        size_t cut = rest.rfind("  ", width);
        if (cut == std::string::npos || cut < width / 2) cut = rest.rfind(' ', width);
        if (cut == std::string::npos || cut <= indent.size()) cut = width;
        out.push_back(rest.substr(0, cut));
        const size_t next = rest.find_first_not_of(' ', cut);
        rest = next == std::string::npos ? "" : indent + rest.substr(next);
        if (rest.size() <= indent.size()) rest.clear();
    }
    if (!rest.empty() || out.empty()) out.push_back(rest);
    return out;
}

// An option of the usage: its name, and what it does wrapped beside it.
std::string Option(const std::string& name, const std::string& text) {
    const size_t column = 23;
    std::string out;
    for (const std::string& line : WrapText(text, 80 - column, ""))
        out += (out.empty() ? "  " + name + std::string(column - 2 - name.size(), ' ')
                            : std::string(column, ' ')) +
               line + "\n";
    return out;
}

std::string Usage() {
    return "usage: sprymesh-testbed [--scene NAME] [--load FILE] [--steps N] [--screenshot "
           "FILE.png]\n"
           "With no options: a window showing the first scene; number keys choose a scene.\n" +
           Option("--scene NAME", "start with that scene: " + SceneNames("or")) +
           Option("--load FILE", "a body file (.smb) or zone file (.smz), shown in the " +
                    std::string(FileScene() ? FileScene()->name : "file") +
                    " scene (or, with --scene, in the " + SceneNames("or", true) + " scene)") +
           "  --steps N            no window: run N steps and print the overlay's figures\n"
           "  --screenshot FILE    run the steps (0 without --steps), draw one frame into a\n"
           "                       window and save it as a PNG file\n"
           "  -h, --help           print this and exit\n";
}

// The usage is made from the registered scenes once they are all registered.
const CommandLine& Command() {
    static const std::string usage = Usage();
    static const CommandLine command{"sprymesh-testbed", usage.c_str()};
    return command;
}

double Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue =
            arg == "--scene" || arg == "--load" || arg == "--steps" || arg == "--screenshot";
        if (arg == "--help" || arg == "-h") return Command().Help();
        if (!takesValue) return Command().Refuse("unknown option '" + arg + "'");
        if (i + 1 >= argc) return Command().Refuse(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--scene") {
            if (!FindScene(value))
                return Command().Refuse("no scene '" + value +
                                        "'; the scenes: " + SceneNames(nullptr));
            o.scene = value;
        } else if (arg == "--load") {
            if (FileKind(value) != FILE_FILE)
                return Command().Refuse("--load: no file '" + value + "'");
            o.load = value;
        } else if (arg == "--steps") {
            if (!CommandLine::Count(value.c_str(), 0, 100000000, o.steps))
                return Command().Refuse("--steps needs a count, got '" + value + "'");
        } else {
            if (value.empty()) return Command().Refuse("--screenshot needs a file name");
            o.screenshot = value;
        }
    }
    if (!o.load.empty() && !o.scene.empty() && FindScene(o.scene)->files == SceneDef::NO_FILES)
        return Command().Refuse("--load shows its file in the " + SceneNames("or", true) +
                                " scene, not in '" + o.scene + "'");
    return -1;
}

Testbed::Testbed(SceneSettings settings) : settings_(std::move(settings)) {}

Testbed::~Testbed() {
    // The scene's objects go while their world is still the current one.
    dragged_.reset();
    scene_.reset();
    gui_.reset();
}

void Testbed::StartGui(bool render) {
    gui_ = std::make_unique<Gui>(render);
}

bool Testbed::Start(const SceneDef& def) {
    dragged_.reset();
    panning_ = false;
    marks_.clear();
    profiles_.clear();
    profileNext_ = 0;
    figures_ = Figures();
    stepMsTotal_ = 0;
    scene_.reset();
    settings_.error.clear();
    def_ = &def;
    scene_ = def.create(settings_);
    heldMods_ = 0;
    if (!scene_) return false;
    if (scene_->showEvents) views.events = true;
    if (scene_->showQuadTrees) views.quadtrees = true;
    if (scene_->startBatched) mode_ = StepMode::Batched;
    viewX_ = scene_->viewX;
    viewY_ = scene_->viewY;
    zoom_ = scene_->viewZoom;
    ApplyView();
    std::printf("scene: %s\n", def.name);
    std::fflush(stdout);
    return true;
}

// The view's point (viewX_, viewY_) sits at the centre of the scene's part of the
// window, left of the panel and under the overlay; the library centres its view
// point in the whole window.
void Testbed::ApplyView() {
    TPhysics::SetDrawZoom(zoom_);
    TPhysics::SetDrawCoords(viewX_ + 0.5f * kPanelWidth / zoom_,
                            viewY_ - 0.5f * kOverlayHeight / zoom_);
}

// Zooms by 1.15 a wheel step, keeping the world point under (sx, sy) in its place.
void Testbed::ZoomAt(int steps, float sx, float sy) {
    const float wx = TPhysics::SimX(sx, sy), wy = TPhysics::SimY(sx, sy);
    const float zoom = std::clamp(zoom_ * std::pow(1.15f, static_cast<float>(steps)), 0.02f, 50.0f);
    viewX_ = wx - (wx - viewX_) * zoom_ / zoom;
    viewY_ = wy - (wy - viewY_) * zoom_ / zoom;
    zoom_ = zoom;
    ApplyView();
}

void Testbed::SetIterations(int n) {
    TPhysics::SetIterations(std::clamp(n, 1, 100));
}

int Testbed::Iterations() const {
    return currentWorld ? currentWorld->i : 0;
}

std::string Testbed::SettingsLine() const {
    char buf[200];
    const TPhysics* w = currentWorld.get();
    std::snprintf(buf, sizeof buf,
                  "iterations %d  gravity %.3g, %.3g  friction %.2f  grid %s (%d)  %s step  "
                  "zoom %.2f%s",
                  Iterations(), w ? w->gravityX : 0.0f, w ? w->gravityY : 0.0f,
                  w ? w->friction : 0.0f, scene_ && scene_->gridOn ? "on" : "off",
                  scene_ ? scene_->gridSize : 0, mode_ == StepMode::Exact ? "exact" : "batched",
                  zoom_, paused ? "  PAUSED" : "");
    return buf;
}

// The settings line goes to stdout whenever it changes, for scripts that drive the
// testbed and for a person reading along.
void Testbed::EchoSettings() {
    const std::string line = SettingsLine();
    if (line == echoed_) return;
    echoed_ = line;
    std::printf("settings: %s\n", line.c_str());
    std::fflush(stdout);
}

bool Testbed::Switch(const SceneDef& def) {
    if (Start(def)) return true;
    std::fprintf(stderr, "sprymesh-testbed: %s\n", Error().c_str());
    scene_->status = Error();
    return Start(*SceneTable()[0]);
}

bool Testbed::LoadFile(const std::string& path) {
    if (scene_->Load(path)) return true;
    const SceneDef* files = FileScene();
    if (!files) return false;
    settings_.loadPath = path;
    if (Start(*files)) {
        fileError_.clear();
        return true;
    }
    fileError_ = Error();
    std::fprintf(stderr, "sprymesh-testbed: %s\n", fileError_.c_str());
    settings_.loadPath.clear();
    Start(*files);
    scene_->status = fileError_;
    return false;
}

bool Testbed::Frame() {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    if (gui_) gui_->Begin(in_);
    if (!gui_) {
        in_.leftHits = InputMouseHit(MOUSE_LEFT);
        in_.rightHits = InputMouseHit(MOUSE_RIGHT);
        in_.leftDown = InputMouseDown(MOUSE_LEFT);
        in_.rightDown = InputMouseDown(MOUSE_RIGHT);
        in_.middleDown = InputMouseDown(MOUSE_MIDDLE);
        in_.wheel = InputMouseWheel();
        in_.x = InputMouseX();
        in_.y = InputMouseY();
        in_.keys = true;
    }
    if (gui_) DrawPanel();
    double panelMs = Millis(Clock::now() - t0);
    if (!Keys()) {
        if (gui_) gui_->End();
        return false;
    }
    Mouse();
    if (!paused) Step();
    const auto t1 = Clock::now();
    Draw();
    const auto t2 = Clock::now();
    if (gui_) gui_->End();
    figures_.drawMs = Millis(t2 - t1);
    figures_.panelMs = panelMs + Millis(Clock::now() - t2);
    EchoSettings();
    return true;
}

void Testbed::Step() {
    scene_->Step();
    float fx, fy;
    if (scene_->Focus(fx, fy) && !panning_) {
        // The camera follows, a little behind.
        viewX_ += 0.1f * (fx - viewX_);
        viewY_ += 0.1f * (fy - viewY_);
        ApplyView();
    }
    if (dragged_ && dragged_->IsActive()) {
        const float tx = TPhysics::MouseX(), ty = TPhysics::MouseY();
        if (dragged_->IsFrozen()) {
            dragged_->Position(tx, ty);
        } else {
            dragged_->SetVelocity(
                kDragKeep * dragged_->GetVX() + kDragPull * (tx - dragged_->GetX()),
                kDragKeep * dragged_->GetVY() + kDragPull * (ty - dragged_->GetY()));
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    StepWorld(mode_, threads_, sleep_, continuous_);
    const double ms = Millis(std::chrono::steady_clock::now() - t0);
    ++figures_.steps;
    stepMsTotal_ += ms;
    figures_.lastStepMs = ms;
    figures_.stepMs = stepMsTotal_ / figures_.steps;
    figures_.masses = TMass::CountActive();
    figures_.awake = TPhysics::AwakeMassCount();
    figures_.constraints = TConstraint::CountActive();
    MeanProfile();
    CollectEvents();
}

// The last step's phases join the ring of profiles; the figures get their mean.
void Testbed::MeanProfile() {
    const TStepProfile last = TPhysics::GetStepProfile();
    if (profiles_.size() < static_cast<size_t>(kProfileSteps)) {
        profiles_.push_back(last);
    } else {
        profiles_[profileNext_] = last;
        profileNext_ = (profileNext_ + 1) % profiles_.size();
    }
    TStepProfile mean;
    for (int k = 0; k < TStepProfile::PHASES; ++k) {
        double sum = 0;
        for (const TStepProfile& p : profiles_) sum += p.ms[k];
        mean.ms[k] = static_cast<float>(sum / static_cast<double>(profiles_.size()));
    }
    mean.solver = last.solver;
    figures_.phases = mean;
    figures_.profiled = static_cast<int>(profiles_.size());
}

// Reads the step's events off the queue: the figures, and the marks of the events view.
void Testbed::CollectEvents() {
    Figures& f = figures_;
    f.massContacts = f.zoneContacts = f.boxContacts = f.events = 0;
    if (views.events) {
        size_t kept = 0;
        for (EventMark& m : marks_)
            if (++m.age < kMarkSteps) marks_[kept++] = m;
        marks_.resize(kept);
    }
    while (TColEventPtr e = TColEvent::Poll()) {
        ++f.events;
        const int kind = e->GetID();
        if (kind == TColEvent::MASS_MASS) ++f.massContacts;
        if (kind == TColEvent::MASS_ZONE) ++f.zoneContacts;
        if (kind == TColEvent::MASS_BOUNDS) ++f.boxContacts;
        if (views.events && marks_.size() < kMaxMarks)
            marks_.push_back({e->GetX(), e->GetY(), e->GetForce(), kind, 0});
    }
}

bool Testbed::AllFinite() {
    bool finite = true;
    TMass::ApplyToActive([&](const TMassPtr& m) {
        finite = finite && std::isfinite(m->GetX()) && std::isfinite(m->GetY());
        return 0;
    });
    return finite;
}

std::string Testbed::FiguresLine() const {
    const Figures& f = figures_;
    char buf[384];
    std::snprintf(buf, sizeof buf,
                  "scene=%s steps=%d step_ms=%.4f masses=%d constraints=%d contacts=%d "
                  "mass_contacts=%d zone_contacts=%d box_contacts=%d events=%d hash=%016llx",
                  def_->name, f.steps, f.stepMs, f.masses, f.constraints, f.Contacts(),
                  f.massContacts, f.zoneContacts, f.boxContacts, f.events,
                  static_cast<unsigned long long>(scenes::StateHash(scenes::ActiveMasses())));
    return buf;
}

// Without the panel, the keys come straight from the host's events, every one since
// the last call; the modifiers are followed through them.
void Testbed::TakeKeys() {
    constexpr int KEY_SHIFT = 16, KEY_CTRL = 17, KEY_ALT = 18;
    for (const InputEvent& e : InputTakeEvents()) {
        if (e.kind != InputEvent::KEY) continue;
        const int mod = e.code == KEY_CTRL    ? MOD_CTRL
                        : e.code == KEY_SHIFT ? MOD_SHIFT
                        : e.code == KEY_ALT   ? MOD_ALT
                                              : 0;
        heldMods_ = e.down ? heldMods_ | mod : heldMods_ & ~mod;
        if (e.down) in_.presses.push_back({e.code, heldMods_});
    }
}

bool Testbed::Keys() {
    if (!gui_) TakeKeys();
    std::vector<KeyPress> presses;
    presses.swap(in_.presses);
    for (const KeyPress& p : presses)
        if (p.key == KEY_ESCAPE) return false;
    // While the panel's text field has the keys, what they press is not the scene's.
    if (!in_.keys) return true;
    const std::vector<const SceneDef*>& table = SceneTable();
    const float cx = 0.5f * (GfxWidth() - kPanelWidth), cy = 0.5f * (GfxHeight() + kOverlayHeight);
    for (const KeyPress& p : presses) {
        const int key = p.key;
        for (size_t k = 0; k < table.size() && k < 9; ++k)
            if (key == KEY_1 + static_cast<int>(k) && !Switch(*table[k])) return false;
        if (key == KEY_TAB) {
            size_t k = 0;
            while (table[k] != def_) ++k;
            if (!Switch(*table[(k + 1) % table.size()])) return false;
        }
        if (key == Key('P')) paused = !paused;
        if (key == Key('O') && paused) Step();
        if (key == Key('R') && !Restart()) return Start(*table[0]);
        if (key == FKey(1)) views.help = !views.help;
        if (key == FKey(2)) views.masses = !views.masses;
        if (key == FKey(3)) views.constraints = !views.constraints;
        if (key == FKey(4)) views.grid = !views.grid;
        if (key == FKey(5)) views.quadtrees = !views.quadtrees;
        if (key == FKey(6)) {
            views.events = !views.events;
            marks_.clear();
        }
        if (key == FKey(7)) views.overlay = !views.overlay;
        if (key == FKey(8)) {
            scene_->gridOn = !scene_->gridOn;
            TPhysics::UseShiftedGrid(scene_->gridOn ? 1 : 0);
        }
        if (key == FKey(9)) mode_ = mode_ == StepMode::Exact ? StepMode::Batched : StepMode::Exact;
        if (key == FKey(10)) views.queries = !views.queries;
        if (key == KEY_PAGE_UP) ZoomAt(1, cx, cy);
        if (key == KEY_PAGE_DOWN) ZoomAt(-1, cx, cy);
        if (key == KEY_HOME) {
            viewX_ = scene_->viewX;
            viewY_ = scene_->viewY;
            zoom_ = scene_->viewZoom;
        }
        ApplyView();
        if (scene_->Keyboard(key, p.mods, settings_) && !Restart()) {
            std::fprintf(stderr, "sprymesh-testbed: %s\n", Error().c_str());
            return Start(*table[0]);
        }
    }
    ApplyView();
    scene_->HeldKeys();
    return true;
}

void Testbed::Mouse() {
    const int mx = in_.x, my = in_.y;
    if (in_.wheel != 0) {
        ZoomAt(in_.wheel, static_cast<float>(mx), static_cast<float>(my));
        std::printf("zoom: %.2f\n", zoom_);
        std::fflush(stdout);
    }
    const float wx = TPhysics::SimX(static_cast<float>(mx), static_cast<float>(my));
    const float wy = TPhysics::SimY(static_cast<float>(mx), static_cast<float>(my));
    if (scene_->Mouse(in_, wx, wy, kPickPixels / zoom_)) {
        // The scene's own tools have the buttons (the editor's).
    } else if (in_.leftHits && !dragged_) {
        float best = 0;
        TMass::ApplyToActive([&](const TMassPtr& m) {
            const float reach = m->GetRadius() + kPickPixels / zoom_;
            const float dx = m->GetX() - wx, dy = m->GetY() - wy;
            const float d = dx * dx + dy * dy;
            if (d <= reach * reach && (!dragged_ || d < best)) {
                dragged_ = m;
                best = d;
            }
            return 0;
        });
        if (dragged_) {
            pickX_ = dragged_->GetX();
            pickY_ = dragged_->GetY();
            std::printf("pick: mass at (%.1f, %.1f)\n", pickX_, pickY_);
            std::fflush(stdout);
        }
    }
    // While the world stands still, the held mass follows the cursor at rest.
    if (dragged_ && paused && in_.leftDown) dragged_->Position(wx, wy);
    if (dragged_ && !in_.leftDown) Drop();

    // Where the scene has the right button (the editor deletes with it), the middle
    // one pans.
    const bool panButton = (in_.rightDown && !scene_->ownsRightButton) || in_.middleDown;
    if (panButton && panning_) {
        viewX_ -= static_cast<float>(mx - panX_) / zoom_;
        viewY_ -= static_cast<float>(my - panY_) / zoom_;
        ApplyView();
    }
    panning_ = panButton;
    panX_ = mx;
    panY_ = my;
}

void Testbed::Drop() {
    const float x = dragged_->GetX(), y = dragged_->GetY();
    const float moved = std::hypot(x - pickX_, y - pickY_);
    std::printf("drop: mass at (%.1f, %.1f) moved %.1f\n", x, y, moved);
    std::fflush(stdout);
    dragged_.reset();
}

void Testbed::Draw() {
    GfxResetState();
    GfxSetClsColor(24, 26, 32);
    GfxCls();
    DrawBackViews(views, *scene_);
    {
        const GfxStateScope scope;
        scene_->Draw();
    }
    DrawFrontViews(views, marks_, dragged_.get());
    if (views.queries && !scene_->drawsQueries) DrawQueryView(viewX_, viewY_);
    if (dragged_) {
        const GfxStateScope scope;
        GfxSetColor(255, 255, 0);
        TPhysics::DrawLine(dragged_->GetX(), dragged_->GetY(), TPhysics::MouseX(),
                           TPhysics::MouseY());
    }
    DrawOverlay();
}

void Testbed::DrawOverlay() {
    const GfxStateScope scope;
    GfxResetState();
    GfxSetBlend(BLEND_ALPHA);
    const float w = static_cast<float>(GfxWidth() - (gui_ ? kPanelWidth : 0));
    const float h = static_cast<float>(GfxHeight());
    const float mx = static_cast<float>(InputMouseX()), my = static_cast<float>(InputMouseY());
    if (views.events) {
        if (const EventMark* e = MarkAt(marks_, mx, my)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s  force %.3f", KindName(e->kind), e->force);
            GfxSetColor(0, 0, 0);
            GfxSetAlpha(0.7f);
            GfxDrawRect(mx + 12, my - 2, 8.0f * static_cast<float>(std::string(buf).size()) + 8,
                        20);
            GfxSetAlpha(1);
            GfxSetColor(255, 255, 255);
            GfxDrawText(buf, mx + 16, my);
        }
    }
    if (views.overlay) {
        const std::vector<const SceneDef*>& table = SceneTable();
        size_t number = 1;
        while (number <= table.size() && table[number - 1] != def_) ++number;
        const Figures& f = figures_;
        char figures[256];
        std::snprintf(figures, sizeof figures,
                      "step %.3f ms (mean %.3f)  masses %d  constraints %d  contacts %d "
                      "(mass %d, zone %d, box %d)  events %d",
                      f.lastStepMs, f.stepMs, f.masses, f.constraints, f.Contacts(), f.massContacts,
                      f.zoneContacts, f.boxContacts, f.events);
        const std::string state = "steps " + std::to_string(f.steps) + "  " + SettingsLine();
        const std::string text[] = {
            std::to_string(number) + " " + def_->name + ": " + def_->title, figures,        state,
            std::string("keys: ") + def_->help + "   (F1: all keys)",       scene_->status,
        };
        const int colours[][3] = {
            {255, 255, 255}, {255, 220, 120}, {180, 220, 255}, {170, 170, 170}, {140, 255, 160}};
        // Each line wrapped to the width beside the panel (8 pixels a character).
        const size_t chars = static_cast<size_t>(std::max(16.0f, (w - 16) / 8));
        std::vector<std::pair<std::string, int>> lines;
        for (int k = 0; k < 5; ++k)
            for (const std::string& line : WrapText(text[k], chars)) lines.emplace_back(line, k);
        GfxSetColor(0, 0, 0);
        GfxSetAlpha(0.6f);
        GfxDrawRect(0, 0, w, 18.0f * static_cast<float>(lines.size()) + 8);
        GfxSetAlpha(1);
        for (size_t k = 0; k < lines.size(); ++k) {
            const int* c = colours[lines[k].second];
            GfxSetColor(c[0], c[1], c[2]);
            GfxDrawText(lines[k].first, 8, 4 + 18.0f * static_cast<float>(k));
        }
    }
    if (views.help) {
        const char* help[] = {
            "1-9 / Tab scene   P pause   O one step   R restart   Esc quit",
            "mouse: left drags a mass, right pans, wheel zooms   PgUp / PgDn zoom   Home view",
            "F1 help  F2 masses  F3 constraints  F4 grid cells  F5 quadtrees  F6 events",
            "F7 overlay  F8 grid on/off  F9 exact/batched step  F10 queries",
        };
        const size_t chars = static_cast<size_t>(std::max(16.0f, (w - 16) / 8));
        std::vector<std::string> lines;
        for (const char* line : help)
            for (const std::string& part : WrapText(line, chars)) lines.push_back(part);
        const float top = h - 18.0f * static_cast<float>(lines.size()) - 8;
        GfxSetColor(0, 0, 0);
        GfxSetAlpha(0.6f);
        GfxDrawRect(0, top, w, h - top);
        GfxSetAlpha(1);
        GfxSetColor(200, 200, 200);
        for (size_t k = 0; k < lines.size(); ++k)
            GfxDrawText(lines[k], 8, top + 4 + 18.0f * static_cast<float>(k));
    }
}

int TestbedMain(int argc, char** argv) {
    Options o;
    const int parsed = ParseOptions(argc, argv, o);
    if (parsed >= 0) return parsed;
    const SceneDef* def = !o.scene.empty()  ? FindScene(o.scene)
                          : !o.load.empty() ? FileScene()
                                            : SceneTable().front();
    SceneSettings settings;
    settings.loadPath = o.load;

    const bool batch = o.steps >= 0 || !o.screenshot.empty();
    HostProvideWindow();
    HostStart(batch && o.screenshot.empty() ? HOST_BACKEND_HEADLESS : HOST_BACKEND_SDL_GL);
    LibraryStart();
    GfxSetTitle("SpryMesh testbed");
    if (!GfxOpen(kWindowW, kWindowH, 0, 60)) {
        std::fprintf(stderr, "sprymesh-testbed: cannot open a %dx%d window (no display?)\n",
                     kWindowW, kWindowH);
        return 1;
    }
    int code = 0;
    {
        Testbed tb(settings);
        if (!tb.Start(*def)) {
            std::fprintf(stderr, "sprymesh-testbed: %s\n", tb.Error().c_str());
            code = 1;
        } else if (batch) {
            for (int k = 0; k < o.steps; ++k) tb.Step();
            if (o.steps >= 0) std::printf("%s\n", tb.FiguresLine().c_str());
            if (!Testbed::AllFinite()) {
                std::fprintf(stderr, "sprymesh-testbed: a mass left the finite numbers\n");
                code = 1;
            }
            if (!o.screenshot.empty()) {
                // The panel as a person sees it: laid out twice, since a window of it
                // takes its size in its first frame.
                tb.StartGui(true);
                tb.paused = true;
                for (int k = 0; k < 2; ++k) tb.Frame();
                const Pixmap shot = GfxGrabScreen();
                if (shot.width == 0 || !PngSave(shot, o.screenshot, 9)) {
                    std::fprintf(stderr, "sprymesh-testbed: cannot save the screenshot %s\n",
                                 o.screenshot.c_str());
                    code = 1;
                }
            }
        } else {
            tb.StartGui(true);
            while (tb.Frame()) GfxFlip(-1);
        }
    }
    std::fflush(stdout);
    TPhysics::Free();
    GfxClose();
    return code;
}

}  // namespace testbed
