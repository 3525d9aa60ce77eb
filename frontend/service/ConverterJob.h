#pragma once

#include "models/MyFile.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace vetrano {

// The converter runs the front end starts; the converter's "test" mode is not one of them.
enum class ConverterJob {
    PopuniGFISve,
    PopuniGFIUzPrethodni,
    KonvertirajGFI,
    KonvertirajNPGFI,
    KonvertirajGFIVisestruko,
    KonvertirajNPGFIVisestruko,
};

// The slot lists and the period a job reads its values from.
struct JobSlots {
    MyFileList mandatory;
    MyFileList optional;
    MyFileList output;
    QString period;
    // The converter reads the result back and writes the carry-over report.
    bool izvjesce = false;
};

// One converter flag and where its value comes from.
struct JobFlag {
    enum class From {
        Mandatory,
        Optional,
        Output,
        Period,
        // The workbooks found in a folder job's input folder, joined by ",".
        FolderInputs,
        // No value: the flag alone, sent when the slots ask for the report.
        Report,
    };

    QString flag;
    From from;
    std::size_t position = 0;
};

// One row of the runner's table: the command-line mode, the log file, the
// flags in the order they are sent, the flag of the file a single-form job
// replaces when it has no output path, and, for a folder job, the mandatory
// slot that names the input folder.
struct JobSpec {
    QString mode;
    QString logName;
    std::vector<JobFlag> flags;
    QString inPlaceFlag;
    std::optional<std::size_t> inputFolderSlot;
};

const JobSpec& jobSpec(ConverterJob job);

} // namespace vetrano
