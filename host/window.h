#pragma once
/// The SDL2/OpenGL window backend. It is a library of its own (SpryMesh::window),
/// so that programs that open no window need neither SDL2 nor OpenGL.
#include "host.h"

namespace sm {

/// Hands the window backend to the host: HostStart(HOST_BACKEND_SDL_GL), the
/// default, then opens real windows. Call it before the host starts (HostStart, or
/// LibraryStart, which starts the host when nothing has).
void HostProvideWindow();

}  // namespace sm
