#include "requests/phonesmodule.h"

#include "core/coreconstants.h"
#include "core/module.h"

// Null in the program, which loads the module instead.
extern "C" const lirana::requests::PhonesModule *lirana_phones_module() __attribute__((weak));

namespace lirana::requests {

const PhonesModule &phonesModule()
{
    return moduleApi(&lirana_phones_module, core::kNetworkModule, "lirana_phones_module");
}

} // namespace lirana::requests
