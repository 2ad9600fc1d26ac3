#pragma once

#include <QHash>
#include <QString>

class QDBusMessage;
class QDBusVirtualObject;

namespace spiketrace {

// How many arguments Qt's AT-SPI bridge reads of each call, as its own
// introspection lists them. The bridge takes each argument it expects from
// the call without looking whether the call has it, and one call without
// them (GetText with no offsets, GetChildAtIndex with no index) ends the
// program: FieldCalls refuses those before the bridge sees them. Each
// interface is read once, from the introspection of the first object
// that a call for it comes to.
class BridgeArguments {
public:
    explicit BridgeArguments(const QDBusVirtualObject& bridge) : bridge_(bridge) {}

    // Whether `call` carries at least the arguments the bridge reads of it.
    // A call the introspection does not list has as many as it likes: the
    // bridge answers it as unknown before it reads any.
    bool Enough(const QDBusMessage& call);

private:
    void Read(const QString& path);

    const QDBusVirtualObject& bridge_;
    // For each interface read, how many arguments each method takes.
    QHash<QString, QHash<QString, int>> taken_;
};

}  // namespace spiketrace
