#include "game.h"

int main(int argc, char** argv) {
    return orb::GameMain(argc, argv);
}
