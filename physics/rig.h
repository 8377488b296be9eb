#pragma once
/// Rigs: an image drawn at a mass and turned with a constraint.
#include <string>

#include "appearance.h"
#include "physics.h"

namespace sm {

/// Dresses a soft body with a picture: the image is drawn at its mass, turned by
/// its constraint's angle (when it has one) plus its own, with its own scale,
/// colour, alpha and blend mode. The image, mass and constraint are shared; the
/// rig owns none of them.
class TRig : public Object, public Appearance {
public:
    std::string name;
    Image image;
    TMassPtr mass;
    TConstraintPtr con;  // null: no turning
    float angle = 0;     // degrees, added to the constraint's angle
    float scaleX = 1, scaleY = 1;
    // Colour factors, alpha (0..1) and blend mode: Appearance.
    int abID = -1;   // owning advanced body's registry index, -1 for none
    int index = -1;  // slot in the owning body's rig array

    /// A new rig named "Rig"; con may be null.
    static TRigPtr Create(const Image& image, const TMassPtr& mass, const TConstraintPtr& con,
                          float angle);

    virtual int SetName(const std::string& n);
    virtual std::string GetName();
    virtual int SetImage(const Image& img);
    virtual Image GetImage();
    virtual int SetMass(const TMassPtr& m);
    virtual TMassPtr GetMass();
    virtual int SetConstraint(const TConstraintPtr& c);
    virtual TConstraintPtr GetConstraint();
    virtual int SetAngle(float a);
    virtual float GetAngle();
    virtual int SetScale(float sx, float sy);
    virtual int GetScale(float& sx, float& sy);
    /// Each component clamped to 0..255 and stored as a factor (component / 255).
    virtual int SetColor(int r, int g, int b);
    /// Each factor times 255, truncated toward zero.
    virtual int GetColor(int& r, int& g, int& b);
    /// Clamped to 0..1.
    virtual int SetAlpha(float a);
    virtual float GetAlpha();
    virtual int SetBlend(int mode);
    virtual int GetBlend();
    virtual int GetIndex();
    /// The owning advanced body, or null.
    virtual TAdvBodyPtr GetAdvBody();
    /// Draws frame 0 of the image at the mass through the world's view, tinting the
    /// current colour and alpha and replacing the current scale; the drawing state
    /// is restored afterwards. Needs an image and a mass.
    virtual int Draw();
};

}  // namespace sm
