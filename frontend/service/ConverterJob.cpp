#include "service/ConverterJob.h"

#include <array>
#include <utility>

namespace vetrano {

namespace {

using From = JobFlag::From;

JobFlag flag(const char* name, From from, std::size_t position = 0)
{
    return {QString::fromLatin1(name), from, position};
}

// In the order of the enumeration, so a job's row is found by its value.
std::array<std::pair<ConverterJob, JobSpec>, 6> buildTable()
{
    return {{
        {ConverterJob::PopuniGFISve,
         {QStringLiteral("popuni"),
          QStringLiteral("log_popunjavanjeGFI.txt"),
          {flag("-default", From::Mandatory, 0), flag("-rs", From::Optional, 0), flag("-bil", From::Optional, 1),
           flag("-rdg", From::Optional, 2), flag("-dodatni", From::Optional, 3), flag("-o", From::Output, 0)},
          QStringLiteral("-default"),
          std::nullopt}},
        {ConverterJob::PopuniGFIUzPrethodni,
         {QStringLiteral("popuniUzPrethodno"),
          QStringLiteral("log_popunjavanjeGFIUzPrethodni.txt"),
          {flag("-in", From::Mandatory, 0), flag("-bil", From::Optional, 0), flag("-rdg", From::Optional, 1),
           flag("-dodatni", From::Optional, 2), flag("-o", From::Output, 0)},
          QStringLiteral("-in"),
          std::nullopt}},
        {ConverterJob::KonvertirajGFI,
         {QStringLiteral("pretvoriGFI"),
          QStringLiteral("log_convertGFI.txt"),
          {flag("-in", From::Mandatory, 0), flag("-default", From::Mandatory, 1), flag("-o", From::Output, 0), flag("-izvjesce", From::Report)},
          QStringLiteral("-in"),
          std::nullopt}},
        {ConverterJob::KonvertirajNPGFI,
         {QStringLiteral("pretvoriNP"),
          QStringLiteral("log_convertNP.txt"),
          {flag("-default", From::Mandatory, 0), flag("-in", From::Mandatory, 1), flag("-o", From::Output, 0),
           flag("-razdoblje", From::Period), flag("-izvjesce", From::Report)},
          QStringLiteral("-in"),
          std::nullopt}},
        {ConverterJob::KonvertirajGFIVisestruko,
         {QStringLiteral("pretvoriGFIMultiple"),
          QStringLiteral("log_convertGFIMultiple.txt"),
          {flag("-in", From::FolderInputs), flag("-default", From::Mandatory, 1), flag("-o", From::Output, 0), flag("-izvjesce", From::Report)},
          {},
          0}},
        {ConverterJob::KonvertirajNPGFIVisestruko,
         {QStringLiteral("pretvoriNPMultiple"),
          QStringLiteral("log_convertNPMultiple.txt"),
          {flag("-default", From::Mandatory, 0), flag("-in", From::FolderInputs), flag("-o", From::Output, 0),
           flag("-razdoblje", From::Period), flag("-izvjesce", From::Report)},
          {},
          1}},
    }};
}

} // namespace

const JobSpec& jobSpec(ConverterJob job)
{
    static const auto table = buildTable();
    const auto& [key, spec] = table.at(static_cast<std::size_t>(job));
    Q_ASSERT(key == job);
    return spec;
}

} // namespace vetrano
