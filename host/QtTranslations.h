#pragma once

namespace vetrano::host {

// Qt's own texts, in the file dialogs and standard buttons, in Croatian like
// the rest of the program. False, and English texts, when Qt's translations
// are not installed. Needs the application object, which keeps them.
bool installQtTranslations();

} // namespace vetrano::host
