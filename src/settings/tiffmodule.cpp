// decodeTiff in the program: libtiff's decoder is in the TIFF module, loaded
// at the first TIFF picture, so no start loads libtiff and its codecs.
#include "settings/picture.h"

#ifdef LIRANA_HAVE_TIFF
#include "core/coreconstants.h"
#include "core/module.h"

// Null in the program, which loads the module instead.
extern "C" const lirana::TiffModule *lirana_tiff_module() __attribute__((weak));

namespace lirana {

QImage decodeTiff(const QByteArray &data, const QSize &shownSize)
{
    return moduleApi(&lirana_tiff_module, core::kTiffModule, "lirana_tiff_module").decode(data, shownSize);
}

} // namespace lirana
#endif
