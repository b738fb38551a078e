#include "Scenes/VideoDetail/QVDetailsEpisoSectionHeaderView.h"

std::shared_ptr<QVDetailsEpisoSectionHeaderView> QVDetailsEpisoSectionHeaderView::create(
    const std::string& reuseIdentifier) {
    auto header = std::make_shared<QVDetailsEpisoSectionHeaderView>(reuseIdentifier);
    header->buildLight(39);
    return header;
}

QVDetailsEpisoSectionHeaderView::QVDetailsEpisoSectionHeaderView(std::string reuseIdentifier)
    : QVFoldableSectionHeader(std::move(reuseIdentifier), kExpandIcon, kCollapseIcon) {}
