#include "app/QtPlatforms.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <algorithm>

namespace spiketrace {

std::vector<std::string> QtPlatforms()
{
    // Where Qt looks for platform plugins before its application exists:
    // the folder QT_QPA_PLATFORM_PLUGIN_PATH names, then "platforms" in
    // each plugin folder, QT_PLUGIN_PATH's and Qt's own. Qt's list of them
    // (QFactoryLoader) is private API.
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    QStringList roots = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(),
                                                                     Qt::SkipEmptyParts);
    roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& root : roots) folders << root + QStringLiteral("/platforms");

    std::vector<std::string> names;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            if (!meta.value(QLatin1String("IID")).toString().contains(
                    QLatin1String("QPlatformIntegrationFactoryInterface")))
                continue;
            const QJsonObject data = meta.value(QLatin1String("MetaData")).toObject();
            for (const QJsonValue& key : data.value(QLatin1String("Keys")).toArray())
                names.push_back(key.toString().toLower().toStdString());
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace spiketrace
