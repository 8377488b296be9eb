#pragma once
// The panel's renderer on the web: the panel calls the renderer by these names, and
// here they draw with Dear ImGui's OpenGL 3 renderer, which speaks WebGL 2
// (imgui_renderer.cpp). This header stands first on the web build's include path.
struct ImDrawData;

bool ImGui_ImplOpenGL2_Init();
void ImGui_ImplOpenGL2_Shutdown();
void ImGui_ImplOpenGL2_NewFrame();
void ImGui_ImplOpenGL2_RenderDrawData(ImDrawData* draw_data);
