// PathGraphConnected.h: what the path graph's rebuild asks of an action point (object type 5),
// whose class lives above this folder: whether its "Pathgraph connection" makes it a node of the
// graph (`tvk::PathGraphConnected`, which the action point implements).
#pragma once

namespace tvk {

class PathGraphConnected {
public:
    virtual bool IsPathgraphConnection() const = 0;

protected:
    ~PathGraphConnected() = default;
};

}  // namespace tvk
