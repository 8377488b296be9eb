// The panel's renderer calls (imgui/imgui_impl_opengl2.h) over Dear ImGui's OpenGL 3
// renderer on WebGL 2. The panel lays itself out in the picture's pixels; the
// canvas may have more (or fewer) of its own, which the draw data is told.
#include <emscripten/html5.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

bool ImGui_ImplOpenGL2_Init() {
    return ImGui_ImplOpenGL3_Init("#version 300 es");
}

void ImGui_ImplOpenGL2_Shutdown() {
    ImGui_ImplOpenGL3_Shutdown();
}

void ImGui_ImplOpenGL2_NewFrame() {
    ImGui_ImplOpenGL3_NewFrame();
}

// The window backend's: draws what the frame drew so far, under the panel.
extern "C" void sm_web_submit();

void ImGui_ImplOpenGL2_RenderDrawData(ImDrawData* data) {
    sm_web_submit();
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    if (data && data->DisplaySize.x > 0 && data->DisplaySize.y > 0 && w > 0 && h > 0)
        data->FramebufferScale = ImVec2(w / data->DisplaySize.x, h / data->DisplaySize.y);
    ImGui_ImplOpenGL3_RenderDrawData(data);
}
