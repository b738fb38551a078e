#pragma once
// The process-wide start-picture controller: it is handed every upgrade reply and takes the reply's start
// picture configuration. Until the start pictures are built it keeps the configurations it was handed.

#include <memory>
#include <vector>

struct QVUpgradeRequest_Item;
struct QVUpgradeRequest_Item_launch;

class QVUEController {
  public:
    static QVUEController& shared();

    void handleUpgradeReply(const QVUpgradeRequest_Item& reply);

    // The `launch` configuration of each reply, oldest first; empty for a reply without one.
    std::vector<std::shared_ptr<QVUpgradeRequest_Item_launch>> launchConfigurations;
};
