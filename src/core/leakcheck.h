#pragma once
// In sanitizer builds, the leak check runs when the work is done rather than
// at exit: by then Mesa has unloaded its LLVM, whose few process-long objects
// would belong to no module that a suppression can name. Only the first
// check counts; the one at exit is then skipped.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lirana {

inline void checkLeaksNow()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace lirana
