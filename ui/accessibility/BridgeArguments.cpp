#include "accessibility/BridgeArguments.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QXmlStreamReader>

namespace spiketrace {

bool BridgeArguments::Enough(const QDBusMessage& call)
{
    const QString interface = call.interface();
    const qsizetype given = call.arguments().size();
    // A property's interface and name come first, and a value after them
    // to set it; Qt 6.4's bridge reads the first two of any property call.
    if (interface == QLatin1String("org.freedesktop.DBus.Properties"))
        return given >= (call.member() == QLatin1String("Set") ? 3 : 2);
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable")) return true;
    if (!taken_.contains(interface)) Read(call.path());
    const auto methods = taken_.constFind(interface);
    if (methods == taken_.cend()) return true;
    const auto taken = methods->constFind(call.member());
    return taken == methods->cend() || given >= *taken;
}

// The interfaces of the object at `path`, each with its methods and the
// number of their arguments in; an argument without a direction is one in.
// A virtual object introspects as its interfaces one after the other,
// which QtDBus puts in a node of its own.
void BridgeArguments::Read(const QString& path)
{
    QXmlStreamReader xml(QLatin1String("<node>") + bridge_.introspect(path) + QLatin1String("</node>"));
    QString interface, method;
    int in = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.name();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("interface")) interface = attributes.value("name").toString();
            if (name == QLatin1String("method")) {
                method = attributes.value("name").toString();
                in = 0;
            }
            if (name == QLatin1String("arg") && !method.isEmpty() &&
                attributes.value("direction") != QLatin1String("out"))
                ++in;
        } else if (token == QXmlStreamReader::EndElement && name == QLatin1String("method")) {
            if (!taken_.contains(interface) || !taken_[interface].contains(method))
                taken_[interface][method] = in;
            method.clear();
        }
    }
}

}  // namespace spiketrace
