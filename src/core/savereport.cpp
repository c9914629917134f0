/*
 * Lets only the first of consecutive save failures through; a success rearms it.
 */
#include "core/savereport.h"

namespace lirana {

void SaveReport::save(const std::function<void()> &write)
{
    try {
        write();
        failing_ = false;
    } catch (...) {
        if (failing_)
            return;
        failing_ = true;
        throw;
    }
}

} // namespace lirana
