// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <cstring>

#include "Faces.h"

namespace kavrel {

void InstallFontSubstitutes() {
    // The Windows program and the page carry the free faces; the Linux one has them from its
    // package's dependencies. They are told by their names' ends: name filters would start Qt's
    // regular expressions, which took half of this step's time on the page.
    const QDir carried(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& file : carried.entryList(QDir::Files, QDir::Name)) {
        if (file.endsWith(u".ttf", Qt::CaseInsensitive) ||
            file.endsWith(u".ttc", Qt::CaseInsensitive)) {
            QFontDatabase::addApplicationFont(carried.filePath(file));
        }
    }

    // A Windows that is not Chinese lists its Chinese faces by their English names only.
    for (const faces::Face& face : faces::OfTheLayout) {
        QStringList substitutes{QString::fromUtf8(face.standIn)};
        if (std::strcmp(face.windows, face.name) != 0) {
            substitutes.prepend(QString::fromUtf8(face.windows));
        }
        QFont::insertSubstitutions(QString::fromUtf8(face.name), substitutes);
    }
}

}  // namespace kavrel
