#include "testbed.h"

int main(int argc, char** argv) {
    return testbed::TestbedMain(argc, argv);
}
