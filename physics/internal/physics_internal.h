#pragma once
// Hot-path internals of the library, shared by the per-object operations and the
// world step: the step runs them inline and non-virtually, the public virtual
// operations forward to the same code, so both give the same bits.
#include <cmath>

#include "adv_body.h"
#include "col_event.h"
#include "constraint.h"
#include "internal/grid.h"
#include "internal/kernels.h"
#include "mass.h"

namespace sm::detail {

/// The caller moved a mass (Move, Translate, Position) or gave it another radius:
/// the current world's queries measure its grid anew (query.cpp).
void MassesMoved();

/// Tells the current world that a constraint with a damping or a break stress, or a
/// body with a gas, may have become active (step_extras.cpp): until then, and once a
/// step has found none, the step is what it always was and does not look for them.
void ExtrasMayRun();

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
inline void GridForget(TMass& m, TPhysics* live) {
    if (!m.gridlink) return;
    if (live) {
        WorldInternals& in = *live->internals;
        ++in.gridEdits;
        if (m.gridWorld == live->generation) CellRemove(in, *m.gridlink, m.gridSlot);
    }
    m.gridlink = nullptr;
    m.gridSlot = -1;
}

/// Re-registers m at the end of the cell of its present position; slot is m's
/// slot in the active-mass table, -1 when the table does not hold it.
inline void GridRegister(TMass& m, TPhysics& w, int slot) {
    const int gx = GridCoord(m.posX, w.ratiox, w.gridsize);
    const int gy = GridCoord(m.posY, w.ratioy, w.gridsize);
    GridCell& cell = w.shiftgrid[gx][gy];
    WorldInternals& in = *w.internals;
    ++in.gridEdits;
    m.gridx = gx;
    m.gridy = gy;
    // Staying in the cell, near its end: the entries after it slide down instead.
    if (m.gridlink == &cell && m.gridWorld == w.generation && !in.step.walking &&
        cell.size - 1 - m.gridSlot <= kSlideLimit && CellSlots(cell)[m.gridSlot] == slot) {
        if (m.gridSlot != cell.size - 1) {
            CellToEnd(in, cell, m.gridSlot);
            m.gridSlot = cell.size - 1;
        }
        if (slot >= 0) CellStore(cell, m.gridSlot, m.posX, m.posY, m.radius, m.colGroup);
        return;
    }
    GridForget(m, &w);
    m.gridSlot = CellAppend(in, cell, &m, slot, m.posX, m.posY, m.radius, m.colGroup);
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

/// The largest radius (either sign) with which a mass meets other masses: 2^60,
/// about 1.2e18. A contact squares distances and motions up to the sum of two
/// radii; below this bound those squares, and their sums, stay far below the
/// largest float (3.4e38). A larger radius would overflow them into infinities and
/// NaNs and send the other mass away, so such a mass meets no other, as one whose
/// numbers are not finite; it still keeps to the world box and meets zones.
constexpr float kMaxContactRadius = 0x1p60f;

/// Whether a mass of this mass and radius meets other masses. Both steps ask it:
/// the exact one in ResolveMasses, the batched one where it picks the masses its
/// pair search takes.
inline bool MeetsMasses(float mass, float radius) {
    return std::isfinite(mass) && std::fabs(radius) <= kMaxContactRadius;
}

/// Friction along the contact for a mass whose position was just corrected: its
/// tangential motion is cut by fric, or stopped when it is smaller.
template <class M>
inline void TangentialFriction(M& x, float nx, float ny, float fric) {
    Lanes1 tx, ty;
    Tangent(Lanes1{x.posX - x.oldPosX}, Lanes1{x.posY - x.oldPosY}, Lanes1{nx}, Lanes1{ny}, tx, ty);
    const float len = std::sqrt(tx.v * tx.v + ty.v * ty.v);
    if (fric < len) {
        x.oldPosX += tx.v / len * fric;
        x.oldPosY += ty.v / len * fric;
    } else {
        x.oldPosX += tx.v;
        x.oldPosY += ty.v;
    }
}

/// Mass against mass, up to the event: separates an overlapping pair and applies
/// friction along the contact. Returns the overlap, or 0 when they do not touch.
//
// The geometry of the contact (the near test, the distance, the normal, the motion
// along the contact) is the batched kernels' own (kernels.h). The corrections keep
// this step's order of operations, which the stored results were made with: the
// share of a position correction divided last (n x overlap x mass / sum), the
// friction scaled by the overlap first, and the free pair's relative motion taken
// from the mean; the batched step computes the shares once and a half of each side.
template <class M>
inline float ResolveMasses(M& a, M& o) {
    // Either test alone ends the call with nothing changed. Written so that a
    // position or radius that is no number fails them: such a mass meets no other.
    const float rsum = a.radius + o.radius;
    if (!Bits(NearBox(Lanes1{a.posX}, Lanes1{a.posY}, Lanes1{o.posX}, Lanes1{o.posY},
                      Lanes1{rsum}))) {
        return 0.0f;
    }
    if (a.frozen && o.frozen) return 0.0f;
    const float dx = a.posX - o.posX;
    const float dy = a.posY - o.posY;
    const float dist = Distance(Lanes1{dx}, Lanes1{dy}).v;
    const float overlap = rsum - dist;
    if (!(overlap > 0.0f)) return 0.0f;
    // A radius too large for the contact's arithmetic, or a mass that is no finite
    // number, would send the other mass to infinity or NaN: it touches nothing.
    if (!MeetsMasses(a.mass, a.radius) || !MeetsMasses(o.mass, o.radius)) return 0.0f;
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
        const Lanes1 n[2] = {{nx}, {ny}};
        Lanes1 tax, tay, tox, toy;
        Tangent(Lanes1{a.posX - a.oldPosX}, Lanes1{a.posY - a.oldPosY}, n[0], n[1], tax, tay);
        Tangent(Lanes1{o.posX - o.oldPosX}, Lanes1{o.posY - o.oldPosY}, n[0], n[1], tox, toy);
        const float relx = tax.v - (tax.v + tox.v) * 0.5f;
        const float rely = tay.v - (tay.v + toy.v) * 0.5f;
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

/// One relaxation of a distance constraint between a and b toward its rest length,
/// as the batched kernels' RelaxPair (kernels.h) but in this step's own order of
/// operations, as the stored results were made: the unit normal first (two
/// divisions), then the error along it. And a free side moves even by a share of 0
/// (its partner weightless), which only a NaN or the sign of a zero tells apart from
/// leaving it; the batched step leaves it.
template <class M>
inline void SatisfyPair(M& a, M& b, float restLength, float stiffness) {
    if (a.frozen && b.frozen) return;
    if (!a.frozen && !b.frozen && a.mass + b.mass == 0.0f) return;  // weightless pair
    Lanes1 wA, wB, gA, gB;
    Shares(Lanes1{a.mass}, Lanes1{b.mass}, Mask1{a.frozen != 0}, Mask1{b.frozen != 0}, wA, wB, gA,
           gB);
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    const float d = Distance(Lanes1{dx}, Lanes1{dy}).v;
    const float nx = dx / d;
    const float ny = dy / d;
    const float k = (d - restLength) * stiffness;  // positive when stretched
    const float nxk = nx * k, nyk = ny * k;
    if (!a.frozen) {
        a.posX -= nxk * wA.v;
        a.posY -= nyk * wA.v;
    }
    if (!b.frozen) {
        b.posX += nxk * wB.v;
        b.posY += nyk * wB.v;
    }
}

inline void SatisfyConstraint(TConstraint& c) {
    SatisfyPair(*c.m[0], *c.m[1], c.restLength, c.stiffness);
}

}  // namespace sm::detail
