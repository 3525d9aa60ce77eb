// A converter run reduced to its office part, for tests that interrupt it:
// starts the LibreOffice stand-in, makes a working copy of the given form,
// prints "ready <process group> <profile folder>" and waits to be ended.
#include <unistd.h>

#include <iostream>

#include "office/UnoOffice.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: office_probe FORM.xls COPY.xlsx\n";
        return 2;
    }
    vetrano::office::UnoOffice office;
    try {
        auto automation = office.obtain();
        auto workbook = automation->open(argv[1]);
        workbook->saveAs(argv[2], vetrano::office::FileFormat::Xlsx);
        workbook->close();
    } catch (const std::exception& e) {
        std::cout << "failed " << e.what() << std::endl;
        return 1;
    }
    std::cout << "ready " << office.processGroup() << " " << office.profileFolder() << std::endl;
    for (;;) pause();
}
