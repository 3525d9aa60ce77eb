/*
 * Builds the settings row of each mode by starting from the defaults of BridgeProfile and changing
 * only what differs. A field that a function does not set therefore keeps the header's default,
 * and changing a default changes each row that leaves it alone. The functions share no state, and
 * each call returns a fresh value.
 */
#include "office/BridgeProfile.h"

namespace vetrano::office {

BridgeProfile BridgeProfile::popuniCijeliGFI() {
    BridgeProfile p;
    p.workingCopies = {"popuniGFIinputxlsx.xlsx"};
    p.workingResult = "popuniGFIoutputxlsx.xlsx";
    p.defaultOutput = "popuniGFIoutput.xls";
    p.printsInputFolder = true;
    return p;
}

// Shares the other mode's row, so a change there applies here too.
BridgeProfile BridgeProfile::popuniCijeliGFIUzPrethodno() { return popuniCijeliGFI(); }

BridgeProfile BridgeProfile::pretvorbaGFI() {
    BridgeProfile p;
    // The order matters: the first name belongs to the first input workbook, the second to the
    // second.
    p.workingCopies = {"transferGFIinputxlsx.xlsx", "predlozakGFIinput.xlsx"};
    p.workingResult = "transferGFIoutputxlsx.xlsx";
    p.defaultOutput = "transferGFIoutput.xls";
    p.describesExcelFailure = true;
    p.printArea = PrintArea{"RefStr", "$A$10:$N$78"};
    return p;
}

BridgeProfile BridgeProfile::pretvorbaGFIMultiple() {
    BridgeProfile p;
    p.workingCopies = {"transferGFIinputxlsx.xlsx", "predlozakGFIinput.xlsx"};
    p.workingResult = "transferGFIoutputxlsx.xlsx";
    // With a folder as output, defaultOutput stays empty.
    p.output = OutputKind::Folder;
    p.instance = ExcelInstance::ObtainedPerForm;
    p.setsExcelima = false;
    return p;
}

BridgeProfile BridgeProfile::pretvorbaNP() {
    BridgeProfile p;
    p.workingCopies = {"transferNPinputxlsx.xlsx", "transferNPprazanxlsx.xlsx"};
    p.workingResult = "transferNPoutputxlsx.xlsx";
    p.defaultOutput = "transferNPoutput.xls";
    // The two Excel patterns differ by a colon: a failure "x" gives "Nema Excel aplikacije: x"
    // here and "Nema Excel aplikacije x" for .xls.
    p.excelErrorToXlsx = "Nema Excel aplikacije: {}";
    p.excelErrorToXls = "Nema Excel aplikacije {}";
    p.libreErrorToXlsx = "Nema Libre Calc aplikacije: {}";
    p.convertedOnlyOnFileSystemFailure = true;
    return p;
}

BridgeProfile BridgeProfile::pretvorbaNPMultiple() {
    BridgeProfile p;
    p.workingCopies = {"transferNPinputxlsx.xlsx", "transferNPprazanxlsx.xlsx"};
    p.workingResult = "transferNPoutputxlsx.xlsx";
    p.output = OutputKind::Folder;
    p.instance = ExcelInstance::SharedByMode;
    p.setsExcelima = false;
    p.excelErrorToXlsx = "Nema Excel aplikacije {}";
    p.excelErrorToXls = "Nema Excel aplikacije {}";
    p.convertedOnlyOnFileSystemFailure = true;
    return p;
}

BridgeProfile BridgeProfile::test() {
    BridgeProfile p;
    p.workingCopies = {"transferGFIinputxlsx.xlsx"};
    p.workingResult = "transferGFIoutputX.xlsx";
    p.defaultOutput = "transferGFIoutput.xls";
    p.setsExcelima = false;
    p.printsInputFolder = true;
    // Goes together with defaultOutput above, which supplies the output when none is given.
    p.replacesInput = false;
    p.libreConvertsIntoOutputFolder = true;
    return p;
}

}  // namespace vetrano::office
