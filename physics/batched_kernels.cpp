// The batched step's kernel runs at 1 and 4 lanes, and the choice of the 8-lane ones
// (batched_kernels_avx.cpp) by what the processor has, asked once.
#include "internal/batched_kernels.h"

namespace sm::detail {

#if defined(SPRYMESH_AVX_UNIT)
/// The 8-lane runs, from the unit built for AVX: to be called only where it runs.
const KernelRuns* KernelRunsAvx();
#endif

const KernelRuns* KernelRuns8() {
#if defined(SPRYMESH_AVX_UNIT)
    // The processor and the system's saving of its registers.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return has ? KernelRunsAvx() : nullptr;
#else
    return nullptr;
#endif
}

const KernelRuns* KernelRuns4() {
#if defined(SPRYMESH_LANES4)
    static constexpr KernelRuns runs = MakeKernelRuns<Lanes4>();
    return &runs;
#else
    return nullptr;
#endif
}

const KernelRuns& KernelRuns1() {
    static constexpr KernelRuns runs = MakeKernelRuns<Lanes1>();
    return runs;
}

}  // namespace sm::detail
