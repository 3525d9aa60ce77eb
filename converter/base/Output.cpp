#include "base/Output.h"

#include "contract/ConverterLines.h"

namespace vetrano {

void Output::err(std::string_view message) {
    // A failure already told on its own lines has nothing left to say.
    if (message.empty()) return;
    std::string text(contract::kErrorPrefix);
    text += message;
    line(text);
}

void StreamOutput::line(std::string_view text) {
    stream_ << text << '\n';
    stream_.flush();
}

}  // namespace vetrano
