#pragma once
// Hot-path internals of the library, shared by the per-object operations and the
// world step: the step runs them inline and non-virtually, the public virtual
// operations forward to the same code, so both give the same bits.
#include <cmath>

#include "adv_body.h"
#include "col_event.h"
#include "constraint.h"
#include "grid.h"
#include "mass.h"

namespace sm::detail {

/// Counts the steps and the caller's moves of masses (Move, Translate, Position,
/// SetRadius): the queries measure the grid anew when it changes (query.cpp).
extern uint64_t massMoves;

/// Constraints with damping or a break stress, and advanced bodies with a pressure
/// (step_extras.cpp): while both are 0 the step is what it always was.
extern int extraConstraints;
extern int pressureBodies;

/// Forgets that body holds c (one entry).
inline void DropHolder(TConstraint& c, TBody* body) {
    for (size_t k = 0; k < c.holders.size(); ++k) {
        if (c.holders[k] == body) {
            c.holders.erase(c.holders.begin() + static_cast<long>(k));
            return;
        }
    }
}

/// True once the library's tables are being destroyed at program exit.
bool TablesGone();

/// The registry's body at index id, or null (outside the handed-out slots, or a
/// freed slot).
TAdvBodyPtr AdvBodyAt(int id);

/// The owner of a body's mass, constraint or rig: the registry's body at its abID,
/// when that body's slot (get) still holds it. A body of a replaced world may have
/// left its index to another.
template <class M>
TAdvBodyPtr OwnerOf(const M& member, std::shared_ptr<M> (TAdvBody::*get)(int)) {
    TAdvBodyPtr body = AdvBodyAt(member.abID);
    return body && ((*body).*get)(member.index).get() == &member ? body : nullptr;
}

/// TColEvent::Seek for a pair of which one party is known to be a mass, and
/// whether the other is one too (other is the current world for the bounds).
TColEventPtr SeekWithMass(TMass* mass, Object* other, bool otherIsMass);

/// TColEvent::Raise with the kind of other known by the caller (0: unknown).
void RaiseContact(TMass* mass, Object* other, int kind, float x, float y, float force);

/// Entries the collision events' storage has room for, of every kind.
size_t ColEventRoom();

/// A contact the step found while no hook is registered on the collision-event id,
/// between objects the library holds (an active mass and an active mass, an active
/// zone or the current world); kind is never 0.
void StepContact(TMass* mass, Object* other, int kind, float x, float y, float force);
/// Contacts as StepContact takes them, many at a time.
struct StepContactRecord {
    TMass* mass;
    Object* other;
    float x, y, force;
    int kind;
};
void StepContacts(const StepContactRecord* list, size_t count);
/// StepContacts without the copy: room for count contacts at the end of the log, to
/// be filled before the next call into the events. Null (nothing to fill) when the
/// mode discards contacts or count is 0.
StepContactRecord* StepContactsRoom(size_t count);
/// How contacts of a pair merge into its event (TColEvent::MODE_...).
int ColEventMode();

/// Whether the active-mass table holds m (a registration records its slot then).
inline bool TableHolds(const TMass& m) {
    return masses.Holds(m.aIndex, &m);
}

/// Drops m's registration. One made in a discarded or replaced world is only
/// forgotten: that world's cells may be gone.
inline void GridForget(TMass& m, const TPhysics* live) {
    if (!m.gridlink) return;
    ++gridEdits;
    if (live && m.gridWorld == live->generation) CellRemove(*m.gridlink, m.gridSlot);
    m.gridlink = nullptr;
    m.gridSlot = -1;
}

/// Re-registers m at the end of the cell of its present position; slot is m's
/// slot in the active-mass table, -1 when the table does not hold it.
inline void GridRegister(TMass& m, TPhysics& w, int slot) {
    const int gx = GridCoord(m.posX, w.ratiox, w.gridsize);
    const int gy = GridCoord(m.posY, w.ratioy, w.gridsize);
    GridCell& cell = w.shiftgrid[gx][gy];
    ++gridEdits;
    m.gridx = gx;
    m.gridy = gy;
    // Staying in the cell, near its end: the entries after it slide down instead.
    if (m.gridlink == &cell && m.gridWorld == w.generation && !step.walking &&
        cell.size - 1 - m.gridSlot <= kSlideLimit && CellSlots(cell)[m.gridSlot] == slot) {
        if (m.gridSlot != cell.size - 1) {
            CellToEnd(cell, m.gridSlot);
            m.gridSlot = cell.size - 1;
        }
        if (slot >= 0) CellStore(cell, m.gridSlot, m.posX, m.posY, m.radius, m.colGroup);
        return;
    }
    GridForget(m, &w);
    m.gridSlot = CellAppend(cell, &m, slot, m.posX, m.posY, m.radius, m.colGroup);
    m.gridlink = &cell;
    m.gridWorld = w.generation;
}

/// Brings the copy of m's numbers in its cell up to date (m registered in w).
inline void GridRefresh(TMass& m, const TPhysics& w) {
    if (m.gridlink && m.gridWorld == w.generation && CellSlots(*m.gridlink)[m.gridSlot] >= 0) {
        CellStore(*m.gridlink, m.gridSlot, m.posX, m.posY, m.radius, m.colGroup);
    }
}

/// Only m's position has changed since its copy was made.
inline void GridMoved(TMass& m) {
    if (CellSlots(*m.gridlink)[m.gridSlot] >= 0) CellMoved(*m.gridlink, m.gridSlot, m.posX, m.posY);
}

/// Active-mass table sizes from which the step works on a packed copy of the masses
/// (a smaller world is stepped where it lies); the results are the same either way.
/// With the grid the copy pays once the masses outgrow the caches; without it the
/// all-pairs test reads the copy four masses at a time, which pays almost at once.
struct PackFrom {
    int grid = 1024;
    int allPairs = 32;
};
extern PackFrom stepPackFrom;

/// What the step reads and writes of an active mass, packed: the step runs on a
/// copy of these for every active mass when no code outside the library can run
/// during it. The names are TMass's, so the same templates serve both.
struct HotMass {
    float posX, posY;
    float oldPosX, oldPosY;
    float mass, radius, friction;
    int frozen;
};

/// Friction along the contact for a mass whose position was just corrected: its
/// tangential motion is cut by fric, or stopped when it is smaller.
template <class M>
inline void TangentialFriction(M& x, float nx, float ny, float fric) {
    const float vx = x.posX - x.oldPosX;
    const float vy = x.posY - x.oldPosY;
    const float vn = vx * nx + vy * ny;
    const float tx = vx - nx * vn;
    const float ty = vy - ny * vn;
    const float len = std::sqrt(tx * tx + ty * ty);
    if (fric < len) {
        x.oldPosX += tx / len * fric;
        x.oldPosY += ty / len * fric;
    } else {
        x.oldPosX += tx;
        x.oldPosY += ty;
    }
}

/// Mass against mass, up to the event: separates an overlapping pair and applies
/// friction along the contact. Returns the overlap, or 0 when they do not touch.
template <class M>
inline float ResolveMasses(M& a, M& o) {
    // Either test alone ends the call with nothing changed. Written so that a
    // position or radius that is no number fails them: such a mass meets no other.
    const float rsum = a.radius + o.radius;
    if (!(std::fabs(o.posX - a.posX) <= rsum) || !(std::fabs(o.posY - a.posY) <= rsum)) {
        return 0.0f;
    }
    if (a.frozen && o.frozen) return 0.0f;
    const float dx = a.posX - o.posX;
    const float dy = a.posY - o.posY;
    float dist = std::sqrt(dx * dx + dy * dy);
    if (dist < 0.0001f) dist = 0.0001f;
    const float overlap = rsum - dist;
    if (!(overlap > 0.0f)) return 0.0f;
    // An infinite radius (an infinite overlap) or a mass that is no finite number
    // would send the other mass to infinity or NaN: it touches nothing instead.
    if (overlap == INFINITY || !std::isfinite(a.mass) || !std::isfinite(o.mass)) return 0.0f;
    const float nx = dx / dist;
    const float ny = dy / dist;
    const float fric = overlap * (a.friction + o.friction) * 0.5f;

    if (o.frozen) {
        a.posX += nx * overlap;
        a.posY += ny * overlap;
        TangentialFriction(a, nx, ny, fric);
    } else if (a.frozen) {
        o.posX -= nx * overlap;
        o.posY -= ny * overlap;
        TangentialFriction(o, nx, ny, fric);
    } else {
        const float msum = a.mass + o.mass;
        // Two weightless masses have no defined split: they are left where they are
        // rather than sent to NaN.
        if (msum != 0.0f) {
            a.posX += nx * overlap * o.mass / msum;
            a.posY += ny * overlap * o.mass / msum;
            o.posX -= nx * overlap * a.mass / msum;
            o.posY -= ny * overlap * a.mass / msum;
        }
        const float avx = a.posX - a.oldPosX, avy = a.posY - a.oldPosY;
        const float ovx = o.posX - o.oldPosX, ovy = o.posY - o.oldPosY;
        const float avn = avx * nx + avy * ny;
        const float ovn = ovx * nx + ovy * ny;
        const float tax = avx - nx * avn, tay = avy - ny * avn;
        const float tox = ovx - nx * ovn, toy = ovy - ny * ovn;
        const float relx = tax - (tax + tox) * 0.5f;
        const float rely = tay - (tay + toy) * 0.5f;
        const float len = std::sqrt(relx * relx + rely * rely);
        if (fric < len) {
            const float fx = relx / len * fric;
            const float fy = rely / len * fric;
            a.oldPosX += fx;
            a.oldPosY += fy;
            o.oldPosX -= fx;
            o.oldPosY -= fy;
        } else {
            a.oldPosX += relx;
            a.oldPosY += rely;
            o.oldPosX -= relx;
            o.oldPosY -= rely;
        }
    }
    return overlap;
}

/// Mass against mass; the caller has applied the group test. True when the pair
/// touched (positions changed and the event was raised).
inline bool CollideMasses(TMass& a, TMass& o) {
    const float overlap = ResolveMasses(a, o);
    if (overlap == 0.0f) return false;
    RaiseContact(&a, &o, TColEvent::MASS_MASS, (a.posX + o.posX) * 0.5f, (a.posY + o.posY) * 0.5f,
                 overlap);
    return true;
}

/// One relaxation of a distance constraint between a and b toward its rest length.
template <class M>
inline void SatisfyPair(M& a, M& b, float restLength, float stiffness) {
    if (a.frozen && b.frozen) return;
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.0001f) d = 0.0001f;
    const float nx = dx / d;
    const float ny = dy / d;
    const float k = (d - restLength) * stiffness;
    if (a.frozen) {
        b.posX += nx * k;
        b.posY += ny * k;
    } else if (b.frozen) {
        a.posX -= nx * k;
        a.posY -= ny * k;
    } else {
        const float msum = a.mass + b.mass;
        if (msum == 0.0f) return;  // weightless pair: no defined split, left alone
        const float shareA = b.mass / msum;
        const float shareB = a.mass / msum;
        a.posX -= nx * k * shareA;
        a.posY -= ny * k * shareA;
        b.posX += nx * k * shareB;
        b.posY += ny * k * shareB;
    }
}

inline void SatisfyConstraint(TConstraint& c) {
    SatisfyPair(*c.m[0], *c.m[1], c.restLength, c.stiffness);
}

}  // namespace sm::detail
