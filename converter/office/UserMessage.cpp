/*
 * Turns an exception from the office layer into one Croatian sentence for the user.
 * describeForUser() finds the concrete type, and the two describe() overloads choose the wording
 * by the operation that failed. System error codes go through causeForUser(), which supplies the
 * clause after the colon. The functions keep no state, and an exception of another type gives no
 * text, leaving the caller to report it.
 */
#include "office/UserMessage.h"

#include "office/FileSystem.h"
#include "office/FormatBridge.h"
#include "office/LibreOfficeRunner.h"
#include "office/WorkingDirectoryLock.h"

namespace vetrano::office {

namespace {

// Rounds up to whole seconds, so a short wait is not shown as 0 s: 1500 ms gives 2499 / 1000 = 2,
// while 60000 ms stays 60.
std::string seconds(std::chrono::milliseconds waited) {
    return std::to_string((waited.count() + 999) / 1000) + " s";
}

// Compares the whole extension, so .xlsx does not count as .xls.
bool isXls(const std::string& path) {
    const std::string extension = fromPath(toPath(path).extension());
    return extension == ".xls" || extension == ".XLS";
}

std::string describe(const OfficeError& e) {
    const std::string& path = e.path();
    // Tested before the operation, because a hang reads the same whichever call it struck. The
    // path may be empty here, and then the sentence names no file.
    if (e.problem() == OfficeProblem::NoAnswer)
        return path.empty() ? "Uredska aplikacija je prestala odgovarati i zaustavljena je"
                            : "Uredska aplikacija je prestala odgovarati na datoteci " + path + " i zaustavljena je";
    switch (e.operation()) {
        case Operation::Obtain: return "Uredska aplikacija se ne može pokrenuti";
        case Operation::Open:
            // A missing file is ruled out first; otherwise a missing .xls would be reported as an
            // invalid form.
            if (e.problem() == OfficeProblem::NoSuchFile) return "Datoteka " + path + " ne postoji";
            if (isXls(path)) return "Datoteka " + path + " nije ispravan .xls obrazac: uredska aplikacija je ne može otvoriti";
            return "Datoteka " + path + " se ne može otvoriti u uredskoj aplikaciji";
        case Operation::SaveAs: return "Datoteka " + path + " se ne može spremiti iz uredske aplikacije";
        case Operation::PrintArea: return "U datoteci " + path + " se ne može postaviti područje ispisa";
        case Operation::Close: return "Datoteka " + path + " se ne može zatvoriti u uredskoj aplikaciji";
        // These two concern the application and not a file, so they share the general sentence
        // below.
        case Operation::DisplayAlerts:
        case Operation::Quit: break;
    }
    return "Uredska aplikacija ne odgovara kako treba";
}

std::string describe(const FileSystemError& e) {
    const std::string& path = e.path();
    // The first two refusals are whole sentences of their own and return at once; the others only
    // decide the cause worked out below.
    switch (e.refusal()) {
        case FileRefusal::EmptyPath: return "Rezultat se ne može spremiti: izlazna putanja je prazna";
        case FileRefusal::AlreadyDelivered:
            return "Rezultat " + path + " je već spremljen u ovom pokretanju: preimenujte jednu od datoteka";
        case FileRefusal::ReadOnly:
        case FileRefusal::FolderInTheWay:
        case FileRefusal::None: break;
    }
    // A refusal with a known reason outranks the error code, which is consulted only for
    // FileRefusal::None.
    const std::string cause = e.refusal() == FileRefusal::ReadOnly         ? "datoteka je označena samo za čitanje"
                              : e.refusal() == FileRefusal::FolderInTheWay ? "na tom mjestu je mapa"
                                                                           : causeForUser(e.code());
    switch (e.operation()) {
        case FileOperation::Read: return "Datoteka " + path + " se ne može pročitati: " + cause;
        case FileOperation::Replace: return "Rezultat se ne može spremiti u " + path + ": " + cause;
        case FileOperation::Remove: return "Datoteka " + path + " se ne može ukloniti: " + cause;
        case FileOperation::Absolute: return "Putanja " + path + " nije valjana: " + cause;
        case FileOperation::CreateFolder: return "Mapa " + path + " se ne može napraviti: " + cause;
        case FileOperation::RemoveFolder: return "Mapa " + path + " se ne može ukloniti: " + cause;
        case FileOperation::Copy: return "Datoteka se ne može kopirati u " + path + ": " + cause;
    }
    return "Datoteka " + path + ": " + cause;
}

}  // namespace

// The Windows codes 32 and 33 are tested before the portable conditions, so that a file in use is
// named as such and not by whatever generic condition the library maps them to.
std::string causeForUser(const std::error_code& code) {
#ifdef _WIN32
    // Sharing and lock violations: another program has the file open.
    if (code.category() == std::system_category() && (code.value() == 32 || code.value() == 33))
        return "drugi program je drži otvorenom";
#endif
    // Maps a platform's own error number to a portable condition, so one list of comparisons
    // serves both Windows and POSIX codes.
    const std::error_condition condition = code.default_error_condition();
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted)
        return "nema dopuštenja";
    if (condition == std::errc::no_such_file_or_directory) return "datoteka ili mapa ne postoji";
    if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy)
        return "drugi program je drži otvorenom";
    if (condition == std::errc::read_only_file_system) return "disk je samo za čitanje";
    if (condition == std::errc::no_space_on_device) return "na disku nema mjesta";
    if (condition == std::errc::is_a_directory) return "na tom mjestu je mapa";
    if (condition == std::errc::not_a_directory) return "dio putanje nije mapa";
    if (condition == std::errc::file_exists) return "datoteka već postoji";
    if (condition == std::errc::filename_too_long) return "putanja je preduga";
    if (condition == std::errc::io_error) return "greška pri čitanju ili pisanju diska";
    // Worded for a failed program start, which reaches this function through StartError.
    if (condition == std::errc::resource_unavailable_try_again || condition == std::errc::not_enough_memory)
        return "sustav trenutno ne može pokrenuti još jedan proces";
    // Shows the raw number of the code, not of the mapped condition, so it can be looked up in the
    // system's own error list.
    return "greška sustava broj " + std::to_string(code.value());
}

// The pointer form of dynamic_cast gives null on a mismatch, so each test simply falls through to
// the next. Pass the exception as caught by reference: a copy made as std::exception would lose
// its type and end in nullopt.
std::optional<std::string> describeForUser(const std::exception& failure) {
    if (const auto* e = dynamic_cast<const OfficeError*>(&failure)) return describe(*e);
    if (const auto* e = dynamic_cast<const FileSystemError*>(&failure)) return describe(*e);
    if (const auto* e = dynamic_cast<const MissingResultError*>(&failure))
        return "Rezultat " + e->path() + " nije nastao: ni uredska aplikacija ni LibreOffice ga nisu zapisali";
    if (const auto* e = dynamic_cast<const StartError*>(&failure))
        return "LibreOffice (" + e->program() + ") se ne može pokrenuti: " + causeForUser(e->code());
    if (const auto* e = dynamic_cast<const NoAnswerError*>(&failure)) {
        // No waiting time is given here, since the hang happened on an earlier file.
        if (e->earlier())
            return "Datoteka " + e->input() + " nije pretvorena: LibreOffice je u ovom pokretanju već prestao odgovarati";
        return "LibreOffice nije pretvorio datoteku " + e->input() + " u " + seconds(e->waited()) +
               " i zaustavljen je";
    }
    // Already a complete Croatian sentence, built by the WorkingDirectoryError constructor; it is
    // copied into the result and so outlives the exception.
    if (const auto* e = dynamic_cast<const WorkingDirectoryError*>(&failure)) return e->what();
    return std::nullopt;
}

}  // namespace vetrano::office
