#pragma once

#include <QString>

#include <optional>

namespace vetrano {

// What one converter job came to, read once from what the converter printed
// and handed to everything that shows it.
struct JobOutcome {
    enum class Kind { Success, Failure };

    Kind kind = Kind::Failure;
    // The converter's whole output, as the log holds it.
    QString output;
    // From a folder job's summary line: forms delivered and forms listed.
    std::optional<int> delivered;
    std::optional<int> listed;
    // Where the log was written; empty when it could not be.
    QString logPath;
    // Why the log could not be written; empty when it was.
    QString logError;
};

// "SUCCESS" anywhere in the output, also inside another line and together
// with error lines, is a success; anything else, the empty output included,
// is a failure.
JobOutcome readJobOutcome(const QString& output);

} // namespace vetrano
