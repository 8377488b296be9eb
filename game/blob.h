#pragma once
/// The player: a soft disc of 24 rim masses held by 24 rim constraints and 12
/// spokes, steered by changing constraint lengths and nudging the rim.
#include <memory>

#include "body.h"
#include "constraint.h"
#include "mass.h"
#include "rig.h"

namespace orb {

class TBlob;
using TBlobPtr = std::shared_ptr<TBlob>;

class TBlob : public sm::TBody {
public:
    /// Rim masses.
    static constexpr int SEG = 24;
    /// Constraints: 12 spokes, then 24 rim constraints.
    static constexpr int CLEN = 36;
    /// Degrees between neighbouring rim masses.
    static constexpr float ANG = 15.0f;

    /// Rim masses; mass i starts at 15 * i degrees from the centre (clockwise on screen).
    sm::TMassPtr mList[SEG];
    /// 0..11: spoke from mass i to mass i + 12; 12..34: rim from mass k - 12 to
    /// k - 11; 35: rim from mass 23 to mass 0.
    sm::TConstraintPtr cList[CLEN];
    /// Reserved for an image rig; the blob neither sets nor reads it.
    sm::TRigPtr rig;
    /// Mean position of the rim, taken in Update before the world step.
    float cx = 0, cy = 0;
    /// Change of the centre since the previous Update, and its length.
    float vx = 0, vy = 0;
    float vmag = 0;
    /// The control of the last Update: -1 rolling left, 0 none, 1 rolling right.
    int dir = 0;

    /// A blob centred on (x, y), its masses and constraints in the world.
    static TBlobPtr Create(float x, float y);

    /// Reads the controls and steers for the coming step; on Space replaces the
    /// global blob with a new one at the spawn point.
    virtual int Update();
    /// Takes the blob's constraints, and with them its masses, out of the world.
    virtual int Kill();
    /// Draws the textured body, its outline and its face.
    virtual int Draw();
    /// The face frame that Draw shows for the current dir and vx.
    int FaceFrame() const;
};

}  // namespace orb
