#pragma once

#include <cstdint>
#include <string>

namespace vetrano {

// One line of an accounting program's AOP export.
struct Zapis {
    std::string name;  // the sheet whose filler read the line
    std::int64_t aop_oznaka = 0;
    double prethodna_godina = 0;
    double tekuca_godina = 0;
};

}  // namespace vetrano
