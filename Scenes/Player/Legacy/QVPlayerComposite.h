#pragma once
// A component holding components: keeps them in the order they were added, shows each in front, and passes
// every size request down to them in that order, depth first. It never changes its own look.

#include <vector>

#include "Scenes/Player/Legacy/QVBaseComponent.h"

class QVPlayerComposite : public QVBaseComponent {
  public:
    using QVBaseComponent::QVBaseComponent;
    std::string className() const override { return "QVPlayerComposite"; }

    void remakeForFullSize() override;
    void remakeForHalfSize() override;
    // Appends the component (again, when it was already added) and adds it as the front-most subview; the
    // caller places it.
    void addComponent(const std::shared_ptr<QVBaseComponent>& component) override;

  private:
    std::vector<std::shared_ptr<QVBaseComponent>> subcomponents_;
};
