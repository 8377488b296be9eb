#pragma once
/// The host services: drawing, input, clock, hooks, streams, files, PNG.
#include "clock.h"
#include "file.h"
#include "gfx.h"
#include "hook.h"
#include "input.h"
#include "object.h"
#include "png_io.h"
#include "stream.h"

namespace sm {

enum HostBackendKind { HOST_BACKEND_SDL_GL = 0, HOST_BACKEND_HEADLESS = 1 };

/// Starts the host services once with the given backend (later calls change
/// nothing). The SDL/OpenGL window is the default; it lives in a library of its
/// own (window.h), and until a program hands it in with HostProvideWindow the host
/// has no window and starts the headless backend instead.
void HostStart(HostBackendKind kind = HOST_BACKEND_SDL_GL);
/// The backend HostStart started (HOST_BACKEND_SDL_GL before it).
HostBackendKind HostBackend();

}  // namespace sm
