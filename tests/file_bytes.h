#pragma once
// A file's bytes built record by record, little-endian, as the loaders read them:
// for the tests that hand the loaders files no saver would write.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sprymesh.h"

namespace sm::testing {

struct Bytes {
    std::shared_ptr<MemoryStream> mem = std::make_shared<MemoryStream>();
    LEStream out{mem};
    Bytes& Text(const std::string& t) {
        out.WriteText(t);
        return *this;
    }
    Bytes& Line(const std::string& t) {
        out.WriteLine(t);
        return *this;
    }
    Bytes& Int(int32_t v) {
        out.WriteInt(v);
        return *this;
    }
    Bytes& Float(float v) {
        out.WriteFloat(v);
        return *this;
    }
    Bytes& Byte(uint8_t v) {
        out.WriteByte(v);
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& b) {
        out.WriteBytes(b.data(), b.size());
        return *this;
    }
    /// A body file's mass record: slot, at (x, 0), mass 1, radius 2, friction 0.5, the group.
    Bytes& Mass(int slot, float x, int group = 1, bool frozen = false, float vx = 0) {
        Int(slot).Float(x).Float(0).Float(1).Float(2).Float(0.5f).Int(group).Line("m");
        return Byte(frozen ? 1 : 0).Float(vx).Float(0);
    }
    std::vector<uint8_t> Done() const { return mem->Bytes(); }
};

}  // namespace sm::testing
