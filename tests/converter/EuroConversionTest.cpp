#include <gtest/gtest.h>

#include <cmath>

#include "records/EuroConversion.h"

TEST(EuroConversion, RoundsTheExactQuotientToCents) {
    const struct {
        double kune;
        double euri;
    } cases[] = {
        {100, 13.27}, {1, 0.13}, {0.5, 0.07}, {7.5345, 1.0},  // the rule's own examples
        {0, 0}, {-100, -13.27}, {1234567.89, 163855.32}, {99999999.99, 13272280.84}, {37.67, 5.0}, {0.01, 0},
        // The quotient lies a hair below a half cent; multiplying by 100 first
        // would round the product up to 0.02.
        {0.1130175, 0.01},
        {0.0376725, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vetrano::pretvoriUEure(c.kune), c.euri) << c.kune;
    }
    EXPECT_FALSE(std::signbit(vetrano::pretvoriUEure(-0.001))) << "no negative zero in a form";
}
