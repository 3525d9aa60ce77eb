#include "service/JobOutcome.h"

#include <QRegularExpression>

namespace vetrano {

JobOutcome readJobOutcome(const QString& output)
{
    JobOutcome outcome;
    outcome.output = output;
    outcome.kind = output.contains(QLatin1String("SUCCESS"), Qt::CaseSensitive) ? JobOutcome::Kind::Success
                                                                                : JobOutcome::Kind::Failure;
    static const QRegularExpression summary(QStringLiteral("^Konvertirano (\\d+) od (\\d+) obrazaca\\r?$"),
                                            QRegularExpression::MultilineOption);
    QRegularExpressionMatch last;
    for (auto it = summary.globalMatch(output); it.hasNext();)
        last = it.next();
    if (last.hasMatch()) {
        outcome.delivered = last.captured(1).toInt();
        outcome.listed = last.captured(2).toInt();
    }
    return outcome;
}

} // namespace vetrano
