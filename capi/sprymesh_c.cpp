#include "sprymesh_c.h"

const char* sm_Version(void) {
    return SM_LIBRARY_VERSION;
}
int sm_AbiVersion(void) {
    return SM_ABI_VERSION;
}
