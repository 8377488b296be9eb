#pragma once
/// The body base: a name and the constraints the body has put into the world.
#include <list>
#include <string>

#include "physics.h"

namespace sm {

class TBody : public Object {
public:
    std::string name = "Body";
    std::list<TConstraintPtr> conList;

    TBody() = default;
    TBody(const TBody&) = delete;
    TBody& operator=(const TBody&) = delete;
    /// Releases the body's constraints.
    ~TBody() override;

    virtual int SetName(const std::string& n);
    virtual std::string GetName();
    /// A copy of the constraint list.
    virtual std::list<TConstraintPtr> GetConstraints();
    virtual int Free();
    virtual int Clear();
};

}  // namespace sm
