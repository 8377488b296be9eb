#pragma once
// The record a step keeps of a mass while it works on a copy (mass_store.h). A
// header of its own, with nothing else in it: the batched step's AVX unit includes it.

namespace sm::detail {

/// What the step reads and writes of an active mass, packed: what moves, then what a
/// contact reads, so that a contact fetches one line per mass. The names are TMass's,
/// so the same templates serve both.
struct alignas(32) HotMass {
    float posX, posY, oldPosX, oldPosY;
    float mass, radius, friction, frozen;  // frozen: 0 or 1
};

}  // namespace sm::detail
