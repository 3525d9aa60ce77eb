/*
 * Turns errors into prefixed lines; StreamOutput flushes after each line, so it shows at once.
 */
#include "cli/Output.h"

namespace vetrano {

void Output::err(std::string_view message) {
    std::string text = "GREŠKA ";
    text += message;
    line(text);
}

void StreamOutput::line(std::string_view text) {
    stream_ << text << '\n';
    stream_.flush();
}

}  // namespace vetrano
