// The batched step's kernel runs at 8 lanes: this unit alone is built for AVX (the
// build adds -mavx, never -mfma), and its runs are handed out only where the processor
// has AVX (batched_kernels.cpp). It includes nothing but the kernels, whose code has
// internal linkage, so no function or initialiser built here can stand in for
// another unit's on a machine without AVX.
#include "internal/batched_kernels.h"

namespace sm::detail {

const KernelRuns* KernelRunsAvx() {
#if defined(SPRYMESH_LANES8)
    static constexpr KernelRuns runs = MakeKernelRuns<Lanes8>();
    return &runs;
#else
    return nullptr;
#endif
}

}  // namespace sm::detail
