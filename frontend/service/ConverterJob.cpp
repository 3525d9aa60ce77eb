#include "service/ConverterJob.h"

namespace vetrano {

std::optional<QString> ConverterJob::pathOf(const QString& flag) const
{
    return vetrano::pathOf(files, flag);
}

QStringList ConverterJob::commandLine(const std::optional<QString>& folderInputs) const
{
    QStringList line{QStringLiteral("-mode"), run->mode};
    auto send = [&line](const QString& flag, const std::optional<QString>& value) {
        if (value && !value->isEmpty())
            line << flag << *value;
    };
    for (const SlotRow& slot : run->fileSlots)
        send(slot.flag, slot.flag == run->folderFlag ? folderInputs : pathOf(slot.flag));
    if (run->sendsPeriod)
        send(kPeriodFlag, period);
    if (sendsReport())
        line << kReportFlag;
    return line;
}

} // namespace vetrano
