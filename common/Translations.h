#pragma once
// Qt's own texts (the file dialogs' buttons and labels, the context menus of the fields) in the
// user's language, so that they do not speak English inside a Russian program.

class QCoreApplication;
class QLocale;

// Loads Qt's translation for the locale, when one is installed; without one the texts stay English.
void loadQtTranslations(QCoreApplication& app, const QLocale& locale);
