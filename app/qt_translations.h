#pragma once

class QCoreApplication;

// Loads Qt's own Russian texts (the standard buttons, the edit boxes' context menu, the print,
// preview and file dialogs, the command-line parser's messages), so Qt speaks the language of the
// program's windows whatever the desk's locale. The translator lives as long as app; without the
// translations installed Qt's texts stay as they are.
void loadQtTranslations(QCoreApplication& app);
