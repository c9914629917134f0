/*
 * Pins the wording of two kinds of error text: the index carried by ListIndexError, and the
 * Spanish sentence for a system error number. The numbers run as rows of one parameterised test,
 * so another number needs just another row.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

TEST(Errors, ListIndexErrorCarriesIndex)
{
    EXPECT_EQ(lirana::ListIndexError(-1).text(), QStringLiteral("List index out of bounds (-1)"));
}

#include "core/syserror.h"

#include <cstring>

struct SystemErrorCase {
    int number;
    const char *text;
};

class SystemError : public ::testing::TestWithParam<SystemErrorCase> {};

// The reason is Spanish, never the C library's English.
TEST_P(SystemError, IsSaidInSpanish)
{
    const QString text = lirana::systemErrorText(GetParam().number);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    EXPECT_NE(text, QString::fromLocal8Bit(std::strerror(GetParam().number)));
}

// The last two rows pin the fallback for a number without a sentence of its own: EPROTO gives 71,
// its value on Linux, and 4242 gives itself.
INSTANTIATE_TEST_SUITE_P(
    Numbers, SystemError,
    ::testing::Values(SystemErrorCase{ENOENT, "No existe el archivo o la carpeta"},
                      SystemErrorCase{EACCES, "Permiso denegado"},
                      SystemErrorCase{EROFS, "El sistema de archivos es de solo lectura"},
                      SystemErrorCase{ENOSPC, "No queda espacio en el dispositivo"},
                      SystemErrorCase{EDQUOT, "Se ha superado la cuota de disco"},
                      SystemErrorCase{ENAMETOOLONG, "El nombre es demasiado largo"},
                      SystemErrorCase{EPROTO, "Error del sistema número 71"},
                      SystemErrorCase{4242, "Error del sistema número 4242"}));
