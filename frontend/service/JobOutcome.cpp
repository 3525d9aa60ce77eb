#include "service/JobOutcome.h"

#include <QDir>

#include <QRegularExpression>
#include <QSet>

namespace vetrano {

namespace {

const QString kCommaRefusal = QStringLiteral("GREŠKA Naziv sadrži zarez, preimenujte datoteku: ");

QString lastComponent(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

struct OutputLines {
    bool success = false;
    bool incomplete = false;
    std::optional<int> delivered;
    std::optional<int> listed;
    QSet<QString> refused;
    QSet<QString> notConverted;
};

OutputLines scan(const QString& output)
{
    static const QRegularExpression summary(QStringLiteral("^Konvertirano (\\d+) od (\\d+) obrazaca$"));
    static const QRegularExpression failedList(QStringLiteral("^GREŠKA Nisu konvertirani: (.*)$"));
    static const QString incomplete =
        QStringLiteral("GREŠKA Obrazac je spremljen, ali nije potpuno popunjen: provjerite poruke iznad");

    OutputLines lines;
    lines.success = output.contains(QLatin1String("SUCCESS"), Qt::CaseSensitive);
    for (QString line : output.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == incomplete) {
            lines.incomplete = true;
        } else if (line.startsWith(kCommaRefusal)) {
            lines.refused.insert(line.mid(kCommaRefusal.size()));
        } else if (const auto match = summary.match(line); match.hasMatch()) {
            lines.delivered = match.captured(1).toInt();
            lines.listed = match.captured(2).toInt();
        } else if (const auto match = failedList.match(line); match.hasMatch()) {
            for (const QString& name : match.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts))
                lines.notConverted.insert(name);
        }
    }
    return lines;
}

} // namespace

QString commaRefusalLine(const QString& path)
{
    return kCommaRefusal + path;
}

QString reportPathFor(const QString& resultPath, bool folderJob)
{
    if (folderJob)
        return QDir(resultPath).filePath(QStringLiteral("izvjesce.html"));
    const QString extension = QStringLiteral(".xls");
    QString stem = resultPath;
    if (stem.endsWith(extension, Qt::CaseInsensitive))
        stem.chop(extension.size());
    return stem + QStringLiteral(".izvjesce.html");
}

JobOutcome readJobOutcome(const QString& output, const std::optional<QStringList>& listedForms)
{
    const OutputLines lines = scan(output);
    JobOutcome outcome;
    outcome.output = output;
    outcome.delivered = lines.delivered;
    outcome.listed = lines.listed;

    if (!listedForms) {
        if (lines.success)
            outcome.kind = JobOutcome::Kind::Success;
        else if (lines.incomplete)
            outcome.kind = JobOutcome::Kind::Incomplete;
        return outcome;
    }

    outcome.folderJob = true;
    // Without its summary line the converter has said nothing about single
    // forms: all of them count as delivered only when it reported success.
    const bool reported = lines.delivered.has_value() || lines.success;
    for (const QString& path : *listedForms) {
        const bool failed = lines.refused.contains(path) || lines.notConverted.contains(path) ||
                            lines.notConverted.contains(lastComponent(path));
        outcome.forms.push_back({path, reported && !failed});
    }
    const int refused = static_cast<int>(lines.refused.size());
    const int sent = static_cast<int>(listedForms->size()) - refused;
    outcome.delivered = lines.delivered.value_or(lines.success ? sent : 0);
    outcome.listed = lines.listed.value_or(sent) + refused;

    if (lines.success && refused == 0)
        outcome.kind = JobOutcome::Kind::Success;
    else if (*outcome.delivered >= 1 && *outcome.delivered < *outcome.listed)
        outcome.kind = JobOutcome::Kind::Partial;
    return outcome;
}

} // namespace vetrano
