#pragma once
/// SpryMesh: a position-based (Verlet) 2D physics library. Installed as
/// <sprymesh.h>, beside the folder of the public headers.
#include "sprymesh/sprymesh.h"
