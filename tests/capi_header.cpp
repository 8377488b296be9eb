// The C header compiles as C++ too, pedantic.
#include <sprymesh_c.h>

int CapiHeaderAbi() {
    return sm_AbiVersion() == SM_ABI_VERSION;
}
