/*
 * Passes each input unchanged to the TIFF decoder through fuzzDecoder.
 */
#include "picture_target.h"
#include "settings/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    return fuzzDecoder(lirana::decodeTiff, data, size);
}
