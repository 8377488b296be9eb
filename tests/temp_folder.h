#pragma once
// A fixture's own folder under /tmp, made before each test and removed after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace sm::testing {

template <class Base>
class WithFolder : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        char tmpl[] = "/tmp/sprymesh_test_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Base::TearDown();
    }
    /// The path of a file in the folder.
    std::string At(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

}  // namespace sm::testing
