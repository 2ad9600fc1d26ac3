#include "accessibility/FieldCalls.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QRect>
#include <QVariant>

#include "accessibility/BridgeArguments.h"
#include "accessibility/FieldAccessible.h"

namespace spiketrace {

namespace {

// Where Qt's AT-SPI bridge is, by what its sources name (atspiadaptor.cpp,
// dbusconnection.cpp and qspiaccessiblebridge.cpp, the same in Qt 6.4, 6.8
// and 6.11): its connection to the accessibility bus is the one named
// "a11y", and one virtual object of class AtSpiAdaptor serves every
// accessible object there, at /org/a11y/atspi/accessible/<QAccessible::Id>.
// These are Qt's private matters: where a Qt names them otherwise, nothing
// is found, nothing is put in front of the bridge and the bridge answers
// alone, as it would without this.
const QString BridgeConnection = QStringLiteral("a11y");
const QString BridgePath = QStringLiteral("/org/a11y/atspi/accessible");
constexpr const char* BridgeClass = "AtSpiAdaptor";

// AT-SPI's coordinate types (AtspiCoordType).
constexpr uint WindowCoordinates = 1;
constexpr uint ParentCoordinates = 2;

// The field a call on the bus is for, or nullptr.
FieldAccessible* FieldOf(const QDBusMessage& call)
{
    const QString path = call.path();
    if (!path.startsWith(BridgePath + u'/')) return nullptr;
    bool number = false;
    const QAccessible::Id id = QStringView(path).mid(BridgePath.size() + 1).toUInt(&number);
    QAccessibleInterface* const object = number ? QAccessible::accessibleInterface(id) : nullptr;
    return object && object->isValid() ? dynamic_cast<FieldAccessible*>(object) : nullptr;
}

// A box in screen coordinates in the coordinates asked for, as Qt 6.8's
// and later bridges give them on every version: from the top left of the
// window or dialog that holds the object, or of its parent (for which Qt
// 6.4's gives screen coordinates).
QRect Translated(QAccessibleInterface* object, const QRect& box, uint coordinates)
{
    QAccessibleInterface* from = nullptr;
    if (coordinates == WindowCoordinates) {
        from = object->parent();
        while (from && from->role() != QAccessible::Window && from->role() != QAccessible::Dialog)
            from = from->parent();
    } else if (coordinates == ParentCoordinates) {
        from = object->parent();
    }
    return from ? box.translated(-from->rect().topLeft()) : box;
}

// The reply to one of the three calls on a field, or an invalid message
// for any other call. The bridge reads the arguments it expects without
// looking at what came; a call with others is refused here.
QDBusMessage Answer(FieldAccessible& field, const QDBusMessage& call)
{
    const QString interface = call.interface();
    const QString member = call.member();
    const QString signature = call.signature();
    const QList<QVariant> in = call.arguments();
    const auto wrong = [&](const char* expected) {
        return call.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("%1 takes (%2), not (%3)").arg(member, QLatin1String(expected), signature));
    };
    if (interface == QLatin1String("org.a11y.atspi.Text") &&
        member == QLatin1String("GetRangeExtents")) {
        if (signature != QLatin1String("iiu")) return wrong("iiu");
        // A refused range is (-1, -1, 0, 0), as the bridge answers a
        // reversed one.
        QRect box = field.rangeRect(in[0].toInt(), in[1].toInt());
        box = box.isNull() ? QRect(-1, -1, 0, 0) : Translated(&field, box, in[2].toUInt());
        return call.createReply(QList<QVariant>{box.x(), box.y(), box.width(), box.height()});
    }
    // Qt 6.8 and later answer this one with the code point themselves; it
    // is answered here alike on every version.
    if (interface == QLatin1String("org.a11y.atspi.Text") &&
        member == QLatin1String("GetCharacterAtOffset")) {
        if (signature != QLatin1String("i")) return wrong("i");
        return call.createReply(QVariant(int(field.characterAt(in[0].toInt()))));
    }
    if (interface == QLatin1String("org.a11y.atspi.EditableText") &&
        member == QLatin1String("InsertText")) {
        if (signature != QLatin1String("isi")) return wrong("isi");
        return call.createReply(
            QVariant(field.insertText(in[0].toInt(), in[1].toString(), in[2].toInt())));
    }
    return {};
}

// Stands in the bridge's place on its connection: refuses, for every
// object, a call with fewer arguments than the bridge reads of it
// (BridgeArguments), answers the three calls for the fields and hands
// every other call to the bridge. It is the bridge's child and lives as
// long; the connection forgets an object that is destroyed. QtDBus
// delivers its calls in the thread it lives in, the bridge's.
class FieldCalls : public QDBusVirtualObject {
public:
    explicit FieldCalls(QDBusVirtualObject* bridge)
        : QDBusVirtualObject(bridge), bridge_(bridge), arguments_(*bridge)
    {
    }

    QString introspect(const QString& path) const override { return bridge_->introspect(path); }

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& bus) override
    {
        if (call.type() != QDBusMessage::MethodCallMessage) return bridge_->handleMessage(call, bus);
        QDBusMessage reply;
        if (!arguments_.Enough(call))
            reply = call.createErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("%1 takes more arguments than (%2)").arg(call.member(), call.signature()));
        else if (FieldAccessible* const field = FieldOf(call))
            reply = Answer(*field, call);
        if (reply.type() == QDBusMessage::InvalidMessage) return bridge_->handleMessage(call, bus);
        bus.send(reply);
        return true;
    }

private:
    QDBusVirtualObject* const bridge_;
    BridgeArguments arguments_;
};

// Puts a FieldCalls in the bridge's place, where the bridge is on the bus
// and none stands there yet. QtDBus takes one object at a path, so the
// bridge is unregistered first; a call that comes in between is answered
// "unknown object", as before the bridge was up. Where the FieldCalls is
// not taken, the bridge goes back.
void InFrontOfBridge()
{
    QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected()) return;
    QObject* const there = bus.objectRegisteredAt(BridgePath);
    auto* const bridge = qobject_cast<QDBusVirtualObject*>(there);
    if (!bridge || !bridge->inherits(BridgeClass)) return;
    auto* const calls = new FieldCalls(bridge);
    bus.unregisterObject(BridgePath);
    if (bus.registerVirtualObject(BridgePath, calls, QDBusConnection::SubPath)) return;
    delete calls;
    bus.registerVirtualObject(BridgePath, bridge, QDBusConnection::SubPath);
}

// Looks for the bridge once the event loop comes back: the bridge turns
// accessibility on, tells the observers, and only then registers itself.
void Later()
{
    if (QCoreApplication* const app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &InFrontOfBridge, Qt::QueuedConnection);
}

class BridgeWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active) Later();
    }
};

}  // namespace

void AnswerFieldCalls()
{
    // Installed once and never removed: Qt's list of observers may be gone
    // by the time a removal would run, at exit.
    static BridgeWatch watch;
    static const bool installed = (QAccessible::installActivationObserver(&watch), true);
    (void)installed;
    // And for a bridge that came up before. Asking for the connection by
    // its name looks it up among those made; it connects to nothing.
    Later();
}

}  // namespace spiketrace
