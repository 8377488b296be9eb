#pragma once
// The common root of every shared object that crosses a layer boundary: hook data,
// collision events and their parties, and all library objects. Lifetime is shared
// (std::shared_ptr); a virtual destructor lets holders tell an object's kind with
// dynamic_cast.
#include <memory>

namespace sm {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
};

using ObjectPtr = std::shared_ptr<Object>;

}  // namespace sm
