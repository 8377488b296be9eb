#pragma once
/// The host services: drawing, input, clock, hooks, streams, files, PNG, degree
/// trigonometry.
#include "clock.h"
#include "deg_trig.h"
#include "file.h"
#include "gfx.h"
#include "hook.h"
#include "input.h"
#include "object.h"
#include "png.h"
#include "stream.h"

namespace sm {

enum HostBackendKind { HOST_BACKEND_SDL_GL = 0, HOST_BACKEND_HEADLESS = 1 };

/// Starts the host services once with the given backend (later calls change
/// nothing). The SDL/OpenGL backend is the default.
void HostStart(HostBackendKind kind = HOST_BACKEND_SDL_GL);
HostBackendKind HostBackend();

}  // namespace sm
