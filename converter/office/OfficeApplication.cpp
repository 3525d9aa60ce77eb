#include "office/OfficeApplication.h"

namespace vetrano::office {

const char* operationName(Operation operation) {
    switch (operation) {
        case Operation::Obtain: return "start";
        case Operation::DisplayAlerts: return "DisplayAlerts";
        case Operation::Open: return "open";
        case Operation::SaveAs: return "SaveAs";
        case Operation::PrintArea: return "PrintArea";
        case Operation::Close: return "close";
        case Operation::Quit: return "quit";
    }
    return "call";
}

namespace {
std::string describe(Operation operation, const std::string& path, const std::string& reason) {
    std::string text = operationName(operation);
    if (!path.empty()) text += " " + path;
    if (!reason.empty()) text += ": " + reason;
    return text;
}
}  // namespace

OfficeError::OfficeError(Operation operation, std::string path, const std::string& reason, OfficeProblem problem)
    : std::runtime_error(describe(operation, path, reason)),
      operation_(operation),
      path_(std::move(path)),
      reason_(reason),
      problem_(problem) {}

}  // namespace vetrano::office
