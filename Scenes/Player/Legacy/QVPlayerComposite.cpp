#include "Scenes/Player/Legacy/QVPlayerComposite.h"

void QVPlayerComposite::remakeForFullSize() {
    // A copy: a child may add components while it is asked.
    auto children = subcomponents_;
    for (const auto& child : children) {
        child->remakeForFullSize();
    }
}

void QVPlayerComposite::remakeForHalfSize() {
    auto children = subcomponents_;
    for (const auto& child : children) {
        child->remakeForHalfSize();
    }
}

void QVPlayerComposite::addComponent(const std::shared_ptr<QVBaseComponent>& component) {
    subcomponents_.push_back(component);
    addSubview(component);
}
