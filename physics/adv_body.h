#pragma once
/// Advanced bodies: masses, constraints, images and rigs held in numbered slots,
/// moved, turned, frozen, copied, drawn and asked about their collisions as a whole.
#include <functional>
#include <string>
#include <vector>

#include "body.h"
#include "rig.h"

namespace sm {

/// The events a collision query found, in the order found.
using TColEventList = std::shared_ptr<std::vector<TColEventPtr>>;

/// A composite object whose members are addressed by small integer indices.
///
/// Each of the four families (Mass, Con, Rig, Image) keeps a count and an array of
/// slots: indices are handed out from 0 upward; removing a member empties its slot
/// and renumbers nothing; `...CleanIndex` packs the members down and `...SwapIndex`
/// exchanges two slots. An index outside the array acts as an empty slot: setters
/// do nothing, getters return their defaults.
///
/// A body is registered from its creation until Free; creating its members does
/// not put them into the simulation: Activate does.
class TAdvBody : public TBody {
public:
    int mIndex = 0;
    std::vector<TMassPtr> mArray;
    int cIndex = 0;
    std::vector<TConstraintPtr> cArray;
    int iIndex = 0;
    std::vector<Image> iArray;
    int rIndex = 0;
    std::vector<TRigPtr> rArray;
    int aIndex = -1;  // registry index, -1 once freed
    /// The gas: the outline's mass slots in order, its pressure and its rest area
    /// (see SetHull, SetPressure).
    std::vector<int> hull;
    float pressure = 0;
    float restArea = 0;

    /// A new empty body with its registry index. The registry holds it from here
    /// (through Create) or from its first member on (a body made by make_shared).
    TAdvBody();
    /// Gives back the registry index of a body that never held a member.
    ~TAdvBody() override;

    /// A new empty body, registered.
    static TAdvBodyPtr Create();
    /// Reads a body file (".smb") from a path or an open stream (left open, after
    /// the body): a new registered body, activated when activate is not 0. Negative
    /// collision groups are renewed as by Copy; frozen masses load at rest; the
    /// host's mask colour becomes that of the last image record. Null when the
    /// source cannot be opened or is no regular file (a FIFO is never waited on), is
    /// no body file, or is malformed (ends early, names a slot outside its counts or
    /// an empty mass slot, declares more than 1,048,576 slots in a family, or holds
    /// pictures of more than 64 Mi pixels together); a file refused changes nothing,
    /// the host's settings included. A picture beside the file that is no regular
    /// file counts as missing.
    static TAdvBodyPtr Load(const StreamSource& source, int activate);
    /// Why the last Load on this thread returned null, in a few words ("not a body
    /// file", "cut short at byte 120", "pictures too large", ...); empty after a
    /// load that succeeded.
    static std::string LastLoadError();
    /// Bodies not yet freed.
    static int CountAll();
    /// Calls fn for every registered body in registry order; bodies registered
    /// meanwhile are not visited, bodies freed before they are reached are skipped.
    static int ApplyToAll(const std::function<int(const TAdvBodyPtr&)>& fn);

    /// Removes every member, takes them out of the world and leaves the registry.
    /// A second call does nothing.
    int Free() override;
    /// Writes the body file to a path (".smb" added when it has no extension) or an
    /// open stream (left open, after the body; the images always inside). backup:
    /// first copy an existing file to the same name plus ".bak". inside: the images
    /// as PNG data in the file, else beside it as <name>_img<N>.png. A file is only
    /// replaced by a complete new one. 0 when written, -1 when nothing could be,
    /// and -1 (nothing written) for a body Load would not take back: one whose
    /// constraints, rigs or outline reach outside it, or past the bounds Load puts
    /// on a file.
    virtual int Save(const StreamSource& destination, int backup, int inside);
    /// A new registered body with copies of the masses, constraints and rigs at the
    /// same indices and the same images; negative collision groups are renewed (the
    /// copies of masses that shared a group share a fresh one). Activated when
    /// activate is not 0.
    virtual TAdvBodyPtr Copy(int activate);
    /// Packs all four families.
    virtual int CleanIndex();
    /// Assigns every member constraint (and with them their masses) to the world.
    virtual int Activate();
    virtual int DeActivate();

    // --- Whole-body motion and queries ---------------------------------------
    // The reference mass is the member in the lowest filled mass slot: the body's
    // position, and the pivot of its turns. The reference constraint (lowest filled
    // constraint slot) gives the body's rotation.

    /// Draws the rigs, in slot order.
    virtual int Draw();
    /// Moves every unfrozen member mass (the shift becomes velocity).
    virtual int Move(float dx, float dy);
    /// Shifts every member mass and its previous position (velocity kept).
    virtual int Translate(float dx, float dy);
    /// Puts the reference mass at (x, y), the others at their offsets; at rest.
    virtual int Position(float x, float y);
    /// The reference mass's position; untouched without masses.
    virtual int GetPosition(float& x, float& y);
    virtual float GetX();
    virtual float GetY();
    /// Turns the body about the reference mass so that its rotation becomes angle;
    /// at rest afterwards.
    virtual int Rotate(float angle);
    /// The reference constraint's angle in degrees; 0 without constraints.
    virtual float GetRotation();
    /// Turns the body by angle about the reference mass with Move: it starts to spin.
    virtual int Spin(float angle);
    /// Turns the body by angle about the reference mass with Translate: velocities
    /// are kept as they were.
    virtual int Turn(float angle);
    virtual int Freeze();
    virtual int Thaw();
    /// The last step's events between a member mass and a member mass of other
    /// (this body included); null when there are none.
    virtual TColEventList CollideAdvBody(const TAdvBodyPtr& other);
    /// The last step's events between a member mass and zone; null when none.
    virtual TColEventList CollideZone(const TZonePtr& zone);
    /// The last step's events between a member mass and the world box; null when none.
    virtual TColEventList CollideBounds();

    // --- Masses ---------------------------------------------------------------
    /// A new mass (TMass::Create) in the next slot; its index.
    virtual int MassAdd(float x, float y, float mass, float radius, float friction, int colGroup);
    /// Empties the slot, first removing the rigs drawn at the mass and the
    /// constraints that use it.
    virtual int MassRemove(int i);
    virtual int MassMaxIndex();
    virtual int MassSwapIndex(int a, int b);
    virtual int MassCleanIndex();
    virtual int MassExists(int i);
    virtual TMassPtr MassGet(int i);
    virtual int MassSetName(int i, const std::string& name);
    virtual std::string MassGetName(int i);
    virtual int MassMove(int i, float dx, float dy);
    virtual int MassTranslate(int i, float dx, float dy);
    virtual int MassPosition(int i, float x, float y);
    virtual float MassGetPositionX(int i);
    virtual float MassGetPositionY(int i);
    virtual int MassGetPosition(int i, float& x, float& y);
    virtual float MassGetX(int i);
    virtual float MassGetY(int i);
    virtual int MassSetMass(int i, float m);
    virtual float MassGetMass(int i);
    virtual int MassSetRadius(int i, float r);
    virtual float MassGetRadius(int i);
    virtual int MassSetFriction(int i, float f);
    virtual float MassGetFriction(int i);
    virtual int MassFreeze(int i);
    virtual int MassThaw(int i);
    virtual int MassIsFrozen(int i);
    virtual int MassSetVelocity(int i, float vx, float vy);
    virtual int MassAddVelocity(int i, float vx, float vy);
    virtual float MassGetVelocityX(int i);
    virtual float MassGetVelocityY(int i);
    virtual float MassGetVX(int i);
    virtual float MassGetVY(int i);
    virtual float MassGetVelocity(int i);
    virtual int MassGetColGroup(int i);
    virtual int MassSetColGroup(int i, int group);
    virtual int MassIsActive(int i);
    virtual int MassDraw(int i);
    virtual int MassDrawAll();

    // --- Constraints -----------------------------------------------------------
    /// A new constraint between mass slots m1 and m2 (both filled, not equal) in
    /// the next slot; its index, or -1. restLength <= 0: the present distance.
    virtual int ConAdd(int m1, int m2, float restLength, float stiffness);
    /// A constraint at present length between every pair of member masses.
    virtual int ConAddAll(float stiffness);
    /// Empties the slot, first removing the rigs the constraint turns, and frees it
    /// from the world.
    virtual int ConRemove(int i);
    virtual int ConMaxIndex();
    virtual int ConSwapIndex(int a, int b);
    virtual int ConCleanIndex();
    virtual int ConExists(int i);
    virtual TConstraintPtr ConGet(int i);
    virtual int ConSetName(int i, const std::string& name);
    virtual std::string ConGetName(int i);
    /// Puts the constraint into the world through this body (once).
    virtual int ConAssign(int i);
    /// Takes the constraint out of the world if this body put it there.
    virtual int ConFree(int i);
    /// The index of the constraint's first (second) mass.
    virtual int ConGetMass1(int i);
    virtual int ConGetMass2(int i);
    virtual int ConSetRestLength(int i, float len);
    virtual float ConGetRestLength(int i);
    virtual int ConSetStiffness(int i, float s);
    virtual float ConGetStiffness(int i);
    virtual float ConGetAngle(int i);
    virtual float ConGetLength(int i);
    virtual float ConGetStress(int i);
    virtual int ConDraw(int i);
    virtual int ConDrawAll();

    // --- Rigs ------------------------------------------------------------------
    /// A new rig drawing image slot image at mass slot mass, turned by constraint
    /// slot con (none when con < 0); its index, or -1 when the image or mass slot
    /// is empty.
    virtual int RigAdd(int image, int mass, int con, float angle);
    virtual int RigRemove(int i);
    virtual int RigMaxIndex();
    virtual int RigSwapIndex(int a, int b);
    virtual int RigCleanIndex();
    virtual int RigExists(int i);
    virtual TRigPtr RigGet(int i);
    virtual int RigSetName(int i, const std::string& name);
    virtual std::string RigGetName(int i);
    /// Nothing when image slot img is empty.
    virtual int RigSetImage(int i, int img);
    /// The lowest image slot holding the rig's image; -1 when no slot holds it.
    virtual int RigGetImage(int i);
    /// Nothing when mass slot m is empty.
    virtual int RigSetMass(int i, int m);
    virtual int RigGetMass(int i);
    /// c = -1: no constraint; otherwise whatever constraint slot c holds.
    virtual int RigSetConstraint(int i, int c);
    /// The index of the rig's constraint, -1 when it has none.
    virtual int RigGetConstraint(int i);
    virtual int RigSetAngle(int i, float angle);
    virtual float RigGetAngle(int i);
    virtual int RigSetScale(int i, float sx, float sy);
    virtual int RigGetScale(int i, float& sx, float& sy);
    virtual int RigSetColor(int i, int r, int g, int b);
    virtual int RigGetColor(int i, int& r, int& g, int& b);
    virtual int RigSetAlpha(int i, float a);
    virtual float RigGetAlpha(int i);
    virtual int RigSetBlend(int i, int mode);
    virtual int RigGetBlend(int i);
    virtual int RigDraw(int i);

    // --- Images ----------------------------------------------------------------
    /// Appends the image; its index, or -1 for a null image.
    virtual int ImageAdd(const Image& image);
    /// Loads a PNG (default flags) from a path or stream and appends it; -1 when
    /// nothing loads.
    virtual int ImageAdd(const StreamSource& source);
    /// Empties the slot, first removing the rigs that draw the image.
    virtual int ImageRemove(int i);
    /// Puts a new image into slot i (also when empty) and points the rigs that drew
    /// the old one at it; 1, or 0 when the new image is null (nothing changes).
    virtual int ImageReplace(int i, const Image& image);
    virtual int ImageReplace(int i, const StreamSource& source);
    virtual int ImageMaxIndex();
    virtual int ImageSwapIndex(int a, int b);
    virtual int ImageCleanIndex();
    virtual int ImageExists(int i);
    virtual Image ImageGet(int i);

    // --- Gas ---------------------------------------------------------------------
    // A body can hold a gas inside an outline of its masses. Each step, after the
    // integration and before the first relaxation, every outline edge pushes its two
    // masses outward along its normal with p x (rest area / present area) x its
    // length, half to each, as a change of velocity of force / mass (as gravity is
    // applied). Frozen masses are not pushed, and a body with a mass of its outline
    // out of the world is skipped. Two limits keep a strong gas from blowing the
    // outline through itself: the present area counts as no less than a quarter of
    // the rest area (the push is at most four times the rest push), and no mass is
    // pushed farther in one step than 1/64 of its shorter outline edge for each
    // relaxation of the step (a quarter at most): what the outline's links can take
    // back in that step, beyond which a push only pumps the outline in and out. A
    // world with a pressurised body is stepped in the exact order.
    /// Names the outline: mass slots in order around it. 1 when taken; 0 (the outline
    /// cleared) for fewer than 3 slots; -1 when a slot holds no mass of the body
    /// (empty or outside the array): the whole list is refused and the outline
    /// stays as it was. The outline keeps to its masses: MassSwapIndex and
    /// MassCleanIndex carry its slots along, and MassRemove takes the removed slot
    /// out of it (the outline is cleared when fewer than 3 slots are left).
    virtual int SetHull(const std::vector<int>& massSlots);
    virtual std::vector<int> GetHull();
    /// Sets the pressure (0: none) and the rest area to the present outline area.
    virtual int SetPressure(float p);
    virtual float GetPressure();
    /// The present outline area (positive whatever the order of the slots); 0 without
    /// an outline or with one of its slots empty.
    virtual float GetHullArea();
    virtual int SetRestArea(float a);
    virtual float GetRestArea();

private:
    /// Puts the body into its registry slot, when that slot is still its own and
    /// empty and the body is held by a shared reference.
    void Hold();
    uint64_t registry_ = 0;  // the registry the index came from

    /// Spin (with Move) or Turn (with Translate).
    int TurnBy(float angle, bool keepVelocity);
    TMass* MassAt(int i) const;
    /// The outline's masses, slot by slot (null for a slot holding none).
    std::vector<TMass*> HullMasses() const;
    /// The outline anew from its masses' present slots, without those no longer
    /// members; cleared when fewer than 3 are left.
    void HullFollow(const std::vector<TMass*>& ring);
    TConstraint* ConAt(int i) const;
    TRig* RigAt(int i) const;
};

}  // namespace sm
