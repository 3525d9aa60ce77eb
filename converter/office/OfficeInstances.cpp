#include "office/OfficeInstances.h"

namespace vetrano::office {

ReplacingOffice::ReplacingOffice(std::unique_ptr<OfficeApplication> owned, Instance first, Maker make,
                                 std::size_t replacements)
    : current_(std::move(first)), owned_(std::move(owned)), make_(std::move(make)), left_(replacements) {}

std::unique_ptr<OfficeAutomation> ReplacingOffice::obtain() {
    if (!current_.office || (left_ > 0 && !current_.healthy())) {
        if (current_.office) {
            --left_;
            ++replaced_;
            // The dead instance's process group and profile go now, not at
            // the end of the run.
            current_.end();
        }
        auto [office, instance] = make_();
        owned_ = std::move(office);
        current_ = std::move(instance);
    }
    return current_.office->obtain();
}

}  // namespace vetrano::office
