/* The C interface of SpryMesh. */
#ifndef SPRYMESH_C_H
#define SPRYMESH_C_H

#define SM_ABI_VERSION 1

#if defined(SM_BUILDING_C_LIBRARY)
#define SM_API __attribute__((visibility("default")))
#else
#define SM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

SM_API const char* sm_Version(void);
SM_API int sm_AbiVersion(void);

#ifdef __cplusplus
}
#endif
#endif
