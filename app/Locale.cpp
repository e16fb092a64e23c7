// SPDX-License-Identifier: GPL-3.0-or-later
#include "Locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kavrel {

void UseChineseLocale() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // qt6-translations-l10n installs the catalogue; without it Qt keeps its English words and
    // everything else works as before.
#ifdef KAVREL_CATALOGUE_FOLDER
    // The page carries it in a folder of its own. Qt would look there only as a qt.conf in its
    // resources said, which it would read at its first log line, slowly: 10 ms of the page's
    // start, in its longest task.
    const QString folder = QStringLiteral(KAVREL_CATALOGUE_FOLDER);
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (catalogue->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        QCoreApplication::installTranslator(catalogue);
    } else {
        delete catalogue;
    }
}

}  // namespace kavrel
