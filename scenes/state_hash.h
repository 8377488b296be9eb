#pragma once
// One hash of the masses' state, to pin a run bit for bit: the tests store it, and
// the benchmarks print it so that two builds can be checked for the same bits.
#include <cstdint>
#include <vector>

#include "sprymesh.h"

namespace sm::scenes {

/// What a state hash covers and how it mixes it. Both are FNV-1a (64 bits) over the
/// raw bits of the floats, mass after mass in the order given; stored hashes were
/// taken with one or the other, so neither may change.
enum class StateHashForm {
    /// posX, posY, oldPosX, oldPosY of each mass, mixed one 32-bit word at a time:
    /// the whole Verlet state (the soft-ring hashes).
    Verlet,
    /// posX, posY of each mass, mixed one byte at a time, low byte first (the
    /// game's run hash).
    Positions,
};

uint64_t StateHash(const std::vector<TMassPtr>& masses, StateHashForm form = StateHashForm::Verlet);

/// The active masses in slot order: what a hash of "every mass in the world" takes.
std::vector<TMassPtr> ActiveMasses();

}  // namespace sm::scenes
