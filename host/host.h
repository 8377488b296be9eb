#pragma once
/// The host services: drawing, input, clock, hooks, streams, files, PNG, degree
/// trigonometry, command lines.
#include "clock.h"
#include "command_line.h"
#include "deg_trig.h"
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
/// nothing). The SDL/OpenGL window is the default. It lives in a library of its
/// own (window.h): a program that has not handed it in with HostProvideWindow has
/// no window, and GfxOpen fails as on a machine without a display.
void HostStart(HostBackendKind kind = HOST_BACKEND_SDL_GL);
HostBackendKind HostBackend();

}  // namespace sm
