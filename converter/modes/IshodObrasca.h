#pragma once

#include <optional>
#include <string>
#include <utility>

#include "office/FormatBridge.h"

namespace vetrano {

// What became of one form of a run: where its result was delivered, who wrote
// it and whether under the _converted name, or why the run failed on it.
struct IshodObrasca {
    explicit IshodObrasca(std::string form) : ulaz(std::move(form)) {}

    std::string ulaz;
    std::optional<office::XlsResult> isporuka;
    std::optional<std::string> neuspjeh;

    bool uspio() const { return isporuka.has_value() && !neuspjeh.has_value(); }
};

}  // namespace vetrano
