// The setting-file codec: any bytes decode to some text, and every text the
// codec can hold comes back equal after it is written and read again.

#include "core/settingfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = lirana::decodeSettingText(bytes);
    // A lone surrogate has no place in any of the file's encodings.
    if (!text.isValidUtf16())
        return 0;
    const QByteArray written = lirana::encodeSettingText(text);
    const QString back = lirana::decodeSettingText(written);
    if (back != text) {
        std::fprintf(stderr, "round trip changed the text:\n  text %s\n  file %s\n  back %s\n",
                     text.toUtf8().toHex(' ').constData(), written.toHex(' ').constData(),
                     back.toUtf8().toHex(' ').constData());
        std::abort();
    }
    return 0;
}
