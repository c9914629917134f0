#include "app/errors.h"

#include <gtest/gtest.h>

TEST(Errors, ListIndexErrorCarriesIndex)
{
    EXPECT_EQ(lirana::ListIndexError(-1).text(), QStringLiteral("List index out of bounds (-1)"));
}
