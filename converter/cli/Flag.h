#pragma once

#include <string>
#include <vector>

namespace vetrano {

// What a flag's value is, so that the command line can be checked before a
// mode runs: the files it reads must be there to be read, and nothing else
// may stand where a value belongs.
enum class FlagKind {
    InputFile,   // one file the mode reads
    InputList,   // files the mode reads, joined by ","
    OutputPath,  // where the result goes: a file or a folder
    Text,        // a value that names no file
    Switch,      // no value
};

struct Flag {
    std::string name;
    FlagKind kind;
};

}  // namespace vetrano
