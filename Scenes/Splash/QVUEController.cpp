#include "Scenes/Splash/QVUEController.h"

#include "App/API/Models/QVUpgradeRequest_Item.h"

QVUEController& QVUEController::shared() {
    static QVUEController controller;
    return controller;
}

void QVUEController::handleUpgradeReply(const QVUpgradeRequest_Item& reply) {
    launchConfigurations.push_back(reply.launch);
}
